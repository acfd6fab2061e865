/*
 * Starts a harness program as a child whose standard input and output are pipes, so a test sends
 * it one JSON line and reads one JSON line back. In the child, the constructor wires the pipes and
 * a standard error file, may drop root's rights, changes folder, waits at an optional shared gate
 * and pauses before exec. send and answer then alternate, and finish closes both pipes, collects
 * the exit code and reads the error text.
 */
#include "support/running_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/process_runner.h"

namespace orvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point answer_deadline() { return Clock::now() + std::chrono::seconds(RunningHarness::kAnswerSeconds); }

// Clamped at zero, so poll is never given a negative timeout, which it would take as waiting
// forever.
int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

StartGate::StartGate() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    read_end_ = ends[0];
    write_end_ = ends[1];
}

StartGate::~StartGate() {
    // Opening before closing means that a gate destroyed while still shut releases the children
    // waiting on it.
    open();
    ::close(read_end_);
}

void StartGate::wait_in_child() const {
    // The child's own copy of the write end would keep the gate shut for it.
    if (write_end_ >= 0)
        ::close(write_end_);
    char c;
    // Nothing is ever written to the pipe: read blocks until every write end is closed, then
    // returns 0, and that is the gate opening.
    while (::read(read_end_, &c, 1) > 0) {}
}

void StartGate::open() {
    if (write_end_ >= 0)
        ::close(write_end_);
    write_end_ = -1;
}

RunningHarness::RunningHarness(const Path& program, const Path& cwd, bool unprivileged, const StartGate* gate,
                               std::chrono::microseconds after_gate) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The file lives in the object's own temporary folder, so finish() can still read it after the
    // child has ended.
    const Path err = io_.path() / "err";
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err_fd >= 0)
            ::dup2(err_fd, 2);
        // Rights are dropped before chdir, so cwd must be a folder the unprivileged user may
        // enter, or the child exits with 127.
        if (unprivileged)
            drop_root_rights();
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(127);
        if (gate)
            gate->wait_in_child();
        // Splits the pause into whole seconds and the rest in nanoseconds: 1'500'000 µs gives the
        // timespec {1, 500'000'000}.
        if (after_gate.count() > 0) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(after_gate);
            const timespec pause{seconds.count(),
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(after_gate - seconds).count()};
            ::nanosleep(&pause, nullptr);
        }
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

RunningHarness::~RunningHarness() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        finish();
    }
}

void RunningHarness::send(const Json& message) {
    const std::string line = message.dump() + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("the harness took no input");
}

std::optional<Json> RunningHarness::answer() {
    const auto deadline = answer_deadline();
    std::size_t end;
    // Bytes after the first newline stay in pending_ for the next call, so two answers that arrive
    // in one read are returned in turn.
    while ((end = pending_.find('\n')) == std::string::npos) {
        pollfd ready{from_, POLLIN, 0};
        // The deadline covers the whole line, not each read; a timeout or a poll error, like end
        // of file below, counts as the harness having ended.
        if (::poll(&ready, 1, milliseconds_until(deadline)) <= 0)
            return std::nullopt;
        char buf[4096];
        const ssize_t n = ::read(from_, buf, sizeof buf);
        if (n <= 0)
            return std::nullopt;
        pending_.append(buf, static_cast<std::size_t>(n));
    }
    const std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return Json::parse(line);
}

int RunningHarness::finish() {
    if (pid_ <= 0)
        return -1;
    ::close(to_);
    ::close(from_);
    to_ = from_ = -1;
    bool ended = false;
    // Closing its input first lets a harness that reads until end of file leave by itself; one
    // still running after kAnswerSeconds is killed.
    const int status = wait_or_kill(pid_, std::chrono::seconds(kAnswerSeconds), &ended);
    pid_ = -1;
    errors_ = read_text(io_.path() / "err");
    // -1 covers a harness that was killed, ended by a signal or did not end in time.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orvane::testing
