/*
 * Tests the four session commands (status, restore, clear and store) against an in-memory AppState
 * and the hint file on disk, each inside a temporary launcher root. In the table test every case
 * builds a fresh AppState from one hand-edited SessionState and runs one command. It then requires
 * the returned state, a later status call and, for writing commands, the file on disk to equal the
 * same JSON object. Commands that do not write must leave no hint file at all. The other tests
 * check that restore repeats cleanly, that a failed write keeps the change in memory, and that a
 * poisoned lock stops every command.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/launcher_root.h"
#include "core/session_commands.h"
#include "core/session_hint.h"
#include "core/settings_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::LauncherRootFixture;
using testing::read_text;
namespace fs = std::filesystem;

// Equality goes through the JSON form, so all five fields are compared, with an absent optional
// text showing as null.
Json state_json(const SessionState& s) { return to_json_value(s); }
// Parses the file back, so the comparison checks values and not the text layout.
Json file_json() { return Json::parse(read_text(session_hint_file_path())); }

TEST(SessionCommands, EachCommandChangesItsFields) {
    // Every field differs from the defaults, so each case shows which fields its command keeps,
    // resets or overwrites.
    SessionState hand_edited;
    hand_edited.rememberMe = true;
    hand_edited.lastLoginHint = "old@orvane.example";
    hand_edited.secureStorageAvailable = true;
    hand_edited.restored = true;
    hand_edited.warning = "w";

    // The warning that all three store cases expect, whatever hint and remember-me value they
    // pass.
    const std::string store_warning = "Secure OS storage not enabled yet; using non-secret session hint only";
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        Expected<SessionState> (*run)(AppState&);
        Json expected;
        // When true, the hint file's JSON must equal expected. When false, the file must not exist
        // afterwards.
        bool writes;
    };
    const Case cases[] = {
        {"status",
         [](AppState& s) { return session_get_status(s); },
         {{"rememberMe", true},
          {"lastLoginHint", "old@orvane.example"},
          {"secureStorageAvailable", true},
          {"restored", true},
          {"warning", "w"}},
         false},
        {"restore",
         [](AppState& s) { return session_restore(s); },
         {{"rememberMe", true},
          {"lastLoginHint", "old@orvane.example"},
          {"secureStorageAvailable", true},
          {"restored", false},
          {"warning", "Session restore requires persisted auth contract (cookie/token) confirmation"}},
         false},
        {"clear keeps secure storage flag",
         [](AppState& s) { return session_clear(s); },
         {{"rememberMe", false},
          {"lastLoginHint", nullptr},
          {"secureStorageAvailable", true},
          {"restored", false},
          {"warning", nullptr}},
         true},
        {"store without hint",
         [](AppState& s) { return session_store_secure(s, true, std::nullopt); },
         {{"rememberMe", true},
          {"lastLoginHint", nullptr},
          {"secureStorageAvailable", false},
          {"restored", false},
          {"warning", store_warning}},
         true},
        {"store keeps an empty hint",
         [](AppState& s) { return session_store_secure(s, false, std::string()); },
         {{"rememberMe", false},
          {"lastLoginHint", ""},
          {"secureStorageAvailable", false},
          {"restored", false},
          {"warning", store_warning}},
         true},
        {"store keeps blanks and a hint without remember-me",
         [](AppState& s) { return session_store_secure(s, false, std::string(" Игрок ")); },
         {{"rememberMe", false},
          {"lastLoginHint", " Игрок "},
          {"secureStorageAvailable", false},
          {"restored", false},
          {"warning", store_warning}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own root, so a file written by one case cannot show up in the next.
        LauncherRootFixture root;
        // The commands are run with an empty HTTP client pointer.
        AppState state(hand_edited, platform::HttpClientPtr{}, default_launcher_config());
        auto result = c.run(state);
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(state_json(*result), c.expected);
        // A status call after the command proves the result was stored in the shared state and not
        // only returned.
        EXPECT_EQ(state_json(*session_get_status(state)), c.expected);
        if (c.writes) {
            EXPECT_EQ(file_json(), c.expected);
        } else {
            EXPECT_FALSE(fs::exists(session_hint_file_path()));
        }
    }
}

// Restoring from the defaults twice gives the same state both times and never creates the hint
// file.
TEST(SessionCommands, RestoreTwiceIsTheSame) {
    LauncherRootFixture root;
    AppState state(default_session_state(), platform::HttpClientPtr{}, default_launcher_config());
    auto first = session_restore(state);
    auto second = session_restore(state);
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(state_json(*first), state_json(*second));
    EXPECT_FALSE(fs::exists(session_hint_file_path()));
}

TEST(SessionCommands, FailedWriteKeepsTheChangesInMemory) {
    LauncherRootFixture root;
    // Without the config folder, the hint write fails with the system's own message.
    fs::remove_all(root.root() / "config");
    AppState state(default_session_state(), platform::HttpClientPtr{}, default_launcher_config());
    // The store fails, but the status below already holds the new hint and remember-me flag. So
    // memory is updated before the write, and a failed write does not undo it.
    auto stored = session_store_secure(state, true, std::string("player"));
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error(), "No such file or directory");
    auto status = session_get_status(state);
    EXPECT_EQ(status->lastLoginHint, "player");
    EXPECT_TRUE(status->rememberMe);
    // The failed save does not recreate the missing folder.
    EXPECT_FALSE(fs::exists(root.root() / "config"));
}

TEST(SessionCommands, BrokenLockIsReported) {
    LauncherRootFixture root;
    AppState state(default_session_state(), platform::HttpClientPtr{}, default_launcher_config());
    try {
        // Throwing while the guard is held poisons the lock. Catching the int lets the test go on
        // with that poisoned lock.
        auto lock = state.session_state.lock();
        throw 1;
    } catch (int) {}
    const std::string poisoned = "poisoned lock: another task failed inside";
    EXPECT_EQ(session_get_status(state).error(), poisoned);
    EXPECT_EQ(session_restore(state).error(), poisoned);
    EXPECT_EQ(session_clear(state).error(), poisoned);
    EXPECT_EQ(session_store_secure(state, true, std::nullopt).error(), poisoned);
    // No command wrote anything while the lock was poisoned.
    EXPECT_FALSE(fs::exists(session_hint_file_path()));
}

}  // namespace
}  // namespace orvane
