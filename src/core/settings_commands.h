#pragma once
// The commands that read and change the launcher settings, and the checks they rest on.
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

inline constexpr const char* kSettingsUpdatedLogLine = "Launcher settings updated";
inline constexpr const char* kSettingsResetLogLine = "Launcher settings reset to defaults";

// get_launcher_settings and load_launcher_config: the record in memory (the file is not read).
Expected<LauncherConfig> get_launcher_settings(AppState& state);
// Production lock, merge, validation, write, and only then the record in memory.
Expected<LauncherConfig> update_launcher_settings(AppState& state, const Json& partial);
// Writes the defaults, then puts them in memory.
Expected<LauncherConfig> reset_launcher_settings(AppState& state);

// The keys of an object `partial` set over the JSON form of `current`, read back as a record.
Expected<LauncherConfig> merge_partial_settings(const LauncherConfig& current, const Json& partial);
// Strict: https on one of the production hosts. Either way: a URL without credentials.
Status validate_api_url(const std::string& value, const std::string& name, bool strict);
// The value rules every change of the settings must pass, in their order.
Status validate_launcher_config(const LauncherConfig& config);

}  // namespace orvane
