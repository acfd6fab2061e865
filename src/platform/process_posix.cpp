/*
 * Starts programs through fork and execve, either detached behind a double fork or with standard
 * output and error captured through pipes. Both paths check the texts, locate the program and fill
 * an ExecImage before forking, so the child only moves descriptors, resets signals and calls
 * execve. A close-on-exec report pipe carries the child's errno back when a step before exec
 * fails. A pipe that closes without a full errno means exec succeeded.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"

extern char** environ;

namespace orvane::platform {
namespace {

// Owns the argument and environment strings and the pointer arrays exec wants; built before fork
// because only async-signal-safe calls may follow it.
struct ExecImage {
    // The located file that execve opens.
    std::string path;
    std::vector<std::string> argv_storage;
    std::vector<std::string> env_storage;
    std::vector<char*> argv;
    std::vector<char*> envp;

    // The pointer arrays point into the strings' buffers, so neither storage vector may change
    // after this, and it must run on the image's final object.
    void seal() {
        for (auto& s : argv_storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : env_storage) envp.push_back(s.data());
        envp.push_back(nullptr);
    }
};

// Entry 'PATH=/bin' matches name 'PATH' because its fifth character is '='. 'PATHX=1' does not, so
// a name never replaces a longer one that shares its prefix.
bool env_name_matches(std::string_view entry, std::string_view name) {
    if (entry.size() <= name.size() || entry[name.size()] != '=')
        return false;
    if (!kEnvNamesIgnoreCase)
        return entry.compare(0, name.size(), name) == 0;
    return strncasecmp(entry.data(), name.data(), name.size()) == 0;
}

std::vector<std::string> build_environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    // Each override removes every current entry of that name and appends its own, so a repeated
    // name ends up once, with its last value.
    for (const auto& override_pair : overrides) {
        const std::string& name = override_pair.first;
        std::erase_if(env, [&](const std::string& entry) { return env_name_matches(entry, name); });
        env.push_back(name + "=" + override_pair.second);
    }
    return env;
}

bool is_executable_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// In a forked child: undo what the launcher changed for itself.
void reset_child_signals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Blocked signals and ignored dispositions survive exec, so without this a started program
    // would keep SIGXFSZ ignored.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGHUP, SIGXFSZ}) signal(sig, SIG_DFL);
}

// Descriptors the launcher holds (sockets, files) are not handed to started programs.
void close_launcher_descriptors_on_exec() {
#ifdef CLOSE_RANGE_CLOEXEC
    // Marked close-on-exec rather than closed, so the report pipe stays writable if execve fails
    // and still closes when it succeeds.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    // This is the fallback when close_range is missing or fails. It covers descriptors below the
    // limit, capped at 65536 when the limit is unknown or larger.
    long max = ::sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536)
        max = 65536;
    for (int fd = 3; fd < max; ++fd) {
        int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// _exit skips atexit handlers and stdio flushing, which would otherwise act on the parent's copied
// state.
void write_errno_and_exit(int fd, int error_number) {
    ssize_t ignored = ::write(fd, &error_number, sizeof error_number);
    (void)ignored;
    _exit(127);
}

// Reads the errno a child reports before exec; 0 when exec succeeded (the pipe closed on exec).
int read_exec_error(int fd) {
    int error_number = 0;
    std::size_t got = 0;
    while (got < sizeof error_number) {
        ssize_t n = ::read(fd, reinterpret_cast<char*>(&error_number) + got, sizeof error_number - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A short read, such as zero bytes after every write end closed on exec, counts as success.
    return got == sizeof error_number ? error_number : 0;
}

void wait_for(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {}
}

// Texts with NUL bytes would arrive cut short; names with '=' would set a different variable.
Status check_exec_texts(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env) {
    auto has_nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
    if (has_nul(program))
        return Error{kNulByteInText};
    for (const auto& a : args) {
        if (has_nul(a))
            return Error{kNulByteInText};
    }
    for (const auto& [name, value] : env) {
        if (has_nul(name) || has_nul(value))
            return Error{kNulByteInText};
        // An empty name, or one holding '=', gets EINVAL's text, since a name 'A=B' would set a
        // variable 'A'.
        if (name.empty() || name.find('=') != std::string::npos)
            return Error{system_error_text(EINVAL)};
    }
    return ok_status();
}

// Fills the image's texts for `program` found at `path`; the caller seals it where it stays.
void fill_exec_image(ExecImage& image, const std::string& path, const std::string& program,
                     const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env) {
    image.path = path;
    // argv[0] is the program text as the caller wrote it, not the located path.
    image.argv_storage.push_back(program);
    for (const auto& a : args) image.argv_storage.push_back(a);
    image.env_storage = build_environment(env);
}

// The exec report pipe and the two output pipes of a captured run; none is left open on failure.
Status open_capture_pipes(int report[2], int out[2], int err[2]) {
    // All three are close-on-exec. In the child, dup2 onto 0 to 2 makes copies without that flag,
    // so only those survive exec.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return Error{system_error_text(errno)};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return Error{system_error_text(e)};
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        int e = errno;
        for (int fd : {report[0], report[1], out[0], out[1]}) ::close(fd);
        return Error{system_error_text(e)};
    }
    return ok_status();
}

// Reads both outputs to their end, whichever has data first, and closes them.
void drain_outputs(int out_fd, int err_fd, CapturedRun& run) {
    // Both pipes are polled together, so a child that fills one pipe is not blocked while the
    // other is read.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&run.standard_output, &run.standard_error};
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[8192];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            // End of file or a read error retires the descriptor. A negative fd makes poll skip it
            // on later rounds.
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            } else {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    for (auto& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
}

}  // namespace

// Inherited by every child, which reset_child_signals undoes.
void ignore_file_size_limit_signal() { ::signal(SIGXFSZ, SIG_IGN); }

Expected<std::string> locate_program(const std::string& program) {
    if (program.empty())
        return Error{system_error_text(ENOENT)};
    if (program.find('/') != std::string::npos)
        return program;
    const char* path_env = std::getenv("PATH");
    std::string search = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Letting start reach the size means a trailing colon gives one last empty entry, which means
    // the current folder. With PATH '/usr/bin:', '/usr/bin/prog' is tried first, then './prog'.
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos)
            end = search.size();
        std::string dir = search.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (is_executable_file(candidate))
            return candidate;
        start = end + 1;
    }
    return Error{system_error_text(ENOENT)};
}

Status start_detached(const DetachedProcess& process) {
    if (auto valid = check_exec_texts(process.program, process.args, process.env); !valid)
        return valid;
    ORVANE_TRY_LET(path, locate_program(process.program));
    ExecImage image;
    fill_exec_image(image, path, process.program, process.args, process.env);
    image.seal();
    // Copied before fork so the child needs no allocation. Empty keeps the launcher's folder.
    std::string cwd = process.cwd ? process.cwd->native() : std::string();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return Error{system_error_text(errno)};

    // Double fork: the middle process ends at once and is reaped here, so the program is adopted
    // by init and never lingers as a zombie of the launcher.
    pid_t middle = ::fork();
    if (middle < 0) {
        int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return Error{system_error_text(e)};
    }
    if (middle == 0) {
        ::close(report[0]);
        if (process.new_session)
            ::setsid();
        // A failed fork reports its errno through the pipe. On success the middle process exits at
        // once, so only the program's copy of the write end keeps the parent's read waiting.
        pid_t program = ::fork();
        if (program < 0)
            write_errno_and_exit(report[1], errno);
        if (program > 0)
            _exit(0);
        reset_child_signals();
        if (process.quiet) {
            // dup2 gives descriptors 0 to 2 their own copies, so the original is closed unless it
            // already is one of them.
            int null_fd = ::open("/dev/null", O_RDWR);
            if (null_fd >= 0) {
                ::dup2(null_fd, 0);
                ::dup2(null_fd, 1);
                ::dup2(null_fd, 2);
                if (null_fd > 2)
                    ::close(null_fd);
            }
        }
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            write_errno_and_exit(report[1], errno);
        close_launcher_descriptors_on_exec();
        ::execve(image.path.c_str(), image.argv.data(), image.envp.data());
        write_errno_and_exit(report[1], errno);
    }
    ::close(report[1]);
    int status = 0;
    // The middle process is reaped first. The read then waits until the program execs or reports a
    // failure.
    wait_for(middle, &status);
    int error_number = read_exec_error(report[0]);
    ::close(report[0]);
    if (error_number != 0)
        return Error{system_error_text(error_number)};
    return ok_status();
}

Expected<CapturedRun> run_and_capture(const std::string& program, const std::vector<std::string>& args) {
    ORVANE_TRY(check_exec_texts(program, args, {}));
    ORVANE_TRY_LET(path, locate_program(program));
    ExecImage image;
    fill_exec_image(image, path, program, args, {});
    image.seal();

    int report[2], out[2], err[2];
    ORVANE_TRY(open_capture_pipes(report, out, err));
    // If /dev/null cannot be opened, the child runs with descriptor 0 closed.
    int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_t child = ::fork();
    if (child < 0) {
        int e = errno;
        for (int fd : {report[0], report[1], out[0], out[1], err[0], err[1], null_in})
            if (fd >= 0)
                ::close(fd);
        return Error{system_error_text(e)};
    }
    if (child == 0) {
        reset_child_signals();
        if (null_in >= 0)
            ::dup2(null_in, 0);
        else
            ::close(0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        close_launcher_descriptors_on_exec();
        ::execve(image.path.c_str(), image.argv.data(), image.envp.data());
        write_errno_and_exit(report[1], errno);
    }
    // The parent drops its write ends, or the reads below would never see end of file.
    for (int fd : {report[1], out[1], err[1], null_in})
        if (fd >= 0)
            ::close(fd);
    int error_number = read_exec_error(report[0]);
    ::close(report[0]);

    CapturedRun run;
    drain_outputs(out[0], err[0], run);
    int status = 0;
    wait_for(child, &status);
    if (error_number != 0)
        return Error{system_error_text(error_number)};
    // An exit(3) gives 3, while a child ended by a signal gives -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace orvane::platform
