#pragma once
// The settings record, its defaults, the settings file text, reading rules and start-up load.
#include <string>

#include "core/launcher_config.h"
#include "core/result.h"
#include "platform/json.h"

namespace orvane {

LauncherConfig default_launcher_config();
std::string normalize_api_base_url(const std::string& text);

Json to_json_value(const LauncherConfig& config);
// Reads an already parsed value by the settings reading rules (no position in errors).
Expected<LauncherConfig> launcher_config_from_json(const Json& value);
// Reads a settings text by the reading rules; errors end with " at line N column M".
Expected<LauncherConfig> launcher_config_from_text(std::string_view text);
// The exact settings file text (ten lines, no final line break).
std::string encode_launcher_config(const LauncherConfig& config);

// The built-in config\games\aion35.json text, byte for byte.
std::string builtin_aion_game_file_text();

Status save_launcher_config_file(const LauncherConfig& config);
Expected<LauncherConfig> load_launcher_config_file();

}  // namespace orvane
