#pragma once
// The launcher mode commands: "player" or "dev"; "dev" only while the environment is "development".
#include <string>

#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

inline constexpr const char* kDevModeForbiddenInProduction = "Переключение в Dev Mode запрещено в production окружении";

Expected<std::string> get_launcher_mode(AppState& state);
// Sets the mode in memory, then writes the settings file; a failed write keeps the new mode.
Expected<std::string> set_launcher_mode(AppState& state, const std::string& mode);

}  // namespace orvane
