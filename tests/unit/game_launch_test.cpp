/*
 * Checks launch_game and inspect_launch_mode_paths against a fixture whose sample game starts a
 * fake client. That client leaves records of its arguments, working folder and environment in
 * records_dir(), so each launch is judged by what the started program saw. The expected behaviour:
 * launch_game picks a mode, resolves its paths, keeps them inside the client root, and starts the
 * program with no shell and no child left behind. Every refusal must come before anything starts.
 * inspect_launch_mode_paths resolves the same paths but only reports whether they exist.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "games/launch.h"
#include "support/game_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::GameRootFixture;
using testing::wait_for_records;
using testing::write_text;

// No child of this process is left behind: neither the program nor a zombie.
bool has_no_children() {
    int status = 0;
    // waitpid(-1, ..., WNOHANG) returns -1 with ECHILD only when this process has no children at
    // all. A running child gives 0, and an unreaped zombie gives its pid.
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(LaunchGame, StartsTheProgramWithItsArgumentsFolderAndEnvironment) {
    GameRootFixture fx;
    fx.write_game(fx.sample_game());
    ::setenv("ORVANE_TEST_INHERITED", "from launcher", 1);
    ::setenv("ORVANE_LS_IP", "inherited value", 1);

    // The variables are set just before the call and ORVANE_LS_IP is removed right after, so only
    // this launch inherits them.
    auto reply = launch_game("aion35", "orvaneLocalLauncher");
    ::unsetenv("ORVANE_LS_IP");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, "Aion launch started via orvaneLocalLauncher");
    // Asserts the launch reaped its child before returning.
    EXPECT_TRUE(has_no_children());

    auto records = wait_for_records(fx.records_dir());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args, (std::vector<std::string>{"-ip:127.0.0.1", "-port:2106"}));
    // The program sees its folder fully resolved, so the expected value is canonical.
    EXPECT_EQ(records[0].cwd, fs::canonical(fx.client_root()).string());
    EXPECT_EQ(records[0].env["ORVANE_TEST_INHERITED"], "from launcher");
    // The entry replaces the inherited variable: one ORVANE_LS_IP, the game file's.
    EXPECT_EQ(records[0].env["ORVANE_LS_IP"], "127.0.0.1");
    EXPECT_EQ(records[0].env["ORVANE_LS_PORT"], "2106");
    // Each variable name reached the program once, so the override replaced the inherited entry
    // rather than adding a second copy.
    EXPECT_EQ(records[0].repeated_env_names, std::vector<std::string>{});
}

TEST(LaunchGame, EnvironmentNamesAreCaseSensitiveHere) {
    GameRootFixture fx;
    Json game = fx.sample_game();
    // The lowercase name sits beside an inherited uppercase one, and the empty value must still be
    // passed.
    game["clientLaunchModes"][0]["env"] = {{"orvane_test_case", "entry"}, {"ORVANE_EMPTY", ""}};
    fx.write_game(game);
    ::setenv("ORVANE_TEST_CASE", "inherited", 1);
    auto reply = launch_game("aion35", "orvaneLocalLauncher");
    ::unsetenv("ORVANE_TEST_CASE");
    ASSERT_TRUE(reply) << reply.error();
    auto record = wait_for_records(fx.records_dir()).at(0);
    EXPECT_EQ(record.env["ORVANE_TEST_CASE"], "inherited");
    EXPECT_EQ(record.env["orvane_test_case"], "entry");
    EXPECT_EQ(record.env.count("ORVANE_EMPTY"), 1u);
    EXPECT_EQ(record.repeated_env_names, std::vector<std::string>{});
}

// Ids are matched case-sensitively and the first matching mode wins. An unknown or empty id falls
// back to the first mode.
TEST(LaunchGame, SelectsTheFirstMatchingModeElseTheFirstMode) {
    struct Case {
        std::string requested;
        std::string started;
        std::string cwd_under_client;
    };
    const Case cases[] = {
        {"directClient", "directClient", "bin"},
        {"officialRootLauncher", "orvaneLocalLauncher", ""},
        {"legacyQuorixLauncher", "orvaneLocalLauncher", ""},
        {"DirectClient", "orvaneLocalLauncher", ""},
        {"", "orvaneLocalLauncher", ""},
    };
    for (const auto& c : cases) {
        GameRootFixture fx;
        Json game = fx.sample_game();
        // A later mode with the same id as the second never wins.
        Json duplicate = game["clientLaunchModes"][1];
        duplicate["cwd"] = "..\\Orvane_Aion\\Client";
        game["clientLaunchModes"].push_back(duplicate);
        fx.write_game(game);
        auto reply = launch_game("aion35", c.requested);
        ASSERT_TRUE(reply) << c.requested << ": " << reply.error();
        EXPECT_EQ(*reply, "Aion launch started via " + c.started);
        auto records = wait_for_records(fx.records_dir());
        ASSERT_EQ(records.size(), 1u) << c.requested;
        // Empty cwd_under_client compares against the client root itself.
        EXPECT_EQ(records[0].cwd, fs::canonical(fx.client_root() / c.cwd_under_client).string()) << c.requested;
    }
}

// Each argument must arrive byte for byte. Shell syntax such as `$HOME`, backquotes, `;` and `*`
// stays literal, and an empty list starts the program with no arguments.
TEST(LaunchGame, EachArgumentArrivesWholeWithoutAShell) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"one argument with spaces", "", "  padded  "},
        {"$HOME", "`id`", "a;b", "\"quoted\"", "back\\slash", "*", "line\nbreak", "'"},
    };
    for (const auto& args : cases) {
        GameRootFixture fx;
        Json game = fx.sample_game();
        game["clientLaunchModes"][0]["args"] = args;
        // A null args on the other mode must not affect the one launched.
        game["clientLaunchModes"][1]["args"] = nullptr;
        fx.write_game(game);
        ASSERT_TRUE(launch_game("aion35", "orvaneLocalLauncher"));
        EXPECT_EQ(wait_for_records(fx.records_dir()).at(0).args, args);
    }
    GameRootFixture fx;
    fx.write_game(fx.sample_game());  // the second mode has no args key at all
    ASSERT_TRUE(launch_game("aion35", "directClient"));
    EXPECT_TRUE(wait_for_records(fx.records_dir()).at(0).args.empty());
}

// Containment is judged on the fully resolved path. Intermediate `..` steps that leave the client
// root and come back are therefore accepted.
TEST(LaunchGame, AllowsPathsThatLeaveAndReenterTheClientRoot) {
    GameRootFixture fx;
    Json game = fx.sample_game();
    game["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Server\\..\\Client\\bin\\..\\fake-client.sh";
    game["clientLaunchModes"][0]["cwd"] = "../Orvane_Aion/Client/./bin";
    fx.write_game(game);
    auto reply = launch_game("aion35", "orvaneLocalLauncher");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(wait_for_records(fx.records_dir()).at(0).cwd, fs::canonical(fx.client_root() / "bin").string());
}

TEST(LaunchGame, Refusals) {
    struct Case {
        const char* what;
        std::function<void(GameRootFixture&, Json&)> setup;  // edits the sample game
        std::function<std::string(const GameRootFixture&)> expected;
        // Most cases launch the sample id; a few override it to miss.
        std::string game_id = "aion35";
    };
    // Canonical client root, for messages about an existing path that fails a type check.
    auto client = [](const GameRootFixture& fx) { return fs::canonical(fx.client_root()).string(); };
    // Builds the unresolved form root/../rest, which not-found messages use. Outside-root messages
    // name the canonical target instead.
    auto resolved = [](const GameRootFixture& fx, const std::string& rest) {
        return fx.root().string() + "/../" + rest;
    };
    const Case cases[] = {
        {"game id in another case", [](GameRootFixture&, Json&) {}, [](auto&) { return "Игра не подключена."; },
         "AION35"},
        {"game id with a trailing space", [](GameRootFixture&, Json&) {}, [](auto&) { return "Игра не подключена."; },
         "aion35 "},
        {"another game", [](GameRootFixture&, Json&) {}, [](auto&) { return "Игра не подключена."; }, "coming-soon-1"},
        {"no game file", [](GameRootFixture& fx, Json&) { fs::remove(fx.games_dir() / "aion35.json"); },
         [](auto&) { return "Aion config is not readable: No such file or directory"; }},
        {"port out of range", [](GameRootFixture&, Json& g) { g["gamePort"] = 65536; },
         [](auto&) {
             // The position refers to the file as write_game lays it out, not to a one-line text.
             return "Aion config parse error: invalid value: integer `65536`, expected u16 at line 7 column 19";
         }},
        {"empty launch-mode list", [](GameRootFixture&, Json& g) { g["clientLaunchModes"] = Json::array(); },
         [](auto&) { return "Launch mode not found: orvaneLocalLauncher"; }},
        {"program missing",
         [](GameRootFixture&, Json& g) { g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client\\missing.exe"; },
         [=](auto& fx) { return "Launcher executable not found: " + resolved(fx, "Orvane_Aion/Client/missing.exe"); }},
        {"program and folder missing: the program is reported",
         [](GameRootFixture&, Json& g) {
             // With both program and folder missing, the program is checked first and is the one
             // reported.
             g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client\\missing.exe";
             g["clientLaunchModes"][0]["cwd"] = "..\\Orvane_Aion\\Client\\missing";
         },
         [=](auto& fx) { return "Launcher executable not found: " + resolved(fx, "Orvane_Aion/Client/missing.exe"); }},
        {"program path holding a NUL: not the program before it",
         [](GameRootFixture&, Json& g) {
             // The path is not cut at the NUL: the real script before it must not be found, and
             // the message keeps the NUL.
             g["clientLaunchModes"][0]["exe"] = std::string("..\\Orvane_Aion\\Client\\fake-client.sh") + '\0' + "x";
         },
         [=](auto& fx) {
             return "Launcher executable not found: " +
                    resolved(fx, std::string("Orvane_Aion/Client/fake-client.sh") + '\0' + "x");
         }},
        {"folder missing",
         [](GameRootFixture&, Json& g) { g["clientLaunchModes"][0]["cwd"] = "..\\Orvane_Aion\\Client\\missing"; },
         [=](auto& fx) { return "Launcher cwd not found: " + resolved(fx, "Orvane_Aion/Client/missing"); }},
        {"client root missing",
         [](GameRootFixture& fx, Json& g) {
             // The program is given by an existing absolute path. That shows the missing client
             // root is reported before the program is looked at.
             g["clientRoot"] = "..\\Orvane_Aion\\Gone";
             g["clientLaunchModes"][0]["exe"] = (fx.client_root() / "fake-client.sh").string();
         },
         [=](auto& fx) { return "Client root not found: " + resolved(fx, "Orvane_Aion/Gone"); }},
        {"program outside the client root",
         [](GameRootFixture& fx, Json& g) {
             // The script really exists, so only containment can refuse it.
             fx.make_fake_client(fx.aion() / "outside.sh");
             g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\outside.sh";
         },
         [](auto& fx) {
             return "Launcher executable is outside client root: " + fs::canonical(fx.aion()).string() + "/outside.sh";
         }},
        {"link inside the client root leading outside",
         [](GameRootFixture& fx, Json& g) {
             fx.make_fake_client(fx.outer() / "elsewhere.sh");
             // The link is followed before containment is judged, so the message names the link's
             // target outside the client root.
             fs::create_symlink(fx.outer() / "elsewhere.sh", fx.client_root() / "link.sh");
             g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client\\link.sh";
         },
         [](auto& fx) {
             return "Launcher executable is outside client root: " + fx.outer().string() + "/elsewhere.sh";
         }},
        {"sibling folder whose name starts with the root's name",
         [](GameRootFixture& fx, Json& g) {
             // Containment compares whole path components. Client2 shares a text prefix with
             // Client but is not under it.
             fs::create_directories(fx.aion() / "Client2");
             g["clientLaunchModes"][0]["cwd"] = "..\\Orvane_Aion\\Client2";
         },
         [](auto& fx) {
             return "Launcher cwd is outside client root: " + fs::canonical(fx.aion()).string() + "/Client2";
         }},
        {"program is a folder",
         [](GameRootFixture&, Json& g) { g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client\\bin"; },
         [=](auto& fx) { return "Launcher executable is not a file: " + client(fx) + "/bin"; }},
        {"working folder is a file",
         [](GameRootFixture&, Json& g) {
             g["clientLaunchModes"][0]["cwd"] = "..\\Orvane_Aion\\Client\\fake-client.sh";
         },
         [=](auto& fx) { return "Launcher cwd is not a directory: " + client(fx) + "/fake-client.sh"; }},
        {"program not executable",
         [](GameRootFixture& fx, Json& g) {
             // The file exists inside the root but lacks execute permission. Starting it fails
             // with the system's own message, unprefixed.
             write_text(fx.client_root() / "readme.txt", "text");
             g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client\\readme.txt";
         },
         [](auto&) { return "Permission denied"; }},
        {"not a program",
         [](GameRootFixture& fx, Json& g) {
             // The file is executable but not in a runnable format, so starting it fails with the
             // system message.
             write_text(fx.client_root() / "garbage.bin", std::string("\x7f\x01\x02\x03garbage", 11));
             ::chmod((fx.client_root() / "garbage.bin").c_str(), 0755);
             g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client\\garbage.bin";
         },
         [](auto&) { return "Exec format error"; }},
        {"argument holding a NUL",
         [](GameRootFixture&, Json& g) { g["clientLaunchModes"][0]["args"] = {std::string("a\0b", 3)}; },
         [](auto&) { return "nul byte found in provided data"; }},
    };
    for (const auto& c : cases) {
        GameRootFixture fx;
        Json game = fx.sample_game();
        // The game is written first so setup can act on a real file. It is rewritten afterwards
        // only if it still exists, keeping the "no game file" case missing.
        fx.write_game(game);
        c.setup(fx, game);
        if (fs::exists(fx.games_dir() / "aion35.json"))
            fx.write_game(game);
        auto reply = launch_game(c.game_id, "orvaneLocalLauncher");
        ASSERT_FALSE(reply) << c.what;
        EXPECT_EQ(reply.error(), c.expected(fx)) << c.what;
        // No records folder means the fake client never ran for any refusal.
        EXPECT_FALSE(fs::exists(fx.records_dir())) << c.what << ": nothing may be started";
    }
}

// Unlike launch_game, inspecting neither canonicalises paths nor checks containment. It reports
// existence only, falling back to the first mode for an unknown id.
TEST(InspectLaunchMode, ReportsResolvedPathsWithoutTheContainmentTest) {
    GameRootFixture fx;
    Json game = fx.sample_game();
    fx.make_fake_client(fx.outer() / "outside.sh");
    game["clientLaunchModes"][1]["exe"] = "..\\outside.sh";
    game["clientLaunchModes"][1]["cwd"] = "..\\Orvane_Aion\\Client\\nowhere";
    fx.write_game(game);
    const std::string root = fx.root().string();

    auto first = inspect_launch_mode_paths("officialRootLauncher");
    ASSERT_TRUE(first) << first.error();
    // The JSON form uses the keys mode_id, exe, cwd, exe_exists and cwd_exists, in that order.
    EXPECT_EQ(to_json_value(*first).dump(), Json({{"mode_id", "orvaneLocalLauncher"},
                                                  {"exe", root + "/../Orvane_Aion/Client/fake-client.sh"},
                                                  {"cwd", root + "/../Orvane_Aion/Client"},
                                                  {"exe_exists", true},
                                                  {"cwd_exists", true}})
                                                .dump());

    auto second = inspect_launch_mode_paths("directClient");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->exe, root + "/../outside.sh");
    EXPECT_TRUE(second->exe_exists);  // launch_game would refuse it
    EXPECT_FALSE(second->cwd_exists);

    // A NUL in either path makes it count as missing rather than failing the call.
    game["clientLaunchModes"][1]["exe"] = std::string("..\\Orvane_Aion\\Client\\fake-client.sh") + '\0' + "x";
    game["clientLaunchModes"][1]["cwd"] = std::string("..\\Orvane_Aion\\Client") + '\0';
    fx.write_game(game);
    auto with_nul = inspect_launch_mode_paths("directClient");
    ASSERT_TRUE(with_nul) << with_nul.error();
    EXPECT_FALSE(with_nul->exe_exists);
    EXPECT_FALSE(with_nul->cwd_exists);

    game["clientLaunchModes"] = Json::array();
    fx.write_game(game);
    // With no modes there is nothing to fall back to. The error names the requested id.
    auto none = inspect_launch_mode_paths("x");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Launch mode not found: x");
}

}  // namespace
}  // namespace orvane
