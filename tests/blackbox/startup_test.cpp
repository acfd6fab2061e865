// Start-up of the bridge harness, which runs the launcher's start-up steps before any command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/builtin_game_file.h"
#include "core/settings_file.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::Path;
using testing::read_text;
using testing::run_harness;
using testing::write_text;

// The exact text the harness writes for default settings on a first start; tests compare files to
// it byte for byte.
std::string defaults_text() { return *encode_launcher_config(default_launcher_config()); }

// Each test gets a fresh launcher root from the fixture, and settings() names the settings file
// inside it.
class Startup : public ::testing::Test {
protected:
    Path settings() const { return root.root() / "config" / "launcher.config.json"; }
    testing::LauncherRootFixture root;
};

TEST_F(Startup, FirstStartWritesDefaultsAndServes) {
    // An unknown command gets a refusal answer and does not end the harness, so the second answer
    // still comes.
    auto run = run_harness(root.root(), {call("clear_launcher_log"), call("no_such_command")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.stderr_text, "");
    ASSERT_EQ(run.answers.size(), 2u);
    EXPECT_EQ(run.answers[0], (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(run.answers[1], (Json{{"ok", false}, {"error", "command no_such_command not found"}}));
    // Start-up writes the default settings and the built-in game file, but no session hint.
    EXPECT_EQ(read_text(settings()), defaults_text());
    EXPECT_EQ(read_text(root.root() / "config" / "games" / "aion35.json"), builtin_aion_game_file_text());
    EXPECT_FALSE(fs::exists(root.root() / "config" / "session.hint.json"));
}

TEST_F(Startup, UnusableSessionHintNeverStopsStartUp) {
    const Path hint = root.root() / "config" / "session.hint.json";
    // A value of the wrong type, a lone byte that is not UTF-8, and an array: each is passed over,
    // and the file is left exactly as written.
    for (const std::string content : {"{\"rememberMe\":\"yes\"}", "\xff", "[true]"}) {
        write_text(hint, content);
        auto run = run_harness(root.root(), {call("clear_launcher_log")});
        EXPECT_EQ(run.exit_code, 0) << content;
        EXPECT_EQ(run.stderr_text, "");
        ASSERT_EQ(run.answers.size(), 1u);
        EXPECT_EQ(read_text(hint), content);
    }
}

TEST_F(Startup, UnusableSettingsEndStartUpWithTheMessage) {
    struct Case {
        std::string content;
        std::string message;
    };
    // Each case ends start-up with exit code 101 and a message giving the parser's line and
    // column. The second case is the default settings behind three extra leading bytes, refused at
    // column 1.
    const std::vector<Case> cases = {
        {"{\"projectRoot\" \"x\"}",
         "failed to load launcher config: \"config parse error: expected `:` at line 1 column 16\"\n"},
        {"\xEF\xBB\xBF" + defaults_text(),
         "failed to load launcher config: \"config parse error: expected value at line 1 column 1\"\n"},
        {"", "failed to load launcher config: \"config parse error: EOF while parsing a value at line 1 column 0\"\n"},
        {"\n  \"text\"",
         "failed to load launcher config: \"config parse error: invalid type: string \\\"text\\\", expected struct "
         "LauncherConfig at line 2 column 8\"\n"},
    };
    for (const auto& c : cases) {
        write_text(settings(), c.content);
        auto run = run_harness(root.root(), {call("clear_launcher_log")});
        EXPECT_EQ(run.exit_code, 101) << c.content;
        EXPECT_EQ(run.stderr_text, c.message);
        EXPECT_EQ(run.stdout_text, "");  // no command is served
        // A broken settings file is not replaced with defaults, and no logs folder is made, so the
        // failure comes before either step.
        EXPECT_EQ(read_text(settings()), c.content);
        EXPECT_FALSE(fs::exists(root.root() / "logs"));
    }
}

TEST_F(Startup, GameFileThatIsAFolderEndsStartUp) {
    // A folder where the built-in game file goes makes its write fail. No settings file exists
    // afterwards, so this failure comes before the settings are written.
    fs::create_directories(root.root() / "config" / "games" / "aion35.json");
    auto run = run_harness(root.root(), {});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.stderr_text, "failed to load launcher config: \"aion config write error: Is a directory\"\n");
    EXPECT_FALSE(fs::exists(settings()));
}

TEST_F(Startup, ReadOnlySettingsFileLoads) {
    const std::string hand_edited =
        "{\"mode\":\"dev\",\"environment\":\"production\",\"projectRoot\":\"p\","
        "\"activeGameId\":\"aion35\",\"theme\":\"t\",\"logsDir\":\"l\","
        "\"apiBaseUrl\":\"http://orvane.example/\",\"productionApiBaseUrl\":\"x\"}";
    write_text(settings(), hand_edited);
    chmod(settings().c_str(), 0444);
    // Root may write any file, so only a plain user's start-up meets a read-only settings file.
    testing::give_to_unprivileged_user(root.outer());
    // Run as that unprivileged user so the read-only mode takes effect. The log write still
    // succeeds, and the hand-edited text stays byte for byte.
    auto run = testing::run_program(ORVANE_HARNESS_PATH, root.root(),
                                    call("write_launcher_log", {{"message", "m"}}).dump() + "\n", {}, true);
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_EQ(run.answers.size(), 1u);
    EXPECT_EQ(run.answers[0], (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(read_text(settings()), hand_edited);
}

TEST_F(Startup, CallsAreAnsweredInOrderWithRefusalsAndNull) {
    // The four calls are answered in order. Only the first and the last write log lines; the two
    // refused calls write nothing.
    auto run = run_harness(
        root.root(),
        {call("write_launcher_log_level", {{"level", "straße"}, {"area", "ui"}, {"message", "x"}}),
         call("write_launcher_log_level", Json::array({"info"})), call("write_launcher_log", {{"message", 5}}),
         call("write_launcher_log_level", {{"level", "warn"}, {"area", "ui"}, {"message", "y"}, {"details", " "}})});
    ASSERT_EQ(run.answers.size(), 4u);
    EXPECT_EQ(run.answers[0]["value"], nullptr);
    EXPECT_EQ(run.answers[1]["error"],
              "invalid args `level` for command `write_launcher_log_level`: command "
              "write_launcher_log_level missing required key level");
    EXPECT_EQ(run.answers[2]["error"],
              "invalid args `message` for command `write_launcher_log`: invalid type: integer `5`, expected a string");
    std::string log = read_text(root.root() / "logs" / "launcher.log");
    // Each written line starts with a 22-character prefix whose content the test does not inspect.
    // The level is upper-cased, with ß becoming SS, and details of a single space follow " | ",
    // leaving two spaces before the newline. Tails of 17 and 18 bytes give 2 * 22 + 35 = 79 bytes.
    ASSERT_EQ(log.size(), 2 * 22 + std::string("[STRASSE] [ui] x\n[WARN] [ui] y |  \n").size()) << log;
    EXPECT_EQ(log.substr(22, 17), "[STRASSE] [ui] x\n");
    // The second line's tail starts after 22 + 17 + 22 = 61 bytes.
    EXPECT_EQ(log.substr(22 + 17 + 22), "[WARN] [ui] y |  \n");
}

// Each line is read like a page message, depth limit included, and every line gets its answer.
TEST_F(Startup, EveryLineIsAnsweredByThePageBridgeReader) {
    // 200000 brackets nested 100000 deep, far past the reader's depth limit.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Row {
        std::string line;
        std::string error;  // empty: answered with a value
    };
    // The first row has 38 characters before its brackets, so column 165 is its 127th bracket. The
    // second row has five more characters but fails at column 169, its 126th bracket, because the
    // object around the brackets takes one level of the same limit. Both rows stop at the 128th
    // open level.
    const std::vector<Row> rows = {
        {"{\"command\":\"get_launcher_mode\",\"args\":" + deep + "}",
         "invalid command message: recursion limit exceeded at line 1 column 165"},
        {"{\"command\":\"get_launcher_mode\",\"args\":{\"a\":" + deep + "}}",
         "invalid command message: recursion limit exceeded at line 1 column 169"},
        {"not json", "invalid command message: expected ident at line 1 column 2"},
        {"", "invalid command message: EOF while parsing a value at line 1 column 0"},
        {"[1]", "invalid command message: expected an object"},
        {"{\"args\":{}}", "invalid command message: the command name must be a string"},
        {"{\"command\":\"get_launcher_mode\"} x", "invalid command message: trailing characters at line 1 column 33"},
        {"{\"command\":\"get_launcher_mode\"}\r", ""},
    };
    std::string input;
    for (const auto& row : rows) input += row.line + "\n";
    auto run = testing::run_harness_lines(root.root(), input);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.answers.size(), rows.size()) << run.stderr_text;
    // Only the last row, whose trailing carriage return is accepted, gets a value. The default
    // settings put the launcher in player mode.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].error.empty()) {
            EXPECT_EQ(run.answers[i], (Json{{"ok", true}, {"value", "player"}})) << i;
        } else {
            EXPECT_EQ(run.answers[i], (Json{{"ok", false}, {"error", rows[i].error}})) << i;
        }
    }
}

