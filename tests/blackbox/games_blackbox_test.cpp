// The game commands through the bridge harness, as the page reaches them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/game_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Wraps a value in the success answer shape the harness prints, so each answer can be compared
// whole with EXPECT_EQ.
Json ok(Json value) { return Json{{"ok", true}, {"value", std::move(value)}}; }
// Builds the failure answer, so a match needs the exact error text.
Json err(const std::string& text) { return Json{{"ok", false}, {"error", text}}; }

// One harness run takes all fourteen calls in order, and its answers come back in the same order.
// No settings file is written, and the status answers report mode "player".
TEST(GamesThroughTheBridge, PlayerModeCommands) {
    GameRootFixture fx;
    Json game = fx.sample_game();
    fx.write_game(game);
    // A second game file with status "soon". It brings list_games to two entries, its launch is
    // refused, and its status check has no checks.
    write_text(fx.games_dir() / "coming-soon-1.json", R"({"id":"coming-soon-1","status":"soon"})");
    // read_game_logs returns this text under a "==== path ====" header.
    write_text(fx.root() / "logs" / "launcher.log", "[2026-01-01 00:00:00] [INFO] [app] started\n");
    // The expected answer at index 11 holds only the launcher log, so this console file must add
    // nothing to it.
    write_text(fx.server_root() / "login" / "log" / "console.log", "no mention\n");
    // The root as a string, used to build the absolute paths expected in the answers.
    const std::string r = fx.root().string();

    // ORVANE_LS_PORT is set in the harness environment so the launched client's environment can
    // show which value wins.
    auto run = run_harness(fx.root(),
                           {
                               call("get_game_config", {{"gameId", "aion35"}}),
                               call("get_game_config", {{"gameId", "AION35"}}),
                               call("launch_game", {{"gameId", "aion35"}, {"launchModeId", "officialRootLauncher"}}),
                               call("launch_game", {{"gameId", "coming-soon-1"}, {"launchModeId", "x"}}),
                               call("inspect_launch_mode", {{"launchModeId", "directClient"}}),
                               call("check_game_status", {{"gameId", "aion35"}}),
                               call("check_game_status", {{"gameId", "coming-soon-1"}}),
                               call("check_game_client_config", {{"gameId", "aion35"}}),
                               call("fix_game_client_config", {{"gameId", "aion35"}}),
                               call("run_game_action", {{"gameId", "aion35"}, {"actionId", "startGame"}}),
                               call("run_game_diagnostics", {{"gameId", "anything"}}),
                               call("read_game_logs", {{"gameId", "anything"}, {"lines", 5}}),
                               call("export_support_bundle", {{"includeAionLogs", true}}),
                               call("list_games"),
                           },
                           {{"ORVANE_LS_PORT", "inherited"}});
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    // One answer per call: a shorter list means the harness stopped early.
    ASSERT_EQ(run.answers.size(), 14u) << run.stdout_text;
    const auto& a = run.answers;
    EXPECT_EQ(a[0], ok(game));
    // Game ids are matched case-sensitively: "AION35" is unknown although "aion35" exists.
    EXPECT_EQ(a[1], err("Unknown game id: AION35"));
    // The answer names orvaneLocalLauncher although the call asked for officialRootLauncher.
    EXPECT_EQ(a[2], ok("Aion launch started via orvaneLocalLauncher"));
    EXPECT_EQ(a[3], err("Игра не подключена."));
    // The paths are the root joined with "/../" and are not normalized. The executable's name
    // contains a space.
    EXPECT_EQ(a[4], ok({{"mode_id", "directClient"},
                        {"exe", r + "/../Orvane_Aion/Client/bin/second client.sh"},
                        {"cwd", r + "/../Orvane_Aion/Client/bin"},
                        {"exe_exists", true},
                        {"cwd_exists", true}}));
    // Only the mode and the number of checks are pinned, not the text of each check.
    EXPECT_EQ(a[5]["value"]["mode"], "player");
    EXPECT_EQ(a[5]["value"]["checks"].size(), 4u);
    // A "soon" game gets a status answer with an empty checks array rather than an error.
    EXPECT_EQ(a[6], ok({{"game_id", "coming-soon-1"}, {"mode", "player"}, {"checks", Json::array()}}));
    EXPECT_EQ(a[7]["value"][0]["key"], "clientLauncher");
    // In player mode, fix, run_game_action, diagnostics and the bundle export each answer with
    // their own mode error.
    EXPECT_EQ(a[8], err("fix_game_client_config is available only in Dev mode"));
    EXPECT_EQ(a[9], err("run_game_action is available only in Dev / Operator mode"));
    EXPECT_EQ(a[10], err("run_game_diagnostics is available only in Dev mode"));
    // The gameId "anything" still yields the launcher log, so this answer does not depend on the
    // game id.
    EXPECT_EQ(a[11], ok({"==== " + r + "/logs/launcher.log ====\n[2026-01-01 00:00:00] [INFO] [app] started\n"}));
    EXPECT_EQ(a[12], err("Export support bundle is available only in Dev mode"));
    ASSERT_TRUE(a[13]["ok"]);
    EXPECT_EQ(a[13]["value"].size(), 2u);

    // Exactly one record means only the aion35 launch started the fake client; none of the refused
    // calls did.
    auto records = wait_for_records(fx.records_dir());
    ASSERT_EQ(records.size(), 1u);
    // The client gets its address and login port as "-ip:" and "-port:" arguments.
    EXPECT_EQ(records[0].args, (std::vector<std::string>{"-ip:127.0.0.1", "-port:2106"}));
    // The game file's entry replaces the inherited variable.
    EXPECT_EQ(records[0].env["ORVANE_LS_PORT"], "2106");
    // The variable appears once in the child's environment, not once inherited and once added.
    EXPECT_EQ(records[0].repeated_env_names, std::vector<std::string>{});
}

