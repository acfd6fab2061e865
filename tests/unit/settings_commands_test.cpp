/*
 * Tests the settings commands: get, update with a partial JSON value, and reset. Each runs on an
 * AppState whose LauncherConfig was saved to disk first, in a temporary root holding two game
 * files. Update is a gate: its partial values are checked against the production locks, value
 * types, allowed values, URL and path rules, and the game ids listed from config/games. Any
 * refusal leaves memory, the settings file and the log unchanged. An accepted update writes the
 * canonical file, keeps the new record and logs a line. Reset, failed writes, the source of game
 * ids and a poisoned lock are covered too.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/launcher_root.h"
#include "core/settings_commands.h"
#include "core/settings_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::LauncherRootFixture;
using testing::read_text;
using testing::write_text;
namespace fs = std::filesystem;

// Starts from the defaults with a development environment and a plain-http local URL, so cases
// that begin here are not under the production lock.
LauncherConfig development_config() {
    LauncherConfig config = default_launcher_config();
    config.environment = "development";
    config.apiBaseUrl = "http://127.0.0.1:8080";
    return config;
}

class SettingsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // These two files make aion35 and coming-soon-1 the game ids that activeGameId may name.
        write_text(root.root() / "config" / "games" / "aion35.json", "{}");
        write_text(root.root() / "config" / "games" / "coming-soon-1.json", "{}");
    }

    std::unique_ptr<AppState> make_state(const LauncherConfig& config) {
        // The file on disk equals memory at the start, as after start-up.
        EXPECT_TRUE(save_launcher_config_file(config).has_value());
        // No session state and no HTTP client are needed by the settings commands under test.
        return std::make_unique<AppState>(SessionState{}, platform::HttpClientPtr{}, config);
    }
    std::string settings_file() { return read_text(launcher_config_file_path()); }
    std::string log_text() {
        auto path = root.root() / "logs" / "launcher.log";
        // A missing log counts as empty, so a "nothing logged" check holds even when no log file
        // was ever created.
        return fs::exists(path) ? read_text(path) : "";
    }

    LauncherRootFixture root;
};

// The ids in the order this file system lists them.
std::string listed_ids() {
    // Joins the ids with ", " in directory listing order, cutting the five characters of ".json".
    // The expected error text then matches the command's list without assuming an order.
    std::string ids;
    auto names = platform::list_dir(games_config_dir_path());
    for (const auto& name : *names) {
        if (!ids.empty())
            ids += ", ";
        ids += name.substr(0, name.size() - 5);
    }
    return ids;
}

// Compares the eight fields through their JSON form.
bool operator==(const LauncherConfig& a, const LauncherConfig& b) { return to_json_value(a) == to_json_value(b); }

TEST_F(SettingsCommands, RefusalsChangeNeitherMemoryNorFile) {
    struct Case {
        const char* name;
        bool production;
        Json partial;
        std::string error;
    };
    // Production cases start from the defaults. There, mode, environment, apiBaseUrl,
    // productionApiBaseUrl, projectRoot and logsDir are locked against any different value, even
    // one that differs only by a trailing slash. A number gets past the lock but then fails as a
    // wrong type. With two locked keys, the error names environment. Development cases check value
    // rules. Mode and environment are case-sensitive. Switching to production makes the existing
    // http URL fail. Credentials are refused even when only a password is given. Production hosts
    // must match exactly, with no trailing dot, look-alike letter or extra suffix. Blank paths,
    // including Unicode blanks, are refused.
    const Case cases[] = {
        {"mode locked", true, {{"mode", "dev"}}, "mode cannot be changed from production launcher settings"},
        {"trailing slash is a change",
         true,
         {{"apiBaseUrl", "https://orvane.example/"}},
         "apiBaseUrl cannot be changed from production launcher settings"},
        {"first locked key wins",
         true,
         {{"logsDir", "x"}, {"environment", "development"}},
         "environment cannot be changed from production launcher settings"},
        {"productionApiBaseUrl locked",
         true,
         {{"productionApiBaseUrl", "https://www.orvane.example"}},
         "productionApiBaseUrl cannot be changed from production launcher settings"},
        {"projectRoot locked",
         true,
         {{"projectRoot", "d:\\ORVANE "}},
         "projectRoot cannot be changed from production launcher settings"},
        {"logsDir locked",
         true,
         {{"logsDir", "d:\\ORVANE\\logs"}},
         "logsDir cannot be changed from production launcher settings"},
        {"number passes the lock, not the reader",
         true,
         {{"mode", 5}},
         "settings validation error: invalid type: integer `5`, expected a string"},
        {"null value", true, {{"theme", nullptr}}, "settings validation error: invalid type: null, expected a string"},
        {"game id is case-sensitive",
         true,
         {{"activeGameId", "AION35"}},
         "activeGameId must exist in config/games (available: " + listed_ids() + ")"},
        {"mode value", false, {{"mode", "Dev"}}, "mode must be player or dev"},
        {"environment value", false, {{"environment", "Production"}}, "environment must be development or production"},
        {"strictness follows the new environment",
         false,
         {{"environment", "production"}},
         "apiBaseUrl must use https in production"},
        {"not a URL",
         false,
         {{"apiBaseUrl", "orvane.example"}},
         "apiBaseUrl is not a valid URL: relative URL without a base"},
        {"bad port",
         false,
         {{"productionApiBaseUrl", "https://orvane.example:70000"}},
         "productionApiBaseUrl is not a valid URL: invalid port number"},
        {"credentials in development",
         false,
         {{"apiBaseUrl", "http://user@127.0.0.1:8080"}},
         "apiBaseUrl must not contain credentials"},
        {"password only",
         false,
         {{"apiBaseUrl", "http://:pw@127.0.0.1:8080"}},
         "apiBaseUrl must not contain credentials"},
        {"trailing-dot host",
         false,
         {{"environment", "production"}, {"apiBaseUrl", "https://orvane.example."}},
         "apiBaseUrl host is not allowed in production"},
        {"look-alike host",
         false,
         {{"environment", "production"},
          {"apiBaseUrl", "https://orvane.example"},
          {"productionApiBaseUrl", "https://оrvane.example"}},
         "productionApiBaseUrl host is not allowed in production"},
        {"suffix host",
         false,
         {{"environment", "production"}, {"apiBaseUrl", "https://orvane.example.evil.test"}},
         "apiBaseUrl host is not allowed in production"},
        {"blank projectRoot", false, {{"projectRoot", "   "}}, "projectRoot/logsDir cannot be empty"},
        {"ideographic blank logsDir", false, {{"logsDir", "\u3000\t"}}, "projectRoot/logsDir cannot be empty"},
        {"empty logsDir", false, {{"logsDir", ""}}, "projectRoot/logsDir cannot be empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh state whose file matches memory, so both can be compared
        // after the refusal.
        LauncherConfig before = c.production ? default_launcher_config() : development_config();
        auto state = make_state(before);
        std::string file_before = settings_file();
        auto result = update_launcher_settings(*state, c.partial);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        // The refused update left the record in memory unchanged.
        EXPECT_TRUE(*get_launcher_settings(*state) == before);
        // The refused update left the file byte for byte as it was.
        EXPECT_EQ(settings_file(), file_before);
    }
    // No refusal wrote a log line.
    EXPECT_EQ(log_text(), "");
}

TEST_F(SettingsCommands, AcceptedUpdatesAreWrittenThenKept) {
    struct Case {
        const char* name;
        bool production;
        Json partial;
        LauncherConfig (*expected)();
    };
    // An empty object, a non-object value, null, or only unknown keys all succeed and leave the
    // record as it was. A locked key given its current value is not a change, and theme may change
    // even in production. Sending the whole record back with another existing game id is accepted.
    // In development any scheme, host and path is allowed, and blanks around a path are kept.
    // Allowed production hosts match case-insensitively with a port and path, and dev mode is
    // accepted together with the switch to production.
    const Case cases[] = {
        {"empty object", true, Json::object(), [] { return default_launcher_config(); }},
        {"not an object", true, Json::array({1, 2}), [] { return default_launcher_config(); }},
        {"null", true, nullptr, [] { return default_launcher_config(); }},
        {"unknown key dropped", true, {{"devToolsEnabled", true}}, [] { return default_launcher_config(); }},
        {"unchanged locked value",
         true,
         {{"mode", "player"}, {"apiBaseUrl", "https://orvane.example"}},
         [] { return default_launcher_config(); }},
        {"theme in production",
         true,
         {{"theme", "light"}},
         [] {
             auto c = default_launcher_config();
             c.theme = "light";
             return c;
         }},
        {"whole record back with another game", true,
         [] {
             // Builds the whole record as JSON from the defaults, changing only activeGameId to
             // the other listed game.
             Json whole = to_json_value(default_launcher_config());
             whole["activeGameId"] = "coming-soon-1";
             return whole;
         }(),
         [] {
             auto c = default_launcher_config();
             c.activeGameId = "coming-soon-1";
             return c;
         }},
        {"any scheme and host in development",
         false,
         {{"apiBaseUrl", "ftp://files.test:2121/x/"}},
         [] {
             auto c = development_config();
             c.apiBaseUrl = "ftp://files.test:2121/x/";
             return c;
         }},
        {"blanks are kept",
         false,
         {{"projectRoot", "  /srv/orvane  "}},
         [] {
             auto c = development_config();
             c.projectRoot = "  /srv/orvane  ";
             return c;
         }},
        {"production with allowed hosts",
         false,
         {{"environment", "production"},
          {"apiBaseUrl", "https://WWW.Orvane.Example:8443/api"},
          {"productionApiBaseUrl", "https://dev.orvane.example"},
          {"mode", "dev"}},
         [] {
             auto c = development_config();
             c.environment = "production";
             c.apiBaseUrl = "https://WWW.Orvane.Example:8443/api";
             c.productionApiBaseUrl = "https://dev.orvane.example";
             c.mode = "dev";
             return c;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = make_state(c.production ? default_launcher_config() : development_config());
        auto result = update_launcher_settings(*state, c.partial);
        ASSERT_TRUE(result.has_value()) << result.error();
        LauncherConfig expected = c.expected();
        EXPECT_TRUE(*result == expected);
        EXPECT_TRUE(*get_launcher_settings(*state) == expected);
        // The file holds the canonical encoding of the new record and not the partial text.
        EXPECT_EQ(settings_file(), *encode_launcher_config(expected));
    }
    // Accepted updates log an INFO line, which must appear at least once in the shared log.
    EXPECT_NE(log_text().find("[INFO] [launcher] Launcher settings updated\n"), std::string::npos);
}

TEST_F(SettingsCommands, GameIdsComeFromJsonFileNames) {
    // Swaps the valid game files for names that test the id rule: only a name ending in lower-case
    // ".json" counts, and a bare ".json" gives no id. That leaves x.y as the only id.
    fs::remove(root.root() / "config" / "games" / "aion35.json");
    fs::remove(root.root() / "config" / "games" / "coming-soon-1.json");
    write_text(root.root() / "config" / "games" / "AION35.JSON", "{}");
    write_text(root.root() / "config" / "games" / "notes.txt", "");
    write_text(root.root() / "config" / "games" / "x.y.json", "{}");
    write_text(root.root() / "config" / "games" / ".json", "{}");
    auto state = make_state(development_config());
    // Even an empty update is checked against the loaded record. Its activeGameId aion35 is no
    // longer listed, so the update is refused.
    auto refused = update_launcher_settings(*state, Json::object());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "activeGameId must exist in config/games (available: x.y)");
    // A loaded value that breaks a rule blocks every update until the same update corrects it.
    auto corrected = update_launcher_settings(*state, {{"activeGameId", "x.y"}});
    ASSERT_TRUE(corrected.has_value()) << corrected.error();
    EXPECT_EQ(corrected->activeGameId, "x.y");

    // Without the games folder, the listing's system error is returned unchanged.
    fs::remove_all(root.root() / "config" / "games");
    auto unlisted = update_launcher_settings(*state, Json::object());
    ASSERT_FALSE(unlisted.has_value());
    EXPECT_EQ(unlisted.error(), "No such file or directory");
}

TEST_F(SettingsCommands, FailedWriteKeepsMemoryAndOldFile) {
    auto state = make_state(development_config());
    // A folder in the settings file's place makes the replace fail.
    fs::remove(launcher_config_file_path());
    fs::create_directories(launcher_config_file_path() / "blocker");
    auto update = update_launcher_settings(*state, {{"theme", "light"}});
    ASSERT_FALSE(update.has_value());
    // rfind with position 0 checks that the error starts with this prefix.
    EXPECT_EQ(update.error().rfind("config write error: ", 0), 0u) << update.error();
    auto reset = reset_launcher_settings(*state);
    ASSERT_FALSE(reset.has_value());
    EXPECT_EQ(reset.error().rfind("config write error: ", 0), 0u) << reset.error();
    // Unlike the session store command, update and reset leave memory unchanged when the write
    // fails.
    EXPECT_TRUE(*get_launcher_settings(*state) == development_config());
    EXPECT_TRUE(fs::is_directory(launcher_config_file_path() / "blocker"));
    // Neither failed command logged anything.
    EXPECT_EQ(log_text(), "");
}

TEST_F(SettingsCommands, ResetBringsBackTheDefaults) {
    LauncherConfig dev = development_config();
    dev.mode = "dev";
    auto state = make_state(dev);
    // Reset overwrites every field, including the dev mode set above.
    auto reset = reset_launcher_settings(*state);
    ASSERT_TRUE(reset.has_value()) << reset.error();
    EXPECT_TRUE(*reset == default_launcher_config());
    EXPECT_TRUE(*get_launcher_settings(*state) == default_launcher_config());
    EXPECT_EQ(settings_file(), *encode_launcher_config(default_launcher_config()));
    EXPECT_NE(log_text().find("[INFO] [launcher] Launcher settings reset to defaults\n"), std::string::npos);
    // And with it the production lock.
    auto locked = update_launcher_settings(*state, {{"mode", "dev"}});
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error(), "mode cannot be changed from production launcher settings");
}

TEST_F(SettingsCommands, BrokenLockIsReported) {
    auto state = make_state(development_config());
    try {
        // The guard is destroyed while the exception passes, which poisons the lock before the
        // catch.
        auto lock = state->launcher_config.lock();
        throw 1;
    } catch (int) {}
    // All three commands report the same text when the lock is poisoned.
    const std::string poisoned = "poisoned lock: another task failed inside";
    EXPECT_EQ(get_launcher_settings(*state).error(), poisoned);
    EXPECT_EQ(update_launcher_settings(*state, Json::object()).error(), poisoned);
    EXPECT_EQ(reset_launcher_settings(*state).error(), poisoned);
}

}  // namespace
}  // namespace orvane
