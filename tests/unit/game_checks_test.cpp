/*
 * Tests the checks on the aion35 game file. collect_status_checks gives disk and host items in
 * every mode, and only in "dev" two TCP items made through a PortProbe. RecordingProbe stands in
 * for that probe: it records each host and port asked and answers "closed", so the tests see which
 * probes ran without touching the network. check_game_status and check_game_client_config add the
 * game-id gate and the JSON shape. fix_game_client_config refuses in every case and leaves the
 * file as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "deployment.h"
#include "games/checks.h"
#include "support/api_state.h"
#include "support/game_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ClosedPort;
using testing::GameRootFixture;
using testing::LoopbackListener;
using testing::make_state;

// probe() returns a closure that holds this, so the RecordingProbe must outlive every use of that
// probe. Each call is appended to calls, and the answer is false.
struct RecordingProbe {
    std::vector<std::pair<std::string, std::uint16_t>> calls;
    PortProbe probe() {
        return [this](const std::string& host, std::uint16_t port) {
            calls.emplace_back(host, port);
            return false;
        };
    }
};

// Keeps the items' order, so one comparison checks both which items there are and their sequence.
std::vector<std::string> keys(const std::vector<CheckItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.key);
    return out;
}

TEST(StatusChecks, PlayerModeChecksTheDiskOnly) {
    GameRootFixture fx;
    fx.write_game(fx.sample_game());
    RecordingProbe rec;
    const std::string r = fx.root().string();
    // "Dev", "DEV" and the empty mode all count as player mode: only the four disk and host items
    // appear. Their paths keep the "/../" the game file gives them.
    for (const char* mode : {"player", "Dev", "DEV", ""}) {
        auto items = collect_status_checks(mode, rec.probe());
        Json json = Json::array();
        for (const auto& i : items) json.push_back(to_json_value(i));
        EXPECT_EQ(json, Json::parse(R"([
            {"key": "clientRoot", "ok": true, "message": "Client root: )" +
                                    r + R"(/../Orvane_Aion/Client"},
            {"key": "serverRoot", "ok": true, "message": "Server root: )" +
                                    r + R"(/../Orvane_Aion/Server"},
            {"key": "launchMode", "ok": true, "message": "Primary launcher: )" +
                                    r + R"(/../Orvane_Aion/Client/fake-client.sh"},
            {"key": "serverHost", "ok": true, "message": "Aion host: 127.0.0.1:2106"}
        ])"))
            << mode;
    }
    // None of the four modes asked the probe anything.
    EXPECT_TRUE(rec.calls.empty());
}

TEST(StatusChecks, DevModeProbesBothPortsOnLoopback) {
    GameRootFixture fx;
    LoopbackListener login;
    ClosedPort game;
    Json g = fx.sample_game();
    g["loginPort"] = login.port();
    g["gamePort"] = game.port();
    fx.write_game(g);
    // No probe argument here, so real TCP connects are made: items 4 and 5 are the login port and
    // the game port, in that order.
    auto items = collect_status_checks("dev");
    ASSERT_EQ(keys(items), (std::vector<std::string>{"clientRoot", "serverRoot", "launchMode", "serverHost",
                                                     "loginPortReachable", "gamePortReachable"}));
    EXPECT_TRUE(items[4].ok);
    EXPECT_EQ(items[4].message, "TCP check: 127.0.0.1:" + std::to_string(login.port()));
    EXPECT_FALSE(items[5].ok);
    EXPECT_EQ(items[5].message, "TCP check: 127.0.0.1:" + std::to_string(game.port()));

    LoopbackListener v6("::1");
    // The IPv6 step runs only where a listener on ::1 could be opened. A "::1" host must then
    // reach it.
    if (v6.available()) {
        g["serverHost"] = "::1";
        g["loginPort"] = v6.port();
        fx.write_game(g);
        EXPECT_TRUE(collect_status_checks("dev")[4].ok);
    }
}

TEST(StatusChecks, HostsAndProblemsBecomeItems) {
    struct Case {
        const char* what;
        std::function<void(GameRootFixture&, Json&)> edit;
        // The order is clientRoot, serverHost's predecessors launchMode and serverRoot as
        // collected: clientRoot, serverRoot, launchMode, serverHost.
        std::vector<bool> ok;      // the four disk and host items
        std::string host_message;  // message of "serverHost"
        std::string probed_host;
    };
    const std::string def = deployment::kDefaultGameHost;
    // A host of spaces is probed as written but marks serverHost not ok, while " h " passes
    // untrimmed. Removing the Aion folder fails only the three disk items; the host item stays ok.
    const Case cases[] = {
        {"host absent: the built-in default",
         [](GameRootFixture&, Json& g) { g.erase("serverHost"); },
         {true, true, true, true},
         "Aion host: " + def + ":2106",
         def},
        {"host null",
         [](GameRootFixture&, Json& g) { g["serverHost"] = nullptr; },
         {true, true, true, true},
         "Aion host: " + def + ":2106",
         def},
        {"host of spaces is probed as written",
         [](GameRootFixture&, Json& g) { g["serverHost"] = "   "; },
         {true, true, true, false},
         "Aion host:    :2106",
         "   "},
        {"host with blanks around is not trimmed",
         [](GameRootFixture&, Json& g) { g["serverHost"] = " h "; },
         {true, true, true, true},
         "Aion host:  h :2106",
         " h "},
        {"folders and program missing",
         [](GameRootFixture& fx, Json&) { fs::remove_all(fx.aion()); },
         {false, false, false, true},
         "Aion host: 127.0.0.1:2106",
         "127.0.0.1"},
        {"only the first mode's program counts",
         [](GameRootFixture&, Json& g) { g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client\\gone.exe"; },
         {true, true, false, true},
         "Aion host: 127.0.0.1:2106",
         "127.0.0.1"},
        {"paths holding a NUL are not the paths before it",
         [](GameRootFixture&, Json& g) {
             // The trailing NUL makes the string differ from the plain path, and the check fails
             // on it rather than reading only up to the NUL.
             g["clientRoot"] = std::string("..\\Orvane_Aion\\Client") + '\0';
             g["clientLaunchModes"][0]["exe"] = g["clientLaunchModes"][0]["exe"].get<std::string>() + '\0';
         },
         {false, true, false, true},
         "Aion host: 127.0.0.1:2106",
         "127.0.0.1"},
        {"program is a folder",
         [](GameRootFixture&, Json& g) { g["clientLaunchModes"][0]["exe"] = "..\\Orvane_Aion\\Client"; },
         {true, true, false, true},
         "Aion host: 127.0.0.1:2106",
         "127.0.0.1"},
    };
    for (const auto& c : cases) {
        GameRootFixture fx;
        Json g = fx.sample_game();
        c.edit(fx, g);
        fx.write_game(g);
        RecordingProbe rec;
        auto items = collect_status_checks("dev", rec.probe());
        ASSERT_EQ(items.size(), 6u) << c.what;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(items[i].ok, c.ok[i]) << c.what << " " << items[i].key;
        EXPECT_EQ(items[3].message, c.host_message) << c.what;
        // Ports 2106 and 7777 from the sample game are probed in that order, with the host exactly
        // as the item shows it. When the host is absent or null, the built-in default is probed.
        EXPECT_EQ(rec.calls,
                  (std::vector<std::pair<std::string, std::uint16_t>>{{c.probed_host, 2106}, {c.probed_host, 7777}}))
            << c.what;
    }

    // With an empty clientLaunchModes, both the status item for the launch mode and the
    // client-config check's first item fail, with the same message.
    GameRootFixture fx;
    Json g = fx.sample_game();
    g["clientLaunchModes"] = Json::array();
    fx.write_game(g);
    auto items = collect_status_checks("player");
    EXPECT_FALSE(items[2].ok);
    EXPECT_EQ(items[2].message, "Primary launch mode is not configured");
    auto client = collect_client_config_checks();
    EXPECT_FALSE(client[0].ok);
    EXPECT_EQ(client[0].message, "Primary launch mode is not configured");
}

// Two ways to fail: an empty text leaves the file unwritten, so it is missing, and a byte-order
// mark before "{}" fails parsing at column 1. Either way both checks shrink to one aionConfig item
// and nothing is probed.
TEST(StatusChecks, AnUnloadableGameFileGivesOneItemAndNoProbe) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "Aion config is not readable: No such file or directory"},
        {"\xEF\xBB\xBF{}", "Aion config parse error: expected value at line 1 column 1"},
    };
    for (const auto& [text, message] : cases) {
        GameRootFixture fx;
        if (!text.empty())
            fx.write_game_text(text);
        RecordingProbe rec;
        for (auto items : {collect_status_checks("dev", rec.probe()), collect_client_config_checks()}) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].key, "aionConfig");
            EXPECT_FALSE(items[0].ok);
            EXPECT_EQ(items[0].message, message);
        }
        EXPECT_TRUE(rec.calls.empty());
    }
}

TEST(CheckGameStatus, GatesAndResult) {
    GameRootFixture fx;
    auto player = make_state("player");
    auto aion = check_game_status(*player, "aion35");
    ASSERT_TRUE(aion);
    Json json = to_json_value(*aion);
    EXPECT_EQ(json["game_id"], "aion35");
    EXPECT_EQ(json["mode"], "player");
    // With no game file, the one check is the item for the unloadable game file.
    EXPECT_EQ(json["checks"].size(), 1u);  // no game file here
    // game_id must come first in the JSON's key order.
    EXPECT_EQ(json.begin().key(), "game_id");

    RecordingProbe rec;
    auto dev = make_state("dev");
    // coming-soon-1 is accepted but yields no checks and no probe.
    auto soon = check_game_status(*dev, "coming-soon-1", rec.probe());
    ASSERT_TRUE(soon);
    EXPECT_EQ(to_json_value(*soon).dump(), R"({"game_id":"coming-soon-1","mode":"dev","checks":[]})");

    // Case, a trailing blank, an empty id and coming-soon-2 are all refused by both calls.
    for (const char* id : {"Aion35", "aion35 ", "", "coming-soon-2"}) {
        EXPECT_EQ(check_game_status(*dev, id).error(), "Игра не подключена.") << id;
        EXPECT_EQ(check_game_client_config(id).error(), "Игра не подключена.") << id;
    }
    auto poisoned = make_state("dev");
    testing::poison_settings_lock(*poisoned);
    // The poisoned lock answers before the id "other" is judged.
    EXPECT_EQ(check_game_status(*poisoned, "other").error(), "poisoned lock: another task failed inside");
    EXPECT_TRUE(rec.calls.empty());
}

TEST(CheckGameClientConfig, ProgramThenClientRoot) {
    GameRootFixture fx;
    fx.write_game(fx.sample_game());
    auto items = check_game_client_config("aion35");
    ASSERT_TRUE(items);
    Json json = Json::array();
    for (const auto& i : *items) json.push_back(to_json_value(i));
    const std::string r = fx.root().string();
    EXPECT_EQ(json, Json::parse(R"([
        {"key": "clientLauncher", "ok": true, "message": "Launcher executable: )" +
                                r + R"(/../Orvane_Aion/Client/fake-client.sh"},
        {"key": "clientRoot", "ok": true, "message": "Client root: )" +
                                r + R"(/../Orvane_Aion/Client"}
    ])"));
}

// The player cases show the mode is checked before the id. Even dev with aion35 is refused. The
// file's text is compared afterwards to prove that no case wrote to it.
TEST(FixGameClientConfig, AlwaysRefuses) {
    struct Case {
        std::string mode, game_id, expected;
    };
    const Case cases[] = {
        {"player", "aion35", "fix_game_client_config is available only in Dev mode"},
        {"player", "other", "fix_game_client_config is available only in Dev mode"},
        {"dev", "other", "Игра не подключена."},
        {"dev", "aion35",
         "Автоисправление production client config отключено: используйте bootstrap config и release-пакет клиента."},
    };
    GameRootFixture fx;
    fx.write_game(fx.sample_game());
    std::string before = testing::read_text(fx.games_dir() / "aion35.json");
    for (const auto& c : cases) {
        auto state = make_state(c.mode);
        auto reply = testing::dispatch(*state, "fix_game_client_config", {{"gameId", c.game_id}});
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.expected) << c.mode << " " << c.game_id;
    }
    EXPECT_EQ(testing::read_text(fx.games_dir() / "aion35.json"), before);
    auto poisoned = make_state("dev");
    testing::poison_settings_lock(*poisoned);
    EXPECT_EQ(testing::dispatch(*poisoned, "fix_game_client_config", {{"gameId", "aion35"}}).error(),
              "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace orvane
