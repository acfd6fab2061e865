#pragma once
#include <string>

namespace orvane {

// The launcher settings; field order is the key order of the JSON form and of the settings file.
// Each field has one row (name, default, production lock) in launcher_config_fields().
struct LauncherConfig {
    std::string projectRoot;
    std::string activeGameId;
    std::string theme;
    std::string logsDir;
    std::string apiBaseUrl;
    std::string productionApiBaseUrl;
    std::string environment;
    std::string mode;
};

}  // namespace orvane