// Each call leaves out or mistypes one argument: a missing lines, lines of -1, a missing or string
// includeAionLogs, a missing gameId or launchModeId. Every one must fail naming that argument.
TEST(GamesThroughTheBridge, ArgumentsAreRequiredEvenWhereIgnored) {
    GameRootFixture fx;
    auto run = run_harness(fx.root(), {
                                          call("read_game_logs", {{"gameId", "aion35"}}),
                                          call("read_game_logs", {{"gameId", "aion35"}, {"lines", -1}}),
                                          call("export_support_bundle", Json::object()),
                                          call("export_support_bundle", {{"includeAionLogs", "yes"}}),
                                          call("run_game_diagnostics", Json::object()),
                                          call("launch_game", {{"gameId", "aion35"}}),
                                      });
    ASSERT_EQ(run.answers.size(), 6u) << run.stderr_text;
    // The argument each call's error must name, aligned by index with the six calls.
    const char* keys[] = {"lines", "lines", "includeAionLogs", "includeAionLogs", "gameId", "launchModeId"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_FALSE(run.answers[i]["ok"]) << i;
        EXPECT_THAT(run.answers[i]["error"].get<std::string>(),
                    StartsWith(std::string("invalid args `") + keys[i] + "`"))
            << i;
    }
}

TEST(GamesThroughTheBridge, BadGameFilesAreReportedNotFatal) {
    GameRootFixture fx;
    fx.write_game_text("\xEF\xBB\xBF{\"clientRoot\":\"c\"}");
    auto run = run_harness(fx.root(), {
                                          call("list_games"),
                                          call("launch_game", {{"gameId", "aion35"}, {"launchModeId", "x"}}),
                                          call("check_game_status", {{"gameId", "aion35"}}),
                                          call("check_game_client_config", {{"gameId", "aion35"}}),
                                      });
    ASSERT_EQ(run.answers.size(), 4u) << run.stderr_text;
    // list_games fails as a whole with the bare parser text, not by leaving the bad file out.
    EXPECT_EQ(run.answers[0], err("expected value at line 1 column 1"));
    // launch_game puts "Aion config parse error: " before the same parser text.
    EXPECT_EQ(run.answers[1], err("Aion config parse error: expected value at line 1 column 1"));
    // Both the status check and the client-config check reduce the bad file to this single failing
    // aionConfig item.
    Json item = {{"key", "aionConfig"},
                 {"ok", false},
                 {"message", "Aion config parse error: expected value at line 1 column 1"}};
    EXPECT_EQ(run.answers[2]["value"]["checks"], Json::array({item}));
    EXPECT_EQ(run.answers[3], ok(Json::array({item})));
}

