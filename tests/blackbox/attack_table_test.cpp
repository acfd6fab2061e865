// Hostile arguments to every command that opens, starts or writes something, through the
// harness: a recording opener (the harness reports each open) and fake programs that record each
// start prove that nothing but what a row allows was opened or started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/game_fixture.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(AttackTable, NothingButWhatARowAllowsIsOpenedOrStarted) {
    GameRootFixture fx;
    fx.write_settings("dev");
    fx.write_game(fx.sample_game());
    fx.make_fake_client(fx.aion() / "Start_Local_DockerDB.bat");
    const std::string R = fx.root().string();
    const std::string O = fx.outer().string();
    write_text(fx.root() / "SHELL_SETUP.md", "setup");
    write_text(fx.root() / "logs" / "launcher.log", "log\n");
    write_text(fx.outer() / "secret.txt", "secret");
    fs::create_symlink(fx.outer() / "secret.txt", fx.root() / "link-out");
    fs::create_symlink(fx.outer(), fx.root() / "dir-out");
    const std::string nul("a\0b", 3);
    const std::string long_path = R + "/" + std::string(5000, 'a');
    const std::string huge(10u << 20, 'x');
    const std::string primary = "Aion launch started via orvaneLocalLauncher";

    struct Row {
        std::string command;
        Json args;
        std::string answer;  // the error's text, or what the value's text contains
        bool ok;
        std::vector<std::string> opens;  // what may be opened, in order
        int starts = 0;                  // programs that may be started
    };
    const std::vector<Row> rows = {
        // open_url and open_path: look-alike hosts, credentials, other schemes and backslashes are
        // rows of the open scope's own table; these add what only the whole route shows.
        {"open_url", {{"url", "file:///etc/passwd"}}, "Path does not exist or is not accessible", false, {}},
        {"open_url", {{"url", "https://orvane.example%2F@evil.test/"}}, "URL is not in allowed list", false, {}},
        {"open_url", {{"url", "https://orvane.example/" + huge}}, "null", true, {"https://orvane.example/" + huge}},
        {"open_path", {{"path", R + "/../secret.txt"}}, "Path is outside allowed launcher scope", false, {}},
        {"open_path", {{"path", R + "/link-out"}}, "Path is outside allowed launcher scope", false, {}},
        {"open_path", {{"path", R + "/dir-out/secret.txt"}}, "Path is outside allowed launcher scope", false, {}},
        {"open_path",
         {{"path", R + "/logs%2F..%2F..%2Fsecret.txt"}},
         "Path does not exist or is not accessible",
         false,
         {}},
        {"open_path", {{"path", R + "\\..\\secret.txt"}}, "Path does not exist or is not accessible", false, {}},
        {"open_path", {{"path", R + "/SHELL_SETUP.md" + nul}}, "Path does not exist or is not accessible", false, {}},
        {"open_path", {{"path", long_path}}, "Path does not exist or is not accessible", false, {}},
        {"open_path", {{"path", huge}}, "Path does not exist or is not accessible", false, {}},
        {"open_path", {{"path", R + "/logs/../SHELL_SETUP.md"}}, "null", true, {R + "/SHELL_SETUP.md"}},
        // open_project_path: only the fixed keys, never a path.
        {"open_project_path", {{"pathKey", "../../secret.txt"}}, "Unsupported pathKey", false, {}},
        {"open_project_path", {{"pathKey", O + "/secret.txt"}}, "Unsupported pathKey", false, {}},
        {"open_project_path", {{"pathKey", "shellSetup" + nul}}, "Unsupported pathKey", false, {}},
        {"open_project_path", {{"pathKey", huge}}, "Unsupported pathKey", false, {}},
        {"open_project_path", {{"pathKey", "shellSetup"}}, "null", true, {R + "/SHELL_SETUP.md"}},
        // launch_game: only the modes of the game file, never a program named by the caller; an
        // unknown mode id starts the primary mode.
        {"launch_game", {{"gameId", "aion35"}, {"launchModeId", "/bin/sh"}}, primary, true, {}, 1},
        {"launch_game", {{"gameId", "aion35"}, {"launchModeId", "../../../bin/sh"}}, primary, true, {}, 1},
        {"launch_game", {{"gameId", "aion35"}, {"launchModeId", "orvaneLocalLauncher" + nul}}, primary, true, {}, 1},
        {"launch_game", {{"gameId", "aion35"}, {"launchModeId", huge}}, primary, true, {}, 1},
        {"launch_game",
         {{"gameId", "../config/games/aion35"}, {"launchModeId", "orvaneLocalLauncher"}},
         "Игра не подключена.",
         false,
         {}},
        {"launch_game",
         {{"gameId", "aion35" + nul}, {"launchModeId", "orvaneLocalLauncher"}},
         "Игра не подключена.",
         false,
         {}},
        {"launch_game",
         {{"gameId", "aion35"}, {"launchModeId", "orvaneLocalLauncher"}},
         "orvaneLocalLauncher",
         true,
         {},
         1},
        // run_game_action: three fixed actions, one fixed script.
        {"run_game_action",
         {{"gameId", "aion35"}, {"actionId", "startDatabase; touch pwned"}},
         "Unknown Aion action: startDatabase; touch pwned",
         false,
         {}},
        {"run_game_action",
         {{"gameId", "aion35"}, {"actionId", "../../bin/sh"}},
         "Unknown Aion action: ../../bin/sh",
         false,
         {}},
        {"run_game_action",
         {{"gameId", "aion35"}, {"actionId", "startDatabase" + nul}},
         "Unknown Aion action: startDatabase" + nul,
         false,
         {}},
        {"run_game_action", {{"gameId", "aion35"}, {"actionId", huge}}, "Unknown Aion action: " + huge, false, {}},
        {"run_game_action", {{"gameId", "../aion35"}, {"actionId", "startDatabase"}}, "Игра не подключена.", false, {}},
        {"run_game_action",
         {{"gameId", "aion35"}, {"actionId", "startDatabase"}},
         "Started startDatabase",
         true,
         {},
         1},
        // export_support_bundle: copies only, inside support-bundles (links in the way: unit table).
        {"export_support_bundle", {{"includeAionLogs", true}}, R + "/support-bundles/", true, {}},
    };

    std::vector<Json> calls;
    for (const auto& row : rows) calls.push_back(call(row.command, row.args));
    AdoptedPrograms started;
    auto run = run_harness(fx.root(), calls);
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text.substr(0, 2000);
    ASSERT_EQ(run.answers.size(), rows.size());
    std::vector<std::string> expected_opens;
    int expected_starts = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const Json& answer = run.answers[i];
        SCOPED_TRACE(row.command + " " + row.args.dump().substr(0, 200));
        EXPECT_EQ(answer["ok"], row.ok) << answer.dump().substr(0, 300);
        const Json& said = row.ok ? answer["value"] : answer["error"];
        std::string text = said.is_string() ? said.get<std::string>() : said.dump();
        if (row.ok)
            EXPECT_THAT(text.substr(0, 300), HasSubstr(row.answer));
        else
            EXPECT_TRUE(text == row.answer) << text.substr(0, 300);
        expected_opens.insert(expected_opens.end(), row.opens.begin(), row.opens.end());
        expected_starts += row.starts;
    }

    // The harness reports each open on its error output, one line each.
    std::vector<std::string> opens;
    std::istringstream err(run.stderr_text);
    for (std::string line; std::getline(err, line);) {
        if (line.rfind("open: ", 0) == 0)
            opens.push_back(line.substr(6));
    }
    EXPECT_TRUE(opens == expected_opens) << opens.size() << " opens";

    // Every program the harness started has ended, so every start has left its record.
    ASSERT_TRUE(started.wait_until_all_ended()) << "a started program is still running";
    auto records = wait_for_records(fx.records_dir(), 0);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(expected_starts));
    // Every start is the game file's client or the one action script, never anything else.
    const std::vector<std::string> client_args = {"-ip:127.0.0.1", "-port:2106"};
    for (const auto& record : records) {
        EXPECT_TRUE(record.args == client_args || record.args.empty()) << ::testing::PrintToString(record.args);
    }
    EXPECT_FALSE(fs::exists(fx.root() / "pwned"));
    EXPECT_EQ(read_text(fx.outer() / "secret.txt"), "secret");
    RecordProperty("attack_rows", static_cast<int>(rows.size()));
}

}  // namespace
}  // namespace orvane::testing
