#pragma once
// Where the launcher keeps its files, for the page's diagnostics in mode dev.
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

struct LauncherResolvedPaths {
    std::string launcher_root;
    std::string config_dir;
    std::string launcher_config_path;
    std::string session_hint_path;
    std::string games_config_dir;
    std::string logs_dir;
    std::string contract_samples_dir;
    std::string support_bundles_dir;
    std::string api_contract_audit_path;
    std::string shell_setup_path;
    std::string desktop_alpha_checklist_path;
};

Json to_json_value(const LauncherResolvedPaths& paths);

// Every path (the command table gates it to mode dev), computed from the launcher root of this moment.
Expected<LauncherResolvedPaths> get_launcher_resolved_paths();

}  // namespace orvane
