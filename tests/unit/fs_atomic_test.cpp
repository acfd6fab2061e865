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
        else
            pass_on = WSTOPSIG(status);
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
        auto exit_code = hold_at_each_system_call(
            [&] { ::_exit(c.replace(target) ? 0 : 1); },
            [&] {
                ++stops;
                std::error_code ec;
                if (!fs::exists(target, ec)) return faults.push_back("missing at stop " + std::to_string(stops));
                std::string now = read_text(target);
                if (now == new_text) replaced = true;
                else if (now == old_text && !replaced)
                    ++old_seen;
                else
                    faults.push_back("at stop " + std::to_string(stops) + ": " + now.substr(0, 40));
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

// A folder the user may not write takes no temporary file: a file in it that the user may write
// is rewritten where it stands, as are files reached through a link; any other stays refused.
TEST(AtomicWrite, FolderClosedToTheWriterRewritesWritableFilesInPlace) {
    struct Case {
        const char* name;
        mode_t mode;  // of closed/a.json; 0: there is none
        bool through_link;
        std::string outcome;
        std::string after;  // closed/a.json afterwards, "-" when there is none
    };
    const Case cases[] = {
        {"writable file", 0640, false, "written", "new"},
        {"read-only file", 0444, false, "Permission denied", "old"},
        {"no file", 0, false, "Permission denied", "-"},
        {"link to a writable file", 0640, true, "written", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const Path closed = dir.path() / "closed";
        const Path file = closed / "a.json";
        fs::create_directories(closed);
        if (c.mode) {
            write_text(file, "old");
            chmod(file.c_str(), c.mode);
        }
        const Path target = c.through_link ? dir.path() / "link.json" : file;
        if (c.through_link) fs::create_symlink(file, target);
        struct stat before {};
        ::stat(file.c_str(), &before);
        testing::give_to_unprivileged_user(dir.path());
        chmod(closed.c_str(), 0555);
        std::string outcome = testing::run_unprivileged([&] {
            auto written = write_file_atomic(target, "new");
            return written ? std::string("written") : written.error();
        });
        chmod(closed.c_str(), 0755);
        EXPECT_EQ(outcome, c.outcome);
        if (c.after == "-") {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(names_in(closed), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(read_text(file), c.after);
        EXPECT_EQ(names_in(closed), std::vector<std::string>{"a.json"});
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (c.through_link) {
            EXPECT_TRUE(fs::is_symlink(target));
        }
    }
}

// A file mounted on its own, as containers mount a config file, cannot be renamed over: it is
// rewritten where it stands. A read-only mount stays refused, and so does a read-only folder
// whose file is no mount of its own.
TEST(AtomicWrite, FileMountedOnItsOwnIsRewrittenInPlace) {
    struct Case {
        const char* name;
        bool file_mounted;
        bool file_read_only;
        bool folder_read_only;
        std::string outcome;
    };
    const Case cases[] = {
        {"mounted file", true, false, false, "written"},
        {"mounted read-only", true, true, false, "Read-only file system"},
        {"mounted file in a read-only folder", true, false, true, "written"},
        {"read-only folder", false, false, true, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const Path folder = dir.path() / "config";
        const Path file = folder / "a.json";
        const Path mounted = dir.path() / "outside.json";
        write_text(file, "under the mount");
        write_text(mounted, "old");
        std::vector<testing::BindMount> mounts;
        if (c.folder_read_only) mounts.push_back({folder, folder, true});
        if (c.file_mounted) mounts.push_back({mounted, file, c.file_read_only});
        std::string outcome = testing::run_in_child([&] {
            if (std::string refused = testing::mount_in_own_namespace(mounts); !refused.empty())
                return "refused: " + refused;
            auto written = write_file_atomic(file, "new");
            return (written ? std::string("written") : written.error()) + "|" + read_text(file);
        });
        if (outcome.rfind("refused: ", 0) == 0)
            GTEST_SKIP() << "this machine lets the test mount nothing of its own (" << outcome.substr(9) << ")";
        const bool written = c.outcome == "written";
        const std::string seen = !written ? (c.file_mounted ? "old" : "under the mount") : "new";
        EXPECT_EQ(outcome, c.outcome + "|" + seen);
        EXPECT_EQ(read_text(mounted), written ? "new" : "old");
        // Outside the mounts: the file under the mount untouched, no temporary left beside it.
        EXPECT_EQ(read_text(file), "under the mount");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.json"});
    }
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
