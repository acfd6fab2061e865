#pragma once
// The settings record's fields and defaults, the settings file text, reading rules and start-up load.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "core/launcher_config.h"

namespace orvane {

// One row per field of the record, in its order: the key order of the JSON form and of the file.
struct LauncherConfigField {
    const char* name;
    std::string LauncherConfig::*member;
    std::string default_value;
    // The field's place in the order the production lock tests keys; none when it is never locked.
    std::optional<int> production_lock_order;
};
const std::vector<LauncherConfigField>& launcher_config_fields();

LauncherConfig default_launcher_config();
// Trims, drops trailing slashes and upgrades the production and www hosts' plain http address.
std::string normalize_api_base_url(const std::string& text);

Json to_json_value(const LauncherConfig& config);
// Reads an already parsed value by the settings reading rules (no position in errors).
Expected<LauncherConfig> launcher_config_from_json(const Json& value);
// Reads a settings text by the reading rules; errors end with " at line N column M".
Expected<LauncherConfig> launcher_config_from_text(std::string_view text);
// The exact settings file text (ten lines, no final line break). Fails only for a field that
// is not valid UTF-8, which would make the file unreadable at the next start.
Expected<std::string> encode_launcher_config(const LauncherConfig& config);

// "config encode error: {}" / "config write error: {}"; the config folder is not created.
Status save_launcher_config_file(const LauncherConfig& config);
// Seeds the built-in game file, reads (or writes the default) settings, normalises and writes back.
Expected<LauncherConfig> load_launcher_config_file();

}  // namespace orvane
