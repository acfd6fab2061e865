/*
 * Checks the game-file layer against expected outputs. parse_game_config_text reads a typed view
 * of a game file, in either object or positional-array form, and reports the first fault together
 * with its position. load_aion_game_config adds a read or parse prefix to those faults.
 * resolve_config_path joins configured paths to the launcher root. list_games and get_game_config
 * hand back files as raw JSON without the typed checks. The disk-based tests build a
 * GameRootFixture first, because the calls under test take no root argument and read whatever that
 * fixture set up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/builtin_game_file.h"
#include "core/settings_file.h"
#include "games/game_config.h"
#include "support/game_fixture.h"

namespace orvane {
namespace {

using testing::GameRootFixture;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::write_text;

// A minimal valid game file with `ports` spliced in for the two ports.
std::string game_text(const std::string& ports, const std::string& rest = "") {
    // Puts `ports` after the two roots and `rest` after the empty mode list, so a non-empty `rest`
    // must begin with a comma. For example, game_text(R"("loginPort":1,"gamePort":2)") yields
    // {"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[]}.
    return R"({"clientRoot":"c","serverRoot":"s",)" + ports + R"(,"clientLaunchModes":[])" + rest + "}";
}

TEST(GameConfigReading, ReadsTheTypedViewAndSkipsOtherKeys) {
    // The keys databasePort 99999 and gsAuthPort -5 would fail a u16 check. They pass here because
    // they fall outside the typed view, as do the mode's nested blockReason and the top-level id
    // and title.
    auto config = parse_game_config_text(R"({
        "id": "other", "title": "T", "blocked": false, "blockReason": "x",
        "clientRoot": "..\\Orvane_Aion\\Client", "serverRoot": "srv", "dockerContainer": "db",
        "databasePort": 99999, "loginPort": 2106, "gsAuthPort": -5, "gamePort": 0, "serverHost": "h",
        "clientLaunchModes": [
            {"id": "a", "cwd": "c", "exe": "e", "primary": true, "devOnly": true, "requiresConfirmation": true,
             "blockReason": {"nested": [1, 2]}, "args": ["x y", ""], "env": {"B": "2", "A": "1", "B": "3"}},
            {"id": "b", "cwd": "c2", "exe": "e2", "args": null, "env": null}
        ]
    })");
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->clientRoot, "..\\Orvane_Aion\\Client");
    EXPECT_EQ(config->loginPort, 2106);
    // Zero is inside the u16 range, so a zero port is accepted as a value.
    EXPECT_EQ(config->gamePort, 0);
    EXPECT_EQ(config->serverHost, "h");
    ASSERT_EQ(config->clientLaunchModes.size(), 2u);
    const auto& first = config->clientLaunchModes[0];
    // Each argument is kept whole, including one with an inner space and an empty one.
    EXPECT_EQ(first.args, (std::vector<std::string>{"x y", ""}));
    ASSERT_TRUE(first.env);
    // Ordered by key; a repeated key keeps its last value.
    EXPECT_EQ(*first.env, (std::map<std::string, std::string>{{"A", "1"}, {"B", "3"}}));
    // An explicit null reads as absent, the same as a missing key.
    EXPECT_FALSE(config->clientLaunchModes[1].args);
    EXPECT_FALSE(config->clientLaunchModes[1].env);
}

TEST(GameConfigReading, OptionalFieldsAbsentOrNull) {
    // This runs once with no serverHost key and once with serverHost set to null. Both leave it
    // absent.
    for (const char* host : {"", R"(,"serverHost":null)"}) {
        auto config = parse_game_config_text(game_text(R"("loginPort":1,"gamePort":2)", host));
        ASSERT_TRUE(config) << config.error();
        EXPECT_FALSE(config->serverHost) << host;
        EXPECT_TRUE(config->clientLaunchModes.empty());
    }
}

TEST(GameConfigReading, ArrayForm) {
    // Positional fields follow declaration order: clientRoot, serverRoot, loginPort, gamePort,
    // serverHost, clientLaunchModes. Each mode is read in the order id, cwd, exe, args, env.
    auto config = parse_game_config_text(R"(["c", "s", 1, 2, null, [["m", "cwd", "exe", ["a"], null]]])");
    ASSERT_TRUE(config) << config.error();
    EXPECT_FALSE(config->serverHost);
    ASSERT_EQ(config->clientLaunchModes.size(), 1u);
    EXPECT_EQ(config->clientLaunchModes[0].exe, "exe");
    EXPECT_EQ(config->clientLaunchModes[0].args, std::vector<std::string>{"a"});
}

TEST(GameConfigReading, RefusalsNameTheFault) {
    struct Case {
        std::string text;
        std::string expected;  // exact message, or its start when `prefix_only`
        bool prefix_only;
    };
    // Exact cases pin the position. In the first, `70000` occupies columns 48 to 52 and the error
    // points at 52, its last digit. In the duplicate-key case, the second `"loginPort"` ends at
    // column 26. The BOM case shows a leading byte-order mark is refused, not skipped. Prefix
    // cases check only the start because game_text moves the position around.
    const Case cases[] = {
        {R"({"clientRoot":"a","serverRoot":"b","loginPort":70000,"gamePort":1,"clientLaunchModes":[]})",
         "invalid value: integer `70000`, expected u16 at line 1 column 52", false},
        {game_text(R"("loginPort":-1,"gamePort":1)"), "invalid value: integer `-1`, expected u16", true},
        {game_text(R"("loginPort":65536,"gamePort":1)"), "invalid value: integer `65536`, expected u16", true},
        {game_text(R"("loginPort":2106.5,"gamePort":1)"), "invalid type: floating point `2106.5`, expected u16", true},
        {game_text(R"("loginPort":2e3,"gamePort":1)"), "invalid type: floating point `2000.0`, expected u16", true},
        {game_text(R"("loginPort":"2106","gamePort":1)"), "invalid type: string \"2106\", expected u16", true},
        {R"({"loginPort":1,"loginPort":2})", "duplicate field `loginPort` at line 1 column 26", false},
        {game_text(R"("loginPort":1,"gamePort":2)", R"(,"clientRoot":"again")"), "duplicate field `clientRoot`", true},
        // The first missing field in declaration order is named, even when others are missing too.
        {R"({"clientLaunchModes":[]})", "missing field `clientRoot`", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2})", "missing field `clientLaunchModes`",
         true},
        {"\xEF\xBB\xBF" + game_text(R"("loginPort":1,"gamePort":2)"), "expected value at line 1 column 1", false},
        {game_text(R"("loginPort":1,"gamePort":2)") + " x", "trailing characters", true},
        {R"({"clientRoot":1})", "invalid type: integer `1`, expected a string", true},
        {R"(["c","s",1,2,null])", "invalid length 5, expected struct GameConfig with 6 elements", true},
        {R"("text")", "invalid type: string \"text\", expected struct GameConfig", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":{}})",
         "invalid type: map, expected a sequence", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[{"id":"m","cwd":"c"}]})",
         "missing field `exe`", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[{"id":"m","id":"n"}]})",
         "duplicate field `id`", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[["m","c","e"]]})",
         "invalid length 3, expected struct LaunchModeConfig with 5 elements", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[{"id":"m","cwd":"c","exe":"e","args":"x"}]})",
         "invalid type: string \"x\", expected a sequence", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[{"id":"m","cwd":"c","exe":"e","args":[1]}]})",
         "invalid type: integer `1`, expected a string", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[{"id":"m","cwd":"c","exe":"e","env":{"A":1}}]})",
         "invalid type: integer `1`, expected a string", true},
        {R"({"clientRoot":"c","serverRoot":"s","loginPort":1,"gamePort":2,"clientLaunchModes":[{"id":"m","cwd":"c","exe":"e","env":["A"]}]})",
         "invalid type: sequence, expected a map", true},
    };
    for (const auto& c : cases) {
        // An entry with an empty expectation is passed over rather than asserted.
        if (c.expected.empty())
            continue;
        auto config = parse_game_config_text(c.text);
        ASSERT_FALSE(config) << c.text;
        if (c.prefix_only)
            EXPECT_THAT(config.error(), StartsWith(c.expected)) << c.text;
        else
            EXPECT_EQ(config.error(), c.expected) << c.text;
        // Every refusal carries a position, even where the case checks only a prefix.
        EXPECT_THAT(config.error(), HasSubstr(" at line ")) << c.text;
    }
}

// Duplicate detection covers only keys in the typed view, so a repeated title is allowed.
TEST(GameConfigReading, KeysOutsideTheViewMayRepeat) {
    auto config = parse_game_config_text(game_text(R"("loginPort":1,"gamePort":2)", R"(,"title":"a","title":"b")"));
    EXPECT_TRUE(config) << config.error();
}

// One fixture is rewritten between the steps, so each load sees only the latest file.
TEST(LoadAionGameConfig, WrapsReadAndParseFailures) {
    GameRootFixture fx;
    auto missing = load_aion_game_config();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Aion config is not readable: No such file or directory");

    // A 0xff byte is not valid UTF-8. It therefore fails at reading, with the "not readable"
    // prefix, before any parsing happens.
    fx.write_game_text("{\"clientRoot\": \"\xff\"}");
    auto not_utf8 = load_aion_game_config();
    ASSERT_FALSE(not_utf8);
    EXPECT_THAT(not_utf8.error(), StartsWith("Aion config is not readable: "));

    fx.write_game_text(R"({"loginPort": 0})");
    auto invalid = load_aion_game_config();
    ASSERT_FALSE(invalid);
    // The text is `{"loginPort": 0}`, whose closing brace sits at column 16. A missing field is
    // reported there, once the object has ended.
    EXPECT_EQ(invalid.error(), "Aion config parse error: missing field `clientRoot` at line 1 column 16");

    fx.write_game(fx.sample_game());
    auto ok = load_aion_game_config();
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->clientLaunchModes.front().id, "orvaneLocalLauncher");
}

// Backslashes become slashes and the text is appended to the root as written, with `..` and `.`
// left in place. An empty string yields the root itself. A leading separator makes the path
// absolute, so the root is dropped.
TEST(ResolveConfigPath, JoinsRelativePathsToTheLauncherRoot) {
    GameRootFixture fx;
    const std::string root = fx.root().string();
    const std::pair<std::string, std::string> cases[] = {
        {"..\\Orvane_Aion\\Client", root + "/../Orvane_Aion/Client"},
        {"../Orvane_Aion/Server", root + "/../Orvane_Aion/Server"},
        {"a\\.\\b", root + "/a/./b"},
        {"", root},
        {"/opt/aion/client", "/opt/aion/client"},
        {"\\opt\\aion", "/opt/aion"},
    };
    // Comparison uses string() because separators and dot segments are expected verbatim.
    for (const auto& [text, expected] : cases) EXPECT_EQ(resolve_config_path(text).string(), expected) << text;
}

TEST(ListGames, ReturnsEveryJsonFileRawInListingOrder) {
    GameRootFixture fx;
    // A file the typed reading refuses is still listed, keys in file order.
    write_text(fx.games_dir() / "aion35.json", R"({"id":"aion35","zeta":1,"loginPort":70000,"alpha":2})");
    // This file carries only an id yet is listed, because listing applies no typed checks.
    write_text(fx.games_dir() / "coming-soon-1.json", R"({"id":"coming-soon-1"})");
    // These names are skipped: a wrong extension, an upper- or mixed-case `.json`, an empty stem,
    // and a `.json` that is not the final extension.
    for (const char* skipped : {"notes.txt", "GAME.JSON", ".json", "aion35.json.bak", "x.Json"})
        write_text(fx.games_dir() / skipped, "not json");
    auto games = list_games();
    ASSERT_TRUE(games) << games.error();
    ASSERT_EQ(games->size(), 2u);
    std::vector<std::string> ids;
    for (const auto& g : *games) ids.push_back(g["id"]);
    // The listing order depends on the directory, so ids are sorted before comparing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"aion35", "coming-soon-1"}));
    for (const auto& g : *games) {
        if (g["id"] == "aion35") {
            // dump() reproduces the file byte for byte. That shows key order is kept and the
            // out-of-range loginPort is not checked.
            EXPECT_EQ(g.dump(), R"({"id":"aion35","zeta":1,"loginPort":70000,"alpha":2})");
        }
    }
}

// Each case starts from a fresh fixture holding one good file and adds a single fault. The whole
// call then fails with only that fault's text, with no file name attached.
TEST(ListGames, OneBadEntryFailsTheWholeList) {
    struct Case {
        const char* what;
        std::function<void(const GameRootFixture&)> make;
        std::string expected;
    };
    const Case cases[] = {
        {"folder named like a game file",
         [](const GameRootFixture& fx) { std::filesystem::create_directories(fx.games_dir() / "old.json"); },
         "Is a directory"},
        {"byte-order mark", [](const GameRootFixture& fx) { fx.write_game_text("\xEF\xBB\xBF{}"); },
         "expected value at line 1 column 1"},
        {"not well-formed", [](const GameRootFixture& fx) { fx.write_game_text("{\"a\":}"); },
         "expected value at line 1 column 6"},
        {"no games folder", [](const GameRootFixture& fx) { std::filesystem::remove_all(fx.games_dir()); },
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        GameRootFixture fx;
        write_text(fx.games_dir() / "good.json", "{}");
        // The fault is added after good.json, so a valid file does not rescue the list.
        c.make(fx);
        auto games = list_games();
        ASSERT_FALSE(games) << c.what;
        EXPECT_EQ(games.error(), c.expected) << c.what;
    }
}

// The file name decides the match, not the id inside the file, and the name must be exact
// including lowercase `.json`.
TEST(GetGameConfig, KnowsOnlyTheExactFileNames) {
    GameRootFixture fx;
    write_text(fx.games_dir() / "aion35.json", R"({"id":"elsewhere","b":1,"a":2})");
    write_text(fx.games_dir() / "upper.JSON", "{}");
    write_text(fx.games_dir() / "broken.json", "[1,");

    auto value = get_game_config("aion35");
    ASSERT_TRUE(value) << value.error();
    // The value comes back raw, with its inner id and key order untouched.
    EXPECT_EQ(value->dump(), R"({"id":"elsewhere","b":1,"a":2})");

    // A different case, the extension included, or an empty id all count as unknown. A matching
    // file that fails to parse returns its parse error instead. For `[1,` that error is at column
    // 3, where the text ends.
    const std::pair<std::string, std::string> refusals[] = {
        {"AION35", "Unknown game id: AION35"},
        {"upper", "Unknown game id: upper"},
        {"aion35.json", "Unknown game id: aion35.json"},
        {"", "Unknown game id: "},
        {"broken", "EOF while parsing a value at line 1 column 3"},
    };
    for (const auto& [id, expected] : refusals) {
        auto refused = get_game_config(id);
        ASSERT_FALSE(refused) << id;
        EXPECT_EQ(refused.error(), expected) << id;
    }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(BuiltInGameFile, ReadsByTheTypedView) {
    // The built-in file text must satisfy the same typed reading as files on disk.
    auto config = parse_game_config_text(builtin_aion_game_file_text());
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->clientRoot, "..\\Orvane_Aion\\Client");
    ASSERT_FALSE(config->clientLaunchModes.empty());
    const auto& primary = config->clientLaunchModes.front();
    EXPECT_EQ(primary.id, "orvaneLocalLauncher");
    ASSERT_TRUE(primary.env);
    // The primary mode passes both login-server variables to the client.
    EXPECT_EQ(primary.env->count("ORVANE_LS_IP"), 1u);
    EXPECT_EQ(primary.env->count("ORVANE_LS_PORT"), 1u);
    // The primary mode's folder is the client root itself.
    EXPECT_EQ(resolve_config_path(primary.cwd), resolve_config_path(config->clientRoot));
}

}  // namespace
}  // namespace orvane
