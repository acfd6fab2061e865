/*
 * Runs a step in a forked child under ptrace and calls back at each stop where the child enters or
 * leaves a system call, so a test can inspect the call, kill the child or make the call fail with
 * a chosen error. trace_system_calls is the core loop, and trace_answered_step adds a pipe for the
 * step's text. The helpers read a stopped child's call number, arguments, descriptor targets and
 * strings through ptrace and /proc. FailedSystemCall is a stop callback whose counters carry over
 * from one stop to the next.
 */
#include "support/system_call_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <stdexcept>

namespace orvane::testing {

std::optional<int> trace_system_calls(const std::function<void()>& step,
                                      const std::function<AtStop(pid_t child)>& at_each_stop) {
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child stops itself before the step, so the parent can set the tracing options before
        // the first system call of the step.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        ::raise(SIGSTOP);
        step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status))
        return std::nullopt;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass_on = 0;
    // When ptrace or waitpid fails, the child is left in an unknown state, so after the loop it is
    // killed and reported as lost.
    while (::ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) == 0 && ::waitpid(pid, &status, 0) == pid) {
        pass_on = 0;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        // A stop for any other signal is not a system call: the signal is handed back with the
        // next PTRACE_SYSCALL, so the child still receives it.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(status);
        } else if (at_each_stop(pid) == AtStop::kill) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // 128 plus the signal number, in the shell's manner: a SIGKILL gives 137.
            return 128 + SIGKILL;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    throw std::runtime_error("lost the traced child");
}

TracedAnswer trace_answered_step(const std::function<std::string()>& step,
                                 const std::function<AtStop(pid_t child)>& at_each_stop) {
    int answer[2];
    if (::pipe(answer) != 0)
        throw std::runtime_error("pipe failed");
    TracedAnswer run;
    // The traced child writes the answer pipe; the parent closes its own write end only after the
    // child is gone, so the read below ends at end of file.
    run.exit_code = trace_system_calls(
        [&] {
            const std::string text = step();
            if (::write(answer[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                ::_exit(2);
        },
        at_each_stop);
    ::close(answer[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(answer[0], buf, sizeof buf)) > 0;) run.answer.append(buf, static_cast<std::size_t>(n));
    ::close(answer[0]);
    return run;
}

std::optional<int> hold_at_each_system_call(const std::function<void()>& step,
                                            const std::function<void()>& at_each_stop) {
    return trace_system_calls(step, [&](pid_t) {
        at_each_stop();
        return AtStop::go_on;
    });
}

std::optional<EnteredCall> entered_call(pid_t child) {
    __ptrace_syscall_info info{};
    // Only an entry stop yields a call; ptrace gives the number of bytes it filled in, so zero or
    // less means there is nothing to use.
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY)
        return std::nullopt;
    EnteredCall call;
    call.number = static_cast<long>(info.entry.nr);
    for (std::size_t i = 0; i < call.args.size(); ++i) call.args[i] = info.entry.args[i];
    return call;
}

std::string file_of_descriptor(pid_t child, std::uint64_t fd) {
    const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    // readlink does not end its text with a null byte, so the length n bounds it; an empty text
    // means the link could not be read.
    return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

std::string text_in_child(pid_t child, std::uint64_t address) {
    const std::string mem = "/proc/" + std::to_string(child) + "/mem";
    const int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buf[256];
    // Reads the child's memory in 256-byte pieces until it finds a null byte, reaches an
    // unreadable address or holds at least 4096 bytes.
    for (std::uint64_t at = address; text.size() < 4096; at += sizeof buf) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(at));
        if (n <= 0)
            break;
        const auto end = std::find(buf, buf + n, '\0');
        text.append(buf, end);
        if (end != buf + n)
            break;
    }
    ::close(fd);
    return text;
}

bool names_file_called(pid_t child, const EnteredCall& call, std::size_t arg, const std::string& name) {
    // Compares only the last part of the path: /tmp/a/x.json counts as called x.json.
    return std::filesystem::path(text_in_child(child, call.args[arg])).filename() == name;
}

bool entering_a_call_beyond_memory(pid_t child) {
    const auto call = entered_call(child);
    if (!call)
        return false;
    // Calls that only manage memory count as within it; any other entered call counts as beyond
    // it.
    switch (call->number) {
        case SYS_mmap:
        case SYS_munmap:
        case SYS_mprotect:
        case SYS_mremap:
        case SYS_madvise:
        case SYS_brk: return false;
        default: return true;
    }
}

// The register offsets used by operator() exist only in x86-64's struct user.
bool FailedSystemCall::supported() {
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

AtStop FailedSystemCall::operator()(pid_t child) {
#if defined(__x86_64__)
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0)
        return AtStop::go_on;
    EnteredCall call;
    call.number = static_cast<long>(info.entry.nr);
    for (std::size_t i = 0; i < call.args.size(); ++i) call.args[i] = info.entry.args[i];
    // A call matches when its number is number_ and counts_, if set, accepts it; seen_ counts the
    // matches, so with nth_ 2 only the second match fails, and with kEveryCall every match does.
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY && call.number == number_ && (!counts_ || counts_(child, call)) &&
        (++seen_ == nth_ || nth_ == kEveryCall)) {
        // Number -1: the kernel skips the call; its answer is set on the way out.
        ::ptrace(PTRACE_POKEUSER, child, offsetof(struct user, regs.orig_rax), -1L);
        // failing_ carries the decision from the entry stop to the exit stop of the same call.
        failing_ = true;
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && failing_) {
        ::ptrace(PTRACE_POKEUSER, child, offsetof(struct user, regs.rax), -static_cast<long>(error_));
        failing_ = false;
        ++failures_;
    }
#else
    (void)child;
#endif
    return AtStop::go_on;
}

}  // namespace orvane::testing
