/*
 * Finds the launcher root. It is the nearest folder holding both src-desktop and config, searched
 * upward from the current folder and then from the executable's path. Failing that, it is a
 * per-user folder under APPDATA, LOCALAPPDATA or HOME, else the temp folder. The path helpers
 * append fixed names to that root.
 */
#include "core/launcher_root.h"

#include "base/unicode_text.h"
#include "platform/system_paths.h"

namespace orvane {
namespace {

// A variable counts when it is set (even empty) and its value is valid UTF-8.
std::optional<Path> env_path(const char* name) {
    auto value = platform::env_var(name);
    // An unset variable or one with invalid UTF-8 falls through to the next choice.
    if (!value || !is_valid_utf8(*value))
        return std::nullopt;
    return Path(*value);
}

}  // namespace

std::optional<Path> find_project_root(const Path& start) {
    Path candidate = start;
    while (true) {
        if (platform::is_existing_dir(candidate / "src-desktop") && platform::is_existing_dir(candidate / "config")) {
            return candidate;
        }
        Path parent = candidate.parent_path();
        // The walk stops when a step no longer changes the path or leaves nothing, so it ends
        // after the topmost folder.
        if (parent.empty() || parent == candidate)
            return std::nullopt;
        candidate = parent;
    }
}

// Recomputed on every call: a change of the current folder or the environment counts at once.
Path resolve_launcher_root() {
    if (auto cwd = platform::current_dir()) {
        if (auto root = find_project_root(*cwd))
            return *root;
    }
    if (auto exe = platform::executable_path()) {
        // The search starts at the executable file itself; its first check fails and the walk goes
        // on from its folder.
        if (auto root = find_project_root(*exe))
            return *root;
    }
    if (auto appdata = env_path("APPDATA"))
        return *appdata / "OrvaneLauncher";
    if (auto local = env_path("LOCALAPPDATA"))
        return *local / "OrvaneLauncher";
    if (auto home = env_path("HOME"))
        return *home / ".orvane-launcher";
    return platform::temp_dir() / "OrvaneLauncher";
}

Path games_config_dir_path() { return resolve_launcher_root() / "config" / "games"; }
Path launcher_config_file_path() { return resolve_launcher_root() / "config" / "launcher.config.json"; }
Path session_hint_file_path() { return resolve_launcher_root() / "config" / "session.hint.json"; }
Path support_bundles_dir_path() { return resolve_launcher_root() / "support-bundles"; }
Path contract_samples_dir_path() { return resolve_launcher_root() / "contract-samples"; }
Path shell_setup_file_path() { return resolve_launcher_root() / "SHELL_SETUP.md"; }

}  // namespace orvane
