// Placeholder until the settings file lands: defaults only.
#include "core/settings_file.h"

namespace orvane {

LauncherConfig default_launcher_config() {
    return {"d:\\ORVANE", "aion35", "neon-dark", "d:\\ORVANE\\OrvaneLauncher\\logs",
            "https://orvane.example", "https://orvane.example", "production", "player"};
}

Expected<LauncherConfig> load_launcher_config_file() { return default_launcher_config(); }

}  // namespace orvane
