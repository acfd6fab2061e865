#pragma once
// Local-server actions: the dev tools start the local-server script beside the launcher root.
#include <string>

#include "base/result.h"

namespace orvane {

Expected<std::string> run_aion_action(const std::string& action_id);
Expected<std::string> run_game_action(const std::string& game_id, const std::string& action_id);

}  // namespace orvane
