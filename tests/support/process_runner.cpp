#include "support/process_runner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvane::testing {
namespace {

constexpr uid_t kNobody = 65534;

// The step that a machine refused, with the system's text.
std::string failed(const std::string& step) { return step + ": " + std::strerror(errno); }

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

void drop_root_rights() {
    if (geteuid() != 0)
        return;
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

std::string mount_in_own_namespace(const std::vector<BindMount>& mounts) {
    if (unshare(CLONE_NEWNS) != 0)
        return failed("unshare");
    // Mounts made from here on must not propagate back into the namespace the test came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("mount private");
    return make_bind_mounts(mounts);
}

std::string make_bind_mounts(const std::vector<BindMount>& mounts) {
    for (const auto& m : mounts) {
        if (mount(m.source.c_str(), m.target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return failed("mount --bind");
        if (m.read_only && mount(nullptr, m.target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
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
