#pragma once
// The launcher root, recomputed on every call, and the fixed paths under it.
#include <optional>

#include "platform/fs.h"

namespace orvane {

using platform::Path;

std::optional<Path> find_project_root(const Path& start);
Path resolve_launcher_root();

Path games_config_dir_path();
Path launcher_config_file_path();
Path session_hint_file_path();
Path support_bundles_dir_path();
Path contract_samples_dir_path();
Path shell_setup_file_path();

}  // namespace orvane
