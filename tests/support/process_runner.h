#pragma once
// Running code or a program without root's rights, so read-only files behave as for a user.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvane::testing {

// Hands `path` and everything below it to the unprivileged user (when running as root).
void give_to_unprivileged_user(const Path& path);

// Waits for the child `pid` to end, `limit` at most, and kills it when it has not by then. Gives
// its wait status, and whether it ended by itself in `ended`, when given.
int wait_or_kill(pid_t pid, std::chrono::milliseconds limit, bool* ended = nullptr);

// Runs `work` in a child process and gives back its text: for code whose process-wide state
// (caches of the environment, say) must not reach the test process.
std::string run_in_child(const std::function<std::string()>& work);

// Drops root's rights in the calling process, which must be a child of the test: root becomes the
// unprivileged user; a user gives up what a user namespace of its own lent it (unshare_own).
void drop_root_rights();

// Runs `work` in a child process that has dropped root's rights and gives back its text.
std::string run_unprivileged(const std::function<std::string()>& work);

// Gives the calling process the namespaces `flags` names (CLONE_NEWNS, CLONE_NEWPID); where only
// root may have them, a user has them inside a user namespace of its own, keeping its ids and
// holding there the rights to mount until drop_root_rights (or the start of a program) ends them.
// Call it in a child that has one thread. Gives the system's text when refused, else an empty text.
std::string unshare_own(int flags);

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
// The same mounts in the caller's mount table, which must be its own already.
std::string make_bind_mounts(const std::vector<BindMount>& mounts);
// Mounts a new file system of `type` ("tmpfs", "ramfs") with `options` at `at`; call it after
// mount_in_own_namespace. Gives the system's text when refused, else an empty text.
std::string mount_file_system(const Path& at, const std::string& type, const std::string& options);
// Writes the new file `filler` until its volume takes no further byte; gives the errno value of
// that last refusal (ENOSPC for a full volume, EDQUOT for a full quota).
int fill_volume(const Path& filler);

// Above the kernel's highest process id (PID_MAX_LIMIT less one): no process anywhere has it, as a
// writer in another pid namespace means nothing here.
inline constexpr int kNoProcessHasThisId = 4194304;

// A child process that holds an exclusive advisory lock (flock) on each of `files`, made when
// missing, as a live writer holds its temporary; it ends, and the locks with it, at release().
class LockHolder {
public:
    explicit LockHolder(const std::vector<Path>& files);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    void release();

private:
    pid_t pid_ = -1;
    int release_fd_ = -1;
};

// Like run_harness_lines, but runs `program` (a copy of the harness, say) and can drop root's
// rights first; the unprivileged run starts a copy of `program` that the user may reach.
HarnessRun run_program(const Path& program, const Path& cwd, const std::string& input,
                       const std::map<std::string, std::optional<std::string>>& env = {}, bool unprivileged = false);

}  // namespace orvane::testing
