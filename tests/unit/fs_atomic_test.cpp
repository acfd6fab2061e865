#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/fs.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

std::vector<std::string> names_in(const Path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `step` in a child that is held at every system call it makes, on entry and on return, and
// calls `at_each_stop` while it is held: what a kill at that moment would leave is there to see.
// Gives the child's exit code; nothing when this machine does not let a process trace its child.
std::optional<int> hold_at_each_system_call(const std::function<void()>& step,
                                            const std::function<void()>& at_each_stop) {
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
        ::raise(SIGSTOP);
        step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return std::nullopt;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass_on = 0;
    while (::ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) == 0 && ::waitpid(pid, &status, 0) == pid) {
        pass_on = 0;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) at_each_stop();
        else pass_on = WSTOPSIG(status);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    throw std::runtime_error("lost the traced child");
}

// Held between any two of its steps, a replacement leaves the old file whole; the new one appears
// whole, at once, and stays.
TEST(AtomicWrite, StoppedBetweenItsStepsLeavesTheOldFileWhole) {
    testing::TempDir dir;
    const std::string old_text = "{\"old\":true,\"pad\":\"" + std::string(3000, 'o') + "\"}";
    const std::string new_text = "{\"new\":true}";
    write_text(dir.path() / "source.json", new_text);
    struct Case {
        const char* name;
        std::function<Status(const Path&)> replace;
    };
    const Case cases[] = {
        {"write_file_atomic", [&](const Path& t) { return write_file_atomic(t, new_text); }},
        {"copy_file_atomic", [&](const Path& t) { return copy_file_atomic(dir.path() / "source.json", t); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path target = dir.path() / "target.json";
        write_text(target, old_text);
        int stops = 0, old_seen = 0;
        bool replaced = false;
        std::vector<std::string> faults;
        auto exit_code = hold_at_each_system_call([&] { ::_exit(c.replace(target) ? 0 : 1); }, [&] {
            ++stops;
            std::error_code ec;
            if (!fs::exists(target, ec)) return faults.push_back("missing at stop " + std::to_string(stops));
            std::string now = read_text(target);
            if (now == new_text) replaced = true;
            else if (now == old_text && !replaced) ++old_seen;
            else faults.push_back("at stop " + std::to_string(stops) + ": " + now.substr(0, 40));
        });
        if (!exit_code) GTEST_SKIP() << "this machine does not let a process trace its child";
        EXPECT_EQ(exit_code, std::optional<int>(0));
        EXPECT_EQ(faults, std::vector<std::string>{});
        EXPECT_GT(old_seen, 4) << "of " << stops << " stops";  // the temporary's steps came first
        EXPECT_TRUE(replaced);
        EXPECT_EQ(read_text(target), new_text);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"source.json", "target.json"}));
    }
}

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporary) {
    testing::TempDir dir;
    Path file = dir.path() / "a.json";
    ASSERT_TRUE(write_file_atomic(file, "first, and longer"));
    ASSERT_TRUE(write_file_atomic(file, "second"));
    EXPECT_EQ(read_text(file), "second");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.json"});

    auto missing = write_file_atomic(dir.path() / "no" / "a.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(AtomicWrite, LinksStayLinks) {
    testing::TempDir dir;
    write_text(dir.path() / "real.json", "old");
    fs::create_symlink("real.json", dir.path() / "link.json");
    ASSERT_TRUE(write_file_atomic(dir.path() / "link.json", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
    EXPECT_EQ(read_text(dir.path() / "real.json"), "new");

    fs::create_symlink("later.json", dir.path() / "dangling.json");
    ASSERT_TRUE(write_file_atomic(dir.path() / "dangling.json", "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.json"));
    EXPECT_EQ(read_text(dir.path() / "later.json"), "made");
}

TEST(AtomicWrite, ReadOnlyFileIsRefusedAndKept) {
    testing::TempDir dir;
    Path file = dir.path() / "ro.json";
    write_text(file, "kept");
    chmod(file.c_str(), 0444);
    testing::give_to_unprivileged_user(dir.path());
    std::string outcome = testing::run_unprivileged([&] {
        auto written = write_file_atomic(file, "replaced");
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(outcome, "Permission denied");
    EXPECT_EQ(read_text(file), "kept");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ro.json"});
}

}  // namespace
}  // namespace orvane::platform
