#pragma once
// Running code or a program without root's rights, so read-only files behave as for a user.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvane::testing {

// Hands `path` and everything below it to the unprivileged user (when running as root).
void give_to_unprivileged_user(const Path& path);

// Runs `work` in a child process and gives back its text: for code whose process-wide state
// (caches of the environment, say) must not reach the test process.
std::string run_in_child(const std::function<std::string()>& work);

// Runs `work` in a child process that has dropped root's rights and gives back its text.
std::string run_unprivileged(const std::function<std::string()>& work);

// A bind mount of `source` on `target`, as containers mount a single file.
struct BindMount {
    Path source;
    Path target;
    bool read_only = false;
};
// Gives the calling process a mount table of its own and makes the mounts there, in order; nothing
// of it reaches other processes. Call it in a child. Gives the failing step and the system's text,
// or an empty text when everything was mounted (a machine may refuse: not root, no namespaces).
std::string mount_in_own_namespace(const std::vector<BindMount>& mounts);

// Like run_harness_lines, but runs `program` (a copy of the harness, say) and can drop root's
// rights first; the unprivileged run starts a copy of `program` that the user may reach.
HarnessRun run_program(const Path& program, const Path& cwd, const std::string& input,
                       const std::map<std::string, std::optional<std::string>>& env = {}, bool unprivileged = false);

}  // namespace orvane::testing