// Where the root lies when the current folder is outside any project tree.
TEST(StartupRoot, ExecutableInsideAProjectTree) {
    testing::TempDir dir;
    Path project = dir.path() / "project";
    // The src-desktop and config folders mark the project, and the copied harness sits in its bin
    // folder.
    fs::create_directories(project / "src-desktop");
    fs::create_directories(project / "config");
    fs::create_directories(project / "bin");
    fs::create_directories(dir.path() / "elsewhere");
    fs::copy_file(ORVANE_HARNESS_PATH, project / "bin" / "harness");
    // The harness starts from a folder outside the tree, with APPDATA set. The root still comes
    // from the executable's place, so the defaults land in the project and the APPDATA folder is
    // never created.
    auto run = testing::run_program(project / "bin" / "harness", dir.path() / "elsewhere", "",
                                    {{"APPDATA", (dir.path() / "appdata").string()}});
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(read_text(project / "config" / "launcher.config.json"), defaults_text());
    EXPECT_FALSE(fs::exists(dir.path() / "appdata"));
}

TEST(StartupRoot, EnvironmentFoldersAreCreatedWhenMissing) {
    testing::TempDir dir;
    struct Case {
        std::map<std::string, std::optional<std::string>> env;
        Path root;
    };
    // APPDATA decides the root, and LOCALAPPDATA is not used for it. With both unset, HOME gives a
    // hidden folder. None of these folders exists beforehand.
    const std::vector<Case> cases = {
        {{{"APPDATA", (dir.path() / "appdata").string()}, {"LOCALAPPDATA", (dir.path() / "local").string()}},
         dir.path() / "appdata" / "OrvaneLauncher"},
        {{{"APPDATA", std::nullopt}, {"LOCALAPPDATA", std::nullopt}, {"HOME", (dir.path() / "home").string()}},
         dir.path() / "home" / ".orvane-launcher"},
        // An empty value names a folder relative to the current one.
        {{{"APPDATA", ""}}, dir.path() / "OrvaneLauncher"},
    };
    for (const auto& c : cases) {
        auto run = testing::run_program(ORVANE_HARNESS_PATH, dir.path(), "", c.env);
        EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
        EXPECT_EQ(read_text(c.root / "config" / "launcher.config.json"), defaults_text()) << c.root;
        EXPECT_TRUE(fs::is_regular_file(c.root / "config" / "games" / "aion35.json")) << c.root;
    }
}

TEST(StartupRoot, RootThatIsAFileEndsStartUp) {
    testing::TempDir dir;
    // A file stands where the root folder would be under APPDATA, so creating the games folder
    // beneath it fails with Not a directory.
    write_text(dir.path() / "appdata" / "OrvaneLauncher", "a file where the root belongs");
    const std::string input = call("write_launcher_log", {{"message", "m"}}).dump() + "\n";
    auto run =
        testing::run_program(ORVANE_HARNESS_PATH, dir.path(), input, {{"APPDATA", (dir.path() / "appdata").string()}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.stderr_text, "failed to load launcher config: \"games config dir create error: Not a directory\"\n");
    // Start-up ends before any command is read, so the log write gets no answer.
    EXPECT_EQ(run.stdout_text, "");
}

}  // namespace
}  // namespace orvane