// Dev-mode commands with a settings file that says "dev": start-up must take the mode from it.
TEST(GamesThroughTheBridge, DevModeCommands) {
    GameRootFixture fx;
    fx.write_settings("dev");
    // A port that accepts and a port that refuses, so the two port checks come out ok and fail.
    LoopbackListener login;
    ClosedPort closed;
    Json game = fx.sample_game();
    game["loginPort"] = login.port();
    game["gamePort"] = closed.port();
    fx.write_game(game);
    // The fake client stands in for the database start script, so startDatabase leaves the single
    // record counted at the end.
    fx.make_fake_client(fx.aion() / "Start_Local_DockerDB.bat");
    fs::create_directories(fx.outer() / "bin");
    // A fake `which` placed first on PATH prints a fixed java path. The diagnostics report ends
    // with that line.
    write_text(fx.outer() / "bin" / "which", "#!/bin/sh\nprintf '/opt/java/bin/java\\n'\n");
    ::chmod((fx.outer() / "bin" / "which").c_str(), 0755);

    auto run = run_harness(fx.root(),
                           {
                               call("check_game_status", {{"gameId", "aion35"}}),
                               call("run_game_action", {{"gameId", "aion35"}, {"actionId", "startDatabase"}}),
                               call("run_game_diagnostics", {{"gameId", "x"}}),
                               call("fix_game_client_config", {{"gameId", "aion35"}}),
                               call("export_support_bundle", {{"includeAionLogs", false}}),
                           },
                           {{"PATH", (fx.outer() / "bin").string() + ":/usr/bin:/bin"}});
    ASSERT_EQ(run.answers.size(), 5u) << run.stderr_text;
    // An assertion, because every later expectation depends on dev mode.
    ASSERT_EQ(run.answers[0]["value"]["mode"], Json("dev")) << "start-up did not take the mode from the settings file";

    const auto& checks = run.answers[0]["value"]["checks"];
    // Dev mode adds two checks to player mode's four. Index 4 is the reachable login port and
    // index 5 the closed game port.
    ASSERT_EQ(checks.size(), 6u);
    EXPECT_EQ(checks[4]["ok"], true);
    EXPECT_EQ(checks[5]["ok"], false);
    EXPECT_EQ(run.answers[1],
              ok("Started startDatabase via " + fx.outer().string() + "/Orvane_Aion/Start_Local_DockerDB.bat"));
    // The report is one "[ok|fail] key - message" line per check, under a title line.
    std::string report = run.answers[2]["value"];
    EXPECT_THAT(report, StartsWith("Orvane Aion diagnostics\n[ok] clientRoot - "));
    EXPECT_THAT(report,
                HasSubstr("[ok] loginPortReachable - TCP check: 127.0.0.1:" + std::to_string(login.port()) + "\n"));
    EXPECT_THAT(report, ::testing::EndsWith("[fail] gamePortReachable - TCP check: 127.0.0.1:" +
                                            std::to_string(closed.port()) + "\n/opt/java/bin/java\n"));
    // Even in dev mode this call still answers with an error, checked only by its opening words.
    EXPECT_THAT(run.answers[3]["error"].get<std::string>(), StartsWith("Автоисправление production client config"));
    std::string bundle = run.answers[4]["value"];
    // The answer is the bundle folder's path, and the folder must hold the redacted launcher
    // config.
    EXPECT_TRUE(fs::exists(fs::path(bundle) / "launcher.config.redacted.json"));
    EXPECT_EQ(wait_for_records(fx.records_dir()).size(), 1u);
}

}  // namespace
}  // namespace orvane::testing
