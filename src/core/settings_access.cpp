/*
 * Copies the settings record or its mode under the settings lock, so callers hold no lock
 * afterwards. Also lists the game ids found in the games config folder.
 */
#include "core/settings_access.h"

#include "base/unicode_text.h"
#include "core/launcher_root.h"

namespace orvane {

Expected<LauncherConfig> snapshot_launcher_config(AppState& state) {
    ORVANE_TRY_LET(lock, state.launcher_config.lock_or_error());
    return *lock;
}

Expected<std::string> current_launcher_mode(AppState& state) {
    ORVANE_TRY_LET(lock, state.launcher_config.lock_or_error());
    return lock->mode;
}

Expected<std::vector<std::string>> list_game_ids() {
    ORVANE_TRY_LET(names, platform::list_dir(games_config_dir_path()));
    std::vector<std::string> ids;
    for (const auto& name : names) {
        // Example: "aion.json" gives "aion". ".json" (dot at 0), "README" (no dot) and "a.JSON"
        // (the compare is case-sensitive) are skipped.
        auto dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            continue;
        if (name.compare(dot + 1, std::string::npos, "json") != 0)
            continue;
        if (!is_valid_utf8(name))
            continue;
        ids.push_back(name.substr(0, dot));
    }
    return ids;
}

}  // namespace orvane
