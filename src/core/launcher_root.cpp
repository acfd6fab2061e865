#include "core/launcher_root.h"

#include <cstdlib>
#include <system_error>

namespace orvane {
namespace {

std::optional<Path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !platform::is_valid_utf8(value)) return std::nullopt;
    return Path(value);
}

std::optional<Path> executable_path() {
    std::error_code ec;
    Path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe;
}

}  // namespace

std::optional<Path> find_project_root(const Path& start) {
    Path candidate = start;
    while (true) {
        if (platform::is_existing_dir(candidate / "src-desktop") &&
            platform::is_existing_dir(candidate / "config")) {
            return candidate;
        }
        Path parent = candidate.parent_path();
        if (parent.empty() || parent == candidate) return std::nullopt;
        candidate = parent;
    }
}

Path resolve_launcher_root() {
    std::error_code ec;
    Path cwd = std::filesystem::current_path(ec);
    if (!ec) {
        if (auto root = find_project_root(cwd)) return *root;
    }
    if (auto exe = executable_path()) {
        if (auto root = find_project_root(*exe)) return *root;
    }
    if (auto appdata = env_path("APPDATA")) return *appdata / "OrvaneLauncher";
    if (auto local = env_path("LOCALAPPDATA")) return *local / "OrvaneLauncher";
    if (auto home = env_path("HOME")) return *home / ".orvane-launcher";
    return std::filesystem::temp_directory_path(ec) / "OrvaneLauncher";
}

Path games_config_dir_path() { return resolve_launcher_root() / "config" / "games"; }
Path launcher_config_file_path() { return resolve_launcher_root() / "config" / "launcher.config.json"; }
Path session_hint_file_path() { return resolve_launcher_root() / "config" / "session.hint.json"; }
Path support_bundles_dir_path() { return resolve_launcher_root() / "support-bundles"; }
Path contract_samples_dir_path() { return resolve_launcher_root() / "contract-samples"; }
Path shell_setup_file_path() { return resolve_launcher_root() / "SHELL_SETUP.md"; }

}  // namespace orvane
