#include "support/process_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace orvane::testing {
namespace {

constexpr uid_t kNobody = 65534;

void drop_root() {
    if (geteuid() != 0) return;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void give_to_unprivileged_user(const Path& path) {
    if (geteuid() != 0) return;
    if (lchown(path.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");
        }
    }
}

std::string run_unprivileged(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        drop_root();
        std::string text = work();
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(1);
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
    if (wait_for(pid) != 0) throw std::runtime_error("unprivileged child failed");
    return text;
}

HarnessRun run_program(const Path& program, const Path& cwd, const std::string& input,
                       const std::map<std::string, std::optional<std::string>>& env, bool unprivileged) {
    TempDir io;
    write_text(io.path() / "in", input);
    if (unprivileged) give_to_unprivileged_user(io.path());
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open((io.path() / "in").c_str(), O_RDONLY);
        int out = open((io.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((io.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (unprivileged) drop_root();
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const auto& [key, value] : env) {
            if (value) setenv(key.c_str(), value->c_str(), 1);
            else unsetenv(key.c_str());
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    HarnessRun run;
    run.exit_code = wait_for(pid);
    run.stdout_text = read_text(io.path() / "out");
    run.stderr_text = read_text(io.path() / "err");
    std::istringstream lines(run.stdout_text);
    std::string line;
    while (std::getline(lines, line)) run.answers.push_back(Json::parse(line));
    return run;
}

}  // namespace orvane::testing
