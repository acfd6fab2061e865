#include "support/process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace orvane::testing {
namespace {

constexpr uid_t kNobody = 65534;

// The step that a machine refused, with the system's text.
std::string failed(const std::string& step) { return step + ": " + std::strerror(errno); }

bool write_proc_file(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// The flags a remount of the mount at `target` must keep: inside a user namespace the kernel
// refuses one that would clear nosuid, nodev, noexec or the atime rule of the mount it copies.
unsigned long kept_mount_flags(const Path& target) {
    struct statvfs st {};
    if (statvfs(target.c_str(), &st) != 0)
        return 0;
    unsigned long flags = 0;
    const std::pair<unsigned long, unsigned long> kept[] = {{ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},
                                                            {ST_NOEXEC, MS_NOEXEC},         {ST_NOATIME, MS_NOATIME},
                                                            {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto& [seen, flag] : kept)
        if (st.f_flag & seen)
            flags |= flag;
    return flags;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string run_child(const std::function<std::string()>& work, bool unprivileged) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        if (unprivileged)
            drop_root_rights();
        std::string text = work();
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                _exit(1);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    if (wait_for(pid) != 0)
        throw std::runtime_error("child process failed");
    return text;
}

}  // namespace

int wait_or_kill(pid_t pid, std::chrono::milliseconds limit, bool* ended) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const timespec pause{0, 1'000'000};
    int status = 0;
    pid_t seen = 0;
    while ((seen = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        nanosleep(&pause, nullptr);
    if (ended)
        *ended = seen == pid;
    if (seen == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return status;
}

void drop_root_rights() {
    if (geteuid() != 0) {
        // A user keeps its ids; what a user namespace of its own lent it goes (a plain user holds
        // nothing, and giving up nothing succeeds).
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capset, &header, none) != 0)
            _exit(126);
        return;
    }
    // Root's supplementary groups go too, so that nobody keeps none of root's access (a user
    // namespace that denies setgroups keeps them as they are).
    if (setgroups(0, nullptr) != 0 && errno != EPERM)
        _exit(126);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
        _exit(126);
}

void give_to_unprivileged_user(const Path& path) {
    if (geteuid() != 0)
        return;
    if (lchown(path.c_str(), kNobody, kNobody) != 0)
        throw std::runtime_error("chown failed");
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            if (lchown(entry.path().c_str(), kNobody, kNobody) != 0)
                throw std::runtime_error("chown failed");
        }
    }
}

std::string run_unprivileged(const std::function<std::string()>& work) { return run_child(work, true); }

std::string run_in_child(const std::function<std::string()>& work) { return run_child(work, false); }

std::string unshare_own(int flags) {
    if (unshare(flags) == 0)
        return "";
    if (errno != EPERM || geteuid() == 0)
        return failed("unshare");
    // Mapped to themselves, the ids stay the user's inside: a test that needs real root still
    // sees a user, and the files it makes are the user's.
    const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | flags) != 0)
        return failed("unshare");
    if (!write_proc_file("/proc/self/uid_map", uid + " " + uid + " 1") ||
        !write_proc_file("/proc/self/setgroups", "deny") ||
        !write_proc_file("/proc/self/gid_map", gid + " " + gid + " 1"))
        return failed("user namespace ids");
    return "";
}

std::string mount_in_own_namespace(const std::vector<BindMount>& mounts) {
    if (std::string refused = unshare_own(CLONE_NEWNS); !refused.empty())
        return refused;
    // Mounts made from here on must not propagate back into the namespace the test came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("mount private");
    return make_bind_mounts(mounts);
}

std::string make_bind_mounts(const std::vector<BindMount>& mounts) {
    for (const auto& m : mounts) {
        if (mount(m.source.c_str(), m.target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return failed("mount --bind");
        if (m.read_only && mount(nullptr, m.target.c_str(), nullptr,
                                 MS_BIND | MS_REMOUNT | MS_RDONLY | kept_mount_flags(m.target), nullptr) != 0) {
            return failed("mount -o remount,ro");
        }
    }
    return "";
}

std::string mount_file_system(const Path& at, const std::string& type, const std::string& options) {
    if (mount(type.c_str(), at.c_str(), type.c_str(), 0, options.c_str()) != 0)
        return failed("mount -t " + type + " -o " + options);
    return "";
}

int fill_volume(const Path& filler) {
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + filler.string());
    // Large blocks first, then single bytes: no part of a page stays free.
    int refused = 0;
    for (std::size_t block : {std::size_t{1} << 16, std::size_t{1}}) {
        const std::string bytes(block, 'f');
        while (write(fd, bytes.data(), bytes.size()) > 0) {}
        refused = errno;
    }
    close(fd);
    return refused;
}

LockHolder::LockHolder(const std::vector<Path>& files) {
    int ready[2], held[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(held, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(ready[0]);
        close(held[1]);
        char answer = 'y';
        for (const auto& file : files) {
            int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
                answer = 'n';
        }
        if (write(ready[1], &answer, 1) != 1)
            _exit(1);
        // Holds on until the other end is closed.
        char c;
        while (read(held[0], &c, 1) > 0) {}
        _exit(0);
    }
    close(ready[1]);
    close(held[0]);
    release_fd_ = held[1];
    char answer = 'n';
    const bool answered = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    if (!answered || answer != 'y') {
        release();
        throw std::runtime_error("the lock holder could not lock its files");
    }
}

LockHolder::~LockHolder() { release(); }

void LockHolder::release() {
    if (release_fd_ >= 0)
        close(release_fd_);
    release_fd_ = -1;
    if (pid_ > 0)
        wait_for(pid_);
    pid_ = -1;
}

HarnessRun run_program(const Path& program, const Path& cwd, const std::string& input,
                       const std::map<std::string, std::optional<std::string>>& env, bool unprivileged) {
    if (!unprivileged)
        return run_program_with(program, cwd, input, env);
    // The build may lie where only its owner may enter (root's home, say): the unprivileged run
    // starts a copy from a folder of its own, enough as the program links only system libraries.
    TempDir bin;
    const Path copy = bin.path() / program.filename();
    std::filesystem::copy_file(program, copy);
    give_to_unprivileged_user(bin.path());
    return run_program_with(copy, cwd, input, env, give_to_unprivileged_user, drop_root_rights);
}

}  // namespace orvane::testing
