/*
 * Runs the process and network helpers against the real system: detached starts, captured runs
 * with their exit codes and streams, and TCP connect probes with and without a listener. Several
 * tests end with has_no_children, so each helper checked that way must leave no child behind for
 * the test process to reap. Scripts that report back write a temporary file and rename it, which
 * lets wait_for_file poll for the final name without seeing half a file. The one process-wide
 * change, ignoring a signal, is made only inside run_in_child.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "platform/net.h"
#include "platform/process.h"
#include "support/game_fixture.h"
#include "support/process_runner.h"

namespace orvane::platform {
namespace {

using orvane::testing::ClosedPort;
using orvane::testing::LoopbackListener;
using orvane::testing::TempDir;
using orvane::testing::write_text;

// waitpid on -1 with WNOHANG fails with ECHILD only when there is no child at all, running or
// exited and unreaped, so any leftover child makes this false.
bool has_no_children() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

std::string wait_for_file(const Path& path) {
    // Polls every 20 ms for up to 1000 tries, about 20 seconds, then reads whatever is there.
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) ::usleep(20000);
    return orvane::testing::read_text(path);
}

TEST(StartDetached, NewSessionAndNoZombie) {
    TempDir dir;
    Path out = dir.path() / "sid";
    // Field 6 of /proc/$$/stat is the shell's session id; writing it under a temporary name and
    // renaming keeps wait_for_file from reading a partial line.
    write_text(dir.path() / "sid.sh", "cut -d' ' -f6 /proc/$$/stat > '" + out.string() + ".tmp'; mv '" + out.string() +
                                          ".tmp' '" + out.string() + "'\n");
    DetachedProcess process;
    process.program = "/bin/sh";
    process.args = {(dir.path() / "sid.sh").string()};
    process.new_session = true;
    ASSERT_TRUE(start_detached(process));
    // Right after start_detached returns there is already no child, so the started program is
    // never left for the test process to reap.
    EXPECT_TRUE(has_no_children());
    std::string sid = wait_for_file(out);
    // A session id different from the test's own shows new_session took effect.
    EXPECT_NE(std::stol(sid), static_cast<long>(::getsid(0)));
}

TEST(StartDetached, FailuresCarryTheSystemMessage) {
    TempDir dir;
    struct Case {
        DetachedProcess process;
        std::string expected;
    };
    // The fields run program, arguments, optional working directory, environment pairs, then
    // new_session; each case must come back as an error text instead of a started process.
    DetachedProcess missing_program{(dir.path() / "nope").string(), {}, std::nullopt, {}, false};
    DetachedProcess unknown_name{"orvane-no-such-program", {}, std::nullopt, {}, false};
    DetachedProcess missing_cwd{"/bin/sh", {"-c", "true"}, dir.path() / "gone", {}, false};
    DetachedProcess bad_env_name{"/bin/sh", {"-c", "true"}, std::nullopt, {{"A=B", "x"}}, false};
    DetachedProcess nul_in_env{"/bin/sh", {"-c", "true"}, std::nullopt, {{"A", std::string("x\0y", 3)}}, false};
    const Case cases[] = {
        {missing_program, "No such file or directory"},  {unknown_name, "No such file or directory"},
        {missing_cwd, "No such file or directory"},      {bad_env_name, "Invalid argument"},
        {nul_in_env, "nul byte found in provided data"},
    };
    for (const auto& c : cases) {
        auto started = start_detached(c.process);
        ASSERT_FALSE(started) << c.process.program;
        EXPECT_EQ(started.error(), c.expected) << c.process.program;
    }
    EXPECT_TRUE(has_no_children());
}

TEST(RunAndCapture, SeparatesTheStreamsAndWaits) {
    auto run = run_and_capture("sh", {"-c", "printf 'a\\r\\nb'; printf err >&2; exit 3"});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->standard_output, "a\r\nb");
    EXPECT_EQ(run->standard_error, "err");
    EXPECT_EQ(run->exit_code, 3);
    EXPECT_TRUE(has_no_children());

    // Large output on both streams must not stall either side.
    auto big = run_and_capture("sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"});
    ASSERT_TRUE(big) << big.error();
    // 300000 bytes is well past a default 64 KiB Linux pipe buffer, so draining standard output to
    // its end before standard error would leave the child blocked writing standard error.
    EXPECT_EQ(big->standard_output.size(), 300000u);
    EXPECT_EQ(big->standard_error.size(), 300000u);

    // No standard input: a reader sees its end at once.
    auto input = run_and_capture("sh", {"-c", "cat; echo done"});
    ASSERT_TRUE(input);
    EXPECT_EQ(input->standard_output, "done\n");

    auto missing = run_and_capture("orvane-no-such-program", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

// The launcher ignores the file-size signal for itself; the programs it starts get the default.
TEST(StartedPrograms, GetTheFileSizeSignalAtItsDefault) {
    TempDir dir;
    const Path out = dir.path() / "detached";
    // The signal is ignored inside run_in_child so the test process keeps its own disposition.
    std::string seen = orvane::testing::run_in_child([&] {
        ignore_file_size_limit_signal();
        auto run = run_and_capture("sh", {"-c", "grep SigIgn /proc/self/status"});
        DetachedProcess process{"/bin/sh",
                                {"-c", "grep SigIgn /proc/self/status > '" + out.string() + ".tmp'; mv '" +
                                           out.string() + ".tmp' '" + out.string() + "'"},
                                std::nullopt,
                                {},
                                true};
        // A failure to start yields a line without the SigIgn prefix, which the check below
        // rejects.
        if (!run || !start_detached(process))
            return std::string("not started");
        return run->standard_output + wait_for_file(out);
    });
    // SigIgn: the mask of ignored signals, in hexadecimal; SIGXFSZ is bit 24.
    std::istringstream lines(seen);
    int masks = 0;
    for (std::string line; std::getline(lines, line); ++masks) {
        // rfind from position 0 is a starts-with test; the hexadecimal after the seven-character
        // prefix is parsed and bit SIGXFSZ - 1 must be clear.
        ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << seen;
        EXPECT_EQ(std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGXFSZ - 1)), 0u) << line;
    }
    // Two lines are expected, one from the captured run and one from the detached program.
    EXPECT_EQ(masks, 2) << seen;
}

TEST(TcpConnectProbe, LoopbackListenersAndClosedPorts) {
    LoopbackListener v4("127.0.0.1");
    ASSERT_TRUE(v4.available());
    EXPECT_TRUE(tcp_connect_probe("127.0.0.1", v4.port()));
    // A name holding a NUL is no host at all, not the text before the NUL.
    EXPECT_FALSE(tcp_connect_probe(std::string("127.0.0.1\0junk", 14), v4.port()));
    ClosedPort closed;
    EXPECT_FALSE(tcp_connect_probe("127.0.0.1", closed.port()));

    LoopbackListener v6("::1");
    // IPv6 loopback is checked only when a listener on ::1 can be opened.
    if (v6.available()) {
        EXPECT_TRUE(tcp_connect_probe("::1", v6.port()));
    }
}

TEST(TcpConnectProbe, AnUnansweredConnectGivesFalseAfterTheTimeOut) {
    // A listener whose queue is full lets new handshakes go unanswered.
    LoopbackListener full("127.0.0.1", 0);
    ASSERT_TRUE(full.available());
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // connect on a non-blocking socket returns at once with its handshake still pending, which
        // is why its result is not used.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(full.port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    // The first of them fills the queue once its handshake is through; the others wait unanswered.
    pollfd first{fillers[0], POLLOUT, 0};
    // Waits up to 30 seconds for the first socket to turn writable, meaning its handshake is
    // through, before probing with a 100 ms timeout.
    EXPECT_EQ(::poll(&first, 1, 30000), 1);
    EXPECT_FALSE(tcp_connect_probe("127.0.0.1", full.port(), std::chrono::milliseconds(100)));
    for (int fd : fillers) ::close(fd);
}

}  // namespace
}  // namespace orvane::platform
