/*
 * Checks the dev diagnostics report and the game-log reader. The expected report is a header, then
 * one [ok] or [fail] line per check, then the raw output of a `which -a java` lookup. FakeWhich
 * puts a shell script first on PATH; the script records its arguments and prints a chosen output
 * with a chosen exit status, so the lookup can be steered and observed. read_game_logs returns one
 * section per readable log, headed by its literal path, and narrows the set outside dev mode.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "games/diagnostics.h"
#include "support/api_state.h"
#include "support/game_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::GameRootFixture;
using testing::make_state;
using testing::write_text;

// Puts a fake `which` first on PATH for the lifetime of the object.
class FakeWhich {
public:
    // The script writes each argument on its own line to `called`, then passes `output` to printf
    // as the format. That means `\\n` in the C++ literal becomes a real newline, and `output` must
    // hold no single quote, since it sits inside single quotes.
    FakeWhich(const fs::path& dir, const std::string& output, int exit_code) : dir_(dir / "fake-bin") {
        const char* old = std::getenv("PATH");
        // An unset PATH is saved as empty, so the destructor leaves PATH set but empty.
        old_path_ = old ? old : "";
        fs::create_directories(dir_);
        std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir_ / "called").string() + "'\nprintf '" +
                             output + "'\nexit " + std::to_string(exit_code) + "\n";
        write_text(dir_ / "which", script);
        ::chmod((dir_ / "which").c_str(), 0755);
        ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    }
    // Restores the PATH saved at construction. That PATH is process-wide, so other lookups see the
    // fake until this object is destroyed.
    ~FakeWhich() { ::setenv("PATH", old_path_.c_str(), 1); }
    // Only true once the script has run, because the constructor creates the folder but not
    // `called`.
    bool called() const { return fs::exists(dir_ / "called"); }
    std::string args() const { return testing::read_text(dir_ / "called"); }

private:
    fs::path dir_;
    std::string old_path_;
};

// Reports every port as closed, so both reachability lines are always [fail] and no network is
// touched.
PortProbe no_probe() {
    return [](const std::string&, std::uint16_t) { return false; };
}

TEST(Diagnostics, ReportListsTheDevChecksThenTheJavaLookup) {
    GameRootFixture fx;
    fx.write_game(fx.sample_game());
    // In the C++ literal, `C:\\\\Java` is the printf format `C:\\Java`, which printf emits as
    // `C:\Java`. Likewise `\\r\\n` becomes a real CR LF, and the report carries those bytes
    // through unchanged.
    FakeWhich which(fx.outer(), "C:\\\\Java\\\\bin\\\\java.exe\\r\\n/usr/bin/java\\r\\n", 0);
    const std::string r = fx.root().string();
    EXPECT_EQ(build_diagnostics_text(no_probe()),
              "Orvane Aion diagnostics\n"
              "[ok] clientRoot - Client root: " +
                  r +
                  "/../Orvane_Aion/Client\n"
                  "[ok] serverRoot - Server root: " +
                  r +
                  "/../Orvane_Aion/Server\n"
                  "[ok] launchMode - Primary launcher: " +
                  r +
                  "/../Orvane_Aion/Client/fake-client.sh\n"
                  "[ok] serverHost - Aion host: 127.0.0.1:2106\n"
                  "[fail] loginPortReachable - TCP check: 127.0.0.1:2106\n"
                  "[fail] gamePortReachable - TCP check: 127.0.0.1:7777\n"
                  "C:\\Java\\bin\\java.exe\r\n/usr/bin/java\r\n");
    // Shows the lookup was run as `which -a java`, one argument per line.
    EXPECT_EQ(which.args(), "-a\njava\n");
}

TEST(Diagnostics, JavaLookupOutcomes) {
    struct Case {
        const char* what;
        std::string output;  // printf format of the fake lookup
        int exit_code;
        std::string tail;
    };
    const Case cases[] = {
        {"not found", "", 1, ""},
        {"output despite a failing status", "/opt/java\\n", 1, "/opt/java\n"},
        {"invalid UTF-8", "/opt/j\\377va\\n", 0, "/opt/j\xEF\xBF\xBDva\n"},
        {"a cut-short character is one replacement", "/opt/j\\342\\202va\\342\\n", 0,
         "/opt/j\xEF\xBF\xBDva\xEF\xBF\xBD\n"},
        {"stray continuation bytes are one replacement each", "/opt/\\200\\277\\n", 0,
         "/opt/\xEF\xBF\xBD\xEF\xBF\xBD\n"},
    };
    // Without a game file, every config check collapses into a single aionConfig line. After it
    // comes the lookup output verbatim, kept even under a failing exit status. Invalid UTF-8
    // becomes U+FFFD: one for a lone bad byte, one for a cut-short sequence, and one for each
    // stray continuation byte.
    for (const auto& c : cases) {
        GameRootFixture fx;  // no game file: one "aionConfig" line
        FakeWhich which(fx.outer(), c.output, c.exit_code);
        EXPECT_EQ(
            build_diagnostics_text(no_probe()),
            "Orvane Aion diagnostics\n[fail] aionConfig - Aion config is not readable: No such file or directory\n" +
                c.tail)
            << c.what;
    }
    // PATH points only at a folder with no `which`, so the report ends after the checks and gains
    // no error line.
    GameRootFixture fx;
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    ::setenv("PATH", fx.outer().c_str(), 1);  // no lookup program at all
    std::string report = build_diagnostics_text(no_probe());
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(report,
              "Orvane Aion diagnostics\n[fail] aionConfig - Aion config is not readable: No such file or directory\n");
}

TEST(Diagnostics, OnlyInDevMode) {
    GameRootFixture fx;
    FakeWhich which(fx.outer(), "", 0);
    // Mode names match exactly, so both "player" and the capitalised "Dev" are refused.
    for (const char* mode : {"player", "Dev"}) {
        auto state = make_state(mode);
        EXPECT_EQ(testing::dispatch(*state, "run_game_diagnostics", {{"gameId", "aion35"}}).error(),
                  "run_game_diagnostics is available only in Dev mode");
    }
    auto poisoned = make_state("dev");
    // A poisoned settings lock surfaces as its own error and is not treated as a mode refusal.
    testing::poison_settings_lock(*poisoned);
    EXPECT_EQ(testing::dispatch(*poisoned, "run_game_diagnostics", {{"gameId", "aion35"}}).error(),
              "poisoned lock: another task failed inside");
    // Neither refused dispatch ran the lookup. Calling run_game_diagnostics directly bypasses the
    // mode check and does run it.
    EXPECT_FALSE(which.called());
    auto report = run_game_diagnostics();
    ASSERT_TRUE(report);
    EXPECT_THAT(*report, ::testing::StartsWith("Orvane Aion diagnostics\n"));
    EXPECT_TRUE(which.called());
}

struct LogFiles {
    fs::path launcher, client, login, game;
};

LogFiles log_paths(const GameRootFixture& fx) {
    // The launcher log sits under the launcher root, the client's log in the client root, and each
    // server part's log under its own log folder.
    return {fx.root() / "logs" / "launcher.log", fx.client_root() / "launcher.log",
            fx.server_root() / "login" / "log" / "console.log", fx.server_root() / "game" / "log" / "console.log"};
}

// Sections follow a fixed order: launcher, client, login, game. Each is headed by its path as
// resolved, `..` included. An empty file still gets a header, and CR LF is kept.
TEST(GameLogs, SectionsInFixedOrderWithTheirLiteralPaths) {
    GameRootFixture fx;
    auto files = log_paths(fx);
    write_text(files.launcher, "");
    write_text(files.client, "client started\r\n");
    write_text(files.login, "login up\n");
    write_text(files.game, "game up; see Launcher.Log\n");
    const std::string r = fx.root().string();
    std::vector<std::string> all = {
        "==== " + r + "/logs/launcher.log ====\n",
        "==== " + r + "/../Orvane_Aion/Client/launcher.log ====\nclient started\r\n",
        "==== " + r + "/../Orvane_Aion/Server/login/log/console.log ====\nlogin up\n",
        "==== " + r + "/../Orvane_Aion/Server/game/log/console.log ====\ngame up; see Launcher.Log\n",
    };
    auto dev = make_state("dev");
    EXPECT_EQ(*read_game_logs(*dev), all);
    // Outside dev only what concerns the launcher log remains.
    auto player = make_state("player");
    // For player the login log is dropped. The game log stays here because its text names
    // Launcher.Log; in the next test a game log without that mention is left out for player.
    EXPECT_EQ(*read_game_logs(*player), (std::vector<std::string>{all[0], all[1], all[3]}));
}

TEST(GameLogs, UnreadableFilesAreSkipped) {
    GameRootFixture fx;
    auto files = log_paths(fx);
    auto dev = make_state("dev");
    auto player = make_state("player");
    // Missing log files are skipped and give an empty list, not an error.
    EXPECT_TRUE(read_game_logs(*dev)->empty());
    EXPECT_TRUE(read_game_logs(*player)->empty());

    // A log that is not valid UTF-8 is skipped instead of failing the call.
    write_text(files.login, "\xC4\xE0\xED\xED\xFB\xE5 cp1251\n");  // not UTF-8
    // A folder at a log's path is skipped the same way.
    fs::create_directories(files.client);                          // a folder, not a file
    write_text(files.game, "mentions nothing\n");
    auto dev_logs = *read_game_logs(*dev);
    ASSERT_EQ(dev_logs.size(), 1u);
    EXPECT_THAT(dev_logs[0], ::testing::EndsWith("/game/log/console.log ====\nmentions nothing\n"));
    EXPECT_TRUE(read_game_logs(*player)->empty());

    auto poisoned = make_state("dev");
    testing::poison_settings_lock(*poisoned);
    // A poisoned settings lock is the one case here that fails the whole call.
    EXPECT_EQ(read_game_logs(*poisoned).error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace orvane
