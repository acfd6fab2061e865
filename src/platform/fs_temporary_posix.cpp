// Temporaries: the new text of a file saved by the rename way, written beside it.
//
// Life cycle of a temporary:
// - make_temporary() creates ".NAME.tmp-PID.N" in the target's folder (O_EXCL; a name already
//   taken moves on to the next N) and takes an exclusive advisory lock (flock) on it;
// - its writer fills it, then renames it over the target or, on any failure, removes it; the lock
//   stays held until then;
// - a writer killed in between leaves it behind, unlocked: remove_abandoned_temporaries(), run at
//   start-up and before each save, removes every temporary of the target whose lock it can take,
//   whatever process id its name carries (containers give every run the same one). Where no lock
//   can be tried, the process id in the name decides.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/fs.h"
#include "platform/fs_posix_internal.h"

namespace orvane::platform {
namespace {

std::string temporary_prefix(const Path& target) { return "." + target.filename().string() + ".tmp-"; }

Path folder_of(const Path& target) { return target.parent_path().empty() ? Path(".") : target.parent_path(); }

// The process id in a temporary's name, or nothing when the name is not one of ours.
std::optional<long long> temporary_owner(std::string_view name, const std::string& prefix) {
    if (name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    std::size_t digits = 0;
    long long pid = 0;
    while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9') {
        pid = pid * 10 + (rest[digits++] - '0');
    }
    if (digits == 0 || pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return pid;
}

bool lock_taken_elsewhere(int error_number) { return error_number == EWOULDBLOCK || error_number == EAGAIN; }

}  // namespace

using posix::names_open_file;

void remove_abandoned_temporaries(const Path& target) {
    if (has_nul_byte(target))
        return;
    const Path dir = folder_of(target);
    auto names = list_dir(dir);
    if (!names)
        return;
    const std::string prefix = temporary_prefix(target);
    for (const auto& name : *names) {
        auto pid = temporary_owner(name, prefix);
        if (!pid)
            continue;
        const Path temp = dir / name;
        int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const bool live = !abandoned && lock_taken_elsewhere(errno);
            // The name is checked again under the lock, in case it was replaced meanwhile.
            if (abandoned && names_open_file(temp, fd))
                ::unlink(temp.c_str());
            ::close(fd);
            if (abandoned || live)
                continue;
        }
        // Where no lock can be tried (no access, a file system without locks) the process id
        // decides: a process that is gone never renames it.
        if (*pid != ::getpid() && ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH)
            ::unlink(temp.c_str());
    }
}

namespace posix {

bool names_open_file(const Path& path, int fd) {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// A name already taken (a leftover that carries this process's id, say) never fails the save: the
// next number is tried.
Temporary make_temporary(const Path& target) {
    static std::atomic<unsigned long> counter{0};
    const Path dir = folder_of(target);
    const std::string prefix = temporary_prefix(target) + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Path temp = dir / (prefix + std::to_string(++counter));
        int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Temporary{{}, -1, errno};
        // A file system without locks keeps it unlocked. One that another start's sweep locked or
        // removed between its making and this lock is left to that sweep.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool no_locks_here = !locked && !lock_taken_elsewhere(errno);
        if ((locked || no_locks_here) && names_open_file(temp, fd))
            return Temporary{std::move(temp), fd, 0};
        ::close(fd);
    }
    return Temporary{{}, -1, EEXIST};
}

}  // namespace posix
}  // namespace orvane::platform
