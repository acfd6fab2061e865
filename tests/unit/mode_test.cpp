/*
 * Tests set_launcher_mode and get_launcher_mode on an AppState built from a LauncherConfig. Dev
 * mode is refused unless the environment is exactly "development", and the requested name must be
 * exactly "player" or "dev". An accepted request rewrites the config file, a failed write still
 * keeps the new mode in memory, and a poisoned lock is reported by both calls.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/launcher_root.h"
#include "core/mode.h"
#include "core/settings_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::LauncherRootFixture;
using testing::read_text;
namespace fs = std::filesystem;

TEST(LauncherMode, SwitchingFollowsTheEnvironment) {
    struct Case {
        const char* environment;
        const char* mode_before;
        const char* requested;
        const char* error;  // nullptr: accepted
    };
    // Comparisons are exact. "Development" gets the same refusal as production. In production,
    // leaving dev or asking for player again is allowed, and "Dev", " dev" and "" fail the name
    // check.
    const Case cases[] = {
        {"production", "player", "dev", "Переключение в Dev Mode запрещено в production окружении"},
        {"Development", "player", "dev", "Переключение в Dev Mode запрещено в production окружении"},
        {"development", "player", "dev", nullptr},
        {"production", "dev", "player", nullptr},
        {"production", "player", "player", nullptr},
        {"development", "player", "Dev", "mode must be player or dev"},
        {"development", "player", " dev", "mode must be player or dev"},
        {"development", "player", "", "mode must be player or dev"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + c.mode_before + " -> '" + c.requested + "'");
        // A fresh root per case lets the missing-file check see only this case's writes.
        LauncherRootFixture root;
        LauncherConfig config = default_launcher_config();
        config.environment = c.environment;
        config.mode = c.mode_before;
        AppState state(SessionState{}, platform::HttpClientPtr{}, config);
        auto result = set_launcher_mode(state, c.requested);
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
            EXPECT_EQ(*get_launcher_mode(state), c.mode_before);
            // A refused request writes no config file.
            EXPECT_FALSE(fs::exists(launcher_config_file_path()));
        } else {
            ASSERT_TRUE(result.has_value()) << result.error();
            EXPECT_EQ(*result, c.requested);
            EXPECT_EQ(*get_launcher_mode(state), c.requested);
            config.mode = c.requested;
            // Written even when the mode did not change; nothing else changes.
            EXPECT_EQ(read_text(launcher_config_file_path()), *encode_launcher_config(config));
        }
    }
}

TEST(LauncherMode, FailedWriteKeepsTheNewModeInMemory) {
    LauncherRootFixture root;
    // A non-empty folder at the config file's path makes the write fail.
    fs::create_directories(launcher_config_file_path() / "blocker");
    LauncherConfig config = default_launcher_config();
    config.mode = "dev";
    AppState state(SessionState{}, platform::HttpClientPtr{}, config);
    auto result = set_launcher_mode(state, "player");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().rfind("config write error: ", 0), 0u) << result.error();
    // The mode in memory is already "player" although the write failed, and the error starts with
    // "config write error: ".
    EXPECT_EQ(*get_launcher_mode(state), "player");
}

TEST(LauncherMode, BrokenLockIsReported) {
    LauncherRootFixture root;
    AppState state(SessionState{}, platform::HttpClientPtr{}, default_launcher_config());
    // The exception leaves the scope while the lock is held, and get_launcher_mode and
    // set_launcher_mode then both report the lock as poisoned.
    try {
        auto lock = state.launcher_config.lock();
        throw 1;
    } catch (int) {}
    const std::string poisoned = "poisoned lock: another task failed inside";
    EXPECT_EQ(get_launcher_mode(state).error(), poisoned);
    EXPECT_EQ(set_launcher_mode(state, "player").error(), poisoned);
}

}  // namespace
}  // namespace orvane
