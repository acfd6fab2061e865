/*
 * Tests the launcher log, first the pure line formatter and then the file writers against a
 * launcher root of each test's own. format_launcher_log_line is checked alone with a fixed
 * timestamp. The file tests check that write_launcher_log_level and write_launcher_log append
 * entries to logs/launcher.log and create the folder, that a cut last line is ended before the
 * next entry, and that clear_launcher_log leaves an empty file. Failures come back as the system's
 * error text, and the standalone tests run where no project tree decides the root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/launcher_log.h"
#include "support/process_runner.h"
#include "support/standalone_root.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Path;
using testing::read_text;
using testing::write_text;

// Each case gives level, area, message and details with the exact line. The level is upper-cased
// and the rest kept as given. " | " and the details are added only when details are present and
// non-empty, so O(" ") yields "x |  " with two spaces.
TEST(LauncherLogLine, Format) {
    using O = std::optional<std::string>;
    struct Case {
        std::string level, area, message;
        O details;
        std::string line;
    };
    // A fixed timestamp lets these lines compare exactly; the file tests below match any digits
    // with a regex instead.
    const std::string t = "2026-12-15 19:21:53";
    const std::vector<Case> cases = {
        {"warn", "ui", "x", std::nullopt, "[" + t + "] [WARN] [ui] x\n"},
        {"warn", "ui", "x", O(""), "[" + t + "] [WARN] [ui] x\n"},
        {"warn", "ui", "x", O(" "), "[" + t + "] [WARN] [ui] x |  \n"},
        {"info", "launcher", "m", O("d"), "[" + t + "] [INFO] [launcher] m | d\n"},
        {"", "", "", std::nullopt, "[" + t + "] [] [] \n"},
        {"ERROR", "Ui", "Mixed Case", std::nullopt, "[" + t + "] [ERROR] [Ui] Mixed Case\n"},
        // Full Unicode upper-casing: one letter may become several.
        {"straße", "ß", "ß", O("ß"), "[" + t + "] [STRASSE] [ß] ß | ß\n"},
        {"ошибка", "área", "ﬁ", std::nullopt, "[" + t + "] [ОШИБКА] [área] ﬁ\n"},
        {"ǆ", "a", "b", std::nullopt, "[" + t + "] [Ǆ] [a] b\n"},
        // Nothing is escaped.
        {"info", "a]", "two\nlines", O("x | y"), "[" + t + "] [INFO] [a]] two\nlines | x | y\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_launcher_log_line(t, c.level, c.area, c.message, c.details), c.line) << c.level;
    }
}

// log_file is the path where every file test expects the writers to put their entries, under the
// fixture's root.
class LauncherLogFile : public ::testing::Test {
protected:
    Path log_file() const { return root.root() / "logs" / "launcher.log"; }
    testing::LauncherRootFixture root;
};

TEST_F(LauncherLogFile, EntriesAppendAndCreateTheFolder) {
    // The logs folder is absent at the start, so the first write has to create it.
    ASSERT_FALSE(fs::exists(root.root() / "logs"));
    ASSERT_TRUE(write_launcher_log_level("warn", "ui", "x", std::nullopt));
    ASSERT_TRUE(write_launcher_log("Launcher settings updated"));
    // write_launcher_log with only a message writes an INFO entry in area "launcher", and entries
    // stay in the order written.
    const std::regex expected(
        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] \[WARN\] \[ui\] x\n)"
        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] \[INFO\] \[launcher\] Launcher settings updated\n)");
    EXPECT_TRUE(std::regex_match(read_text(log_file()), expected)) << read_text(log_file());
}

// A line cut short by a killed writer stays as it is; the next entry begins on a line of its own.
TEST_F(LauncherLogFile, ACutLastLineIsEndedBeforeTheNextEntry) {
    // The folder is made by hand so that the cut line, with no trailing newline, is the file's
    // whole content.
    fs::create_directories(log_file().parent_path());
    write_text(log_file(), "[2026-12-16 02:58:01] [INFO] [launcher] cut sh");
    ASSERT_TRUE(write_launcher_log("next"));
    ASSERT_TRUE(write_launcher_log("after"));
    const std::regex expected(R"(\[2026-12-16 02:58:01\] \[INFO\] \[launcher\] cut sh\n)"
                              R"(\[[^\]]+\] \[INFO\] \[launcher\] next\n\[[^\]]+\] \[INFO\] \[launcher\] after\n)");
    EXPECT_TRUE(std::regex_match(read_text(log_file()), expected)) << read_text(log_file());
}

TEST_F(LauncherLogFile, ClearLeavesAnEmptyFile) {
    // Clearing works even before logs/ exists, and the result is an empty file either way.
    ASSERT_TRUE(clear_launcher_log());  // no folder, no file yet
    EXPECT_EQ(read_text(log_file()), "");
    ASSERT_TRUE(write_launcher_log("first"));
    ASSERT_TRUE(write_launcher_log("second"));
    ASSERT_TRUE(clear_launcher_log());
    EXPECT_EQ(read_text(log_file()), "");
    ASSERT_TRUE(write_launcher_log("after"));
    EXPECT_TRUE(std::regex_match(read_text(log_file()), std::regex(R"(\[[^\]]+\] \[INFO\] \[launcher\] after\n)")));
}

TEST_F(LauncherLogFile, FailuresAreTheSystemsMessage) {
    // A regular file at logs makes creating the folder fail with EEXIST, whose system text is
    // "File exists"; writing and clearing both report it unchanged.
    write_text(root.root() / "logs", "a file where the folder belongs");
    auto blocked = write_launcher_log("x");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), "File exists");
    auto blocked_clear = clear_launcher_log();
    ASSERT_FALSE(blocked_clear);
    EXPECT_EQ(blocked_clear.error(), "File exists");
    // Removed so that the second half can create the real folder with a read-only log inside.
    fs::remove(root.root() / "logs");

    write_text(log_file(), "kept\n");
    // Mode 0444 only holds for a user without root rights, so the outer folder goes to the
    // unprivileged user and the writes run as that user; append and truncate both fail with
    // "Permission denied" and "kept\n" survives.
    chmod(log_file().c_str(), 0444);
    testing::give_to_unprivileged_user(root.outer());
    // Only the lambda's returned string comes back, so both outcomes are packed into one text.
    std::string outcome = testing::run_unprivileged([] {
        auto level = write_launcher_log_level("info", "a", "b", std::string("c"));
        auto clear = clear_launcher_log();
        return (level ? std::string("written") : level.error()) + "|" +
               (clear ? std::string("cleared") : clear.error());
    });
    EXPECT_EQ(outcome, "Permission denied|Permission denied");
    EXPECT_EQ(read_text(log_file()), "kept\n");
}

TEST(LauncherLogStandalone, MissingRootIsCreated) {
    testing::StandaloneRootFixture standalone;
    if (!standalone.usable())
        GTEST_SKIP() << "inside a project tree";
    ASSERT_TRUE(write_launcher_log("first"));
    EXPECT_TRUE(fs::is_regular_file(standalone.root() / "logs" / "launcher.log"));
}

// The logs folder cannot be made under a root that is a file: the answer is the logs folder's.
TEST(LauncherLogStandalone, RootThatIsAFileIsNotADirectory) {
    testing::StandaloneRootFixture standalone;
    if (!standalone.usable())
        GTEST_SKIP() << "inside a project tree";
    // The root path itself is a regular file, so making root/logs fails with ENOTDIR and the file
    // keeps its text.
    write_text(standalone.root(), "a file where the root belongs");
    auto written = write_launcher_log("x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Not a directory");
    auto cleared = clear_launcher_log();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), "Not a directory");
    EXPECT_EQ(read_text(standalone.root()), "a file where the root belongs");
}

}  // namespace
}  // namespace orvane
