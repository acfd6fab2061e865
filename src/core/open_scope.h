#pragma once
// Opening web addresses and paths, only inside the launcher's open scope: the origins of the two
// base URLs, and existing paths under projectRoot, logsDir or the launcher root.
#include <string>

#include "base/result.h"
#include "base/url.h"
#include "core/app_state.h"
#include "core/launcher_config.h"
#include "platform/open.h"

namespace orvane {

inline constexpr const char* kUrlNotValid = "URL is not valid";
inline constexpr const char* kApiBaseUrlNotValid = "apiBaseUrl is not valid";
inline constexpr const char* kProductionApiBaseUrlNotValid = "productionApiBaseUrl is not valid";
inline constexpr const char* kUrlNotAllowed = "URL is not in allowed list";
inline constexpr const char* kPathNotAccessible = "Path does not exist or is not accessible";
inline constexpr const char* kPathOutsideScope = "Path is outside allowed launcher scope";
inline constexpr const char* kUnsupportedPathKey = "Unsupported pathKey";

bool same_origin(const Url& a, const Url& b);

// The target to hand to the open facility when `target` lies inside the scope: the serialised
// URL that was checked, or the canonical path that was checked.
Expected<std::string> check_open_scope(const std::string& target, const LauncherConfig& config);

// The path text of an open_project_path key, or "Unsupported pathKey".
Expected<std::string> project_path_for_key(const std::string& key, const LauncherConfig& config);

// open_url and open_path.
Status open_in_scope(AppState& state, platform::OpenFacility& open, const std::string& target);
Status open_project_path(AppState& state, platform::OpenFacility& open, const std::string& path_key);

}  // namespace orvane
