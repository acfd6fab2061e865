/*
 * Tests run_game_action both directly and through the dispatcher. Every accepted action starts the
 * same script, Start_Local_DockerDB.bat, in the Orvane_Aion folder beside the launcher root. The
 * fake client leaves one record per start, which wait_for_records collects. The refusals cover the
 * mode, the game id, the action id, a missing script and a poisoned settings lock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "games/actions.h"
#include "support/api_state.h"
#include "support/game_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::GameRootFixture;
using testing::make_state;
using testing::wait_for_records;

TEST(RunGameAction, TheThreeActionsStartTheScriptInTheLaunchersFolder) {
    GameRootFixture fx;
    fx.make_fake_client(fx.aion() / "Start_Local_DockerDB.bat");
    // The reply names the script under the root's parent folder, written out in full, not through
    // "..".
    const std::string script = fx.root().parent_path().string() + "/Orvane_Aion/Start_Local_DockerDB.bat";
    std::size_t started = 0;
    for (const char* action : {"startGame", "startLogin", "startDatabase"}) {
        auto reply = run_game_action("aion35", action);
        ASSERT_TRUE(reply) << action << ": " << reply.error();
        EXPECT_EQ(*reply, std::string("Started ") + action + " via " + script);
        // Waiting for the running count makes each start land before the next, so the counts go 1,
        // 2, 3.
        auto records = wait_for_records(fx.records_dir(), ++started);
        ASSERT_EQ(records.size(), started);
    }
    // Each of the three starts gets no arguments and runs in the launcher root.
    for (const auto& record : wait_for_records(fx.records_dir(), 3)) {
        EXPECT_TRUE(record.args.empty());
        EXPECT_EQ(record.cwd, fx.root().string());  // the launcher's current folder
    }
}

TEST(RunGameAction, Refusals) {
    struct Case {
        std::string mode, game_id, action_id;
        bool script_present;
        std::string expected;
    };
    // The mode must be exactly "dev": "Dev" is refused like "player". "AION35" is not the game id.
    // "stopDatabase" is refused as unknown with no script present, so the action is judged before
    // the script is looked for.
    const Case cases[] = {
        {"player", "other", "nonsense", true, "run_game_action is available only in Dev / Operator mode"},
        {"Dev", "aion35", "startGame", true, "run_game_action is available only in Dev / Operator mode"},
        {"dev", "AION35", "startGame", true, "Игра не подключена."},
        {"dev", "aion35", "stopDatabase", false, "Unknown Aion action: stopDatabase"},
        {"dev", "aion35", "stopJava", true, "Unknown Aion action: stopJava"},
        {"dev", "aion35", "createTestAccount", true, "Unknown Aion action: createTestAccount"},
        {"dev", "aion35", "StartGame", true, "Unknown Aion action: StartGame"},
        {"dev", "aion35", "startGame", false, "Action script not found: {outer}/Orvane_Aion/Start_Local_DockerDB.bat"},
    };
    for (const auto& c : cases) {
        GameRootFixture fx;
        if (c.script_present)
            fx.make_fake_client(fx.aion() / "Start_Local_DockerDB.bat");
        auto state = make_state(c.mode);
        auto reply = testing::dispatch(*state, "run_game_action", {{"gameId", c.game_id}, {"actionId", c.action_id}});
        ASSERT_FALSE(reply) << c.action_id;
        std::string expected = c.expected;
        // The fixture's outer folder differs on each run, so it is put into the expected text
        // here; 7 is the length of "{outer}".
        if (auto at = expected.find("{outer}"); at != std::string::npos)
            expected.replace(at, 7, fx.outer().string());
        EXPECT_EQ(reply.error(), expected) << c.mode << " " << c.action_id;
    }

    GameRootFixture fx;
    auto poisoned = make_state("dev");
    // With the settings lock poisoned, dispatch answers with the lock's error instead of running
    // the action.
    testing::poison_settings_lock(*poisoned);
    EXPECT_EQ(
        testing::dispatch(*poisoned, "run_game_action", {{"gameId", "aion35"}, {"actionId", "startGame"}}).error(),
        "poisoned lock: another task failed inside");

    // A folder in the script's place is not a script.
    fs::create_directories(fx.aion() / "Start_Local_DockerDB.bat");
    // This call goes around the dispatcher. A folder where the script should be counts as a
    // missing script.
    EXPECT_THAT(run_game_action("aion35", "startGame").error(), ::testing::StartsWith("Action script not found: "));
}

TEST(RunGameAction, AScriptPathWithSpacesArrivesAsOneArgument) {
    GameRootFixture fx;
    // A second project tree in a folder whose name holds spaces becomes the launcher root.
    fs::path spaced = fx.outer() / "Games and Tools";
    fs::create_directories(spaced / "OrvaneLauncher" / "src-desktop");
    fs::create_directories(spaced / "OrvaneLauncher" / "config");
    fx.make_fake_client(spaced / "Orvane_Aion" / "Start_Local_DockerDB.bat");
    // Moving the current folder into the spaced tree is what makes it the launcher root.
    fs::current_path(spaced / "OrvaneLauncher");
    auto reply = run_game_action("aion35", "startLogin");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, "Started startLogin via " + (spaced / "Orvane_Aion" / "Start_Local_DockerDB.bat").string());
    // Exactly one record: the spaced path reached the script as one argument and started it once.
    EXPECT_EQ(wait_for_records(fx.records_dir()).size(), 1u);
}

}  // namespace
}  // namespace orvane
