#pragma once
// Copies of the settings taken under the settings lock, and the ids of the game files.
#include <string>
#include <vector>

#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

// Takes the settings lock only while copying; a broken lock gives kPoisonedLock.
Expected<LauncherConfig> snapshot_launcher_config(AppState& state);
// The mode of the settings, copied under the settings lock.
Expected<std::string> current_launcher_mode(AppState& state);
// Ids of config/games entries named <id>.json, in listing order.
Expected<std::vector<std::string>> list_game_ids();

}  // namespace orvane
