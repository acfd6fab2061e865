/*
 * Tests the session hint's text forms and the hint file. Encoding is checked against exact
 * pretty-printed text and the compact JSON object form. The reader is checked for which texts it
 * accepts and the exact messages it gives for the ones it rejects. Encoding and reading are
 * checked together, since the encoded text of a full state must read back as that state. The file
 * tests show that load falls back to the defaults without rewriting an unusable file. They also
 * show that save reports the bare system error text and does not create missing folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/session_hint.h"
#include "support/process_runner.h"
#include "support/standalone_root.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Path;
using testing::read_text;
using testing::write_text;

// Sets every field. The hint holds a quote, a backslash and a tab, which the encoder must escape,
// and non-ASCII letters, which it writes unescaped.
SessionState full_state() {
    SessionState s;
    s.rememberMe = true;
    s.lastLoginHint = "игрок \"one\"\\\t";
    s.secureStorageAvailable = true;
    s.restored = false;
    s.warning = "Secure OS storage not enabled yet; using non-secret session hint only";
    return s;
}

TEST(SessionHintText, ExactFileText) {
    auto defaults = encode_session_hint(default_session_state());
    ASSERT_TRUE(defaults) << defaults.error();
    // Two-space indent, one field per line in fixed order, no trailing newline. An absent hint is
    // written as null, and the defaults carry a fixed warning.
    EXPECT_EQ(*defaults,
              "{\n"
              "  \"rememberMe\": false,\n"
              "  \"lastLoginHint\": null,\n"
              "  \"secureStorageAvailable\": false,\n"
              "  \"restored\": false,\n"
              "  \"warning\": \"Secure session persistence requires backend contract confirmation\"\n"
              "}");
    auto full = encode_session_hint(full_state());
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(*full,
              "{\n"
              "  \"rememberMe\": true,\n"
              "  \"lastLoginHint\": \"игрок \\\"one\\\"\\\\\\t\",\n"
              "  \"secureStorageAvailable\": true,\n"
              "  \"restored\": false,\n"
              "  \"warning\": \"Secure OS storage not enabled yet; using non-secret session hint only\"\n"
              "}");
    SessionState empty_hint;
    // An empty hint is still present, so it is written as "" and not as null.
    empty_hint.lastLoginHint = "";
    EXPECT_NE(encode_session_hint(empty_hint)->find("\"lastLoginHint\": \"\","), std::string::npos);
}

TEST(SessionHintText, ObjectFormUsesNullForAbsentTexts) {
    EXPECT_EQ(to_json_value(default_session_state()).dump(),
              R"({"rememberMe":false,"lastLoginHint":null,"secureStorageAvailable":false,"restored":false,)"
              R"("warning":"Secure session persistence requires backend contract confirmation"})");
    // A default-constructed SessionState has no warning, unlike default_session_state(), so its
    // warning is written as null.
    SessionState cleared;
    cleared.secureStorageAvailable = true;
    EXPECT_EQ(
        to_json_value(cleared).dump(),
        R"({"rememberMe":false,"lastLoginHint":null,"secureStorageAvailable":true,"restored":false,"warning":null})");
}

TEST(SessionHintRead, AcceptedForms) {
    struct Case {
        std::string text;
        Json expected;
    };
    // Builds the expected JSON object in the same key order that to_json_value uses.
    auto state = [](bool remember, Json hint, bool secure, bool restored, Json warning) {
        return Json{{"rememberMe", remember},
                    {"lastLoginHint", hint},
                    {"secureStorageAvailable", secure},
                    {"restored", restored},
                    {"warning", warning}};
    };
    const std::vector<Case> cases = {
        {R"({"restored":true,"secureStorageAvailable":false,"rememberMe":true})",
         state(true, nullptr, false, true, nullptr)},
        {" \n{\"rememberMe\":false,\"lastLoginHint\":null,\"secureStorageAvailable\":true,\"restored\":false,"
         "\"warning\":null,\"extra\":{\"k\":[1]}}\r\n",
         state(false, nullptr, true, false, nullptr)},
        {R"({"rememberMe":false,"lastLoginHint":"","secureStorageAvailable":false,"restored":false,"warning":"w"})",
         state(false, "", false, false, "w")},
        {R"([true,"a\u00e9",false,true,null])", state(true, "aé", false, true, nullptr)},
        {*encode_session_hint(full_state()), to_json_value(full_state())},
    };
    for (const auto& c : cases) {
        auto read = session_state_from_text(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(to_json_value(*read), c.expected) << c.text;
    }
}

TEST(SessionHintRead, RejectedForms) {
    // Each message names the field or type and gives a line and column. A missing field is
    // reported at the closing brace: the first text is 49 characters long, so the column is 49.
    // Arrays must hold exactly five values, so four and six are both refused, and an empty text
    // reports column 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"secureStorageAvailable":false,"restored":false})", "missing field `rememberMe` at line 1 column 49"},
        {R"({"rememberMe":"true","secureStorageAvailable":false,"restored":false})",
         "invalid type: string \"true\", expected a boolean at line 1 column 20"},
        {R"({"rememberMe":true,"rememberMe":true,"secureStorageAvailable":false,"restored":false})",
         "duplicate field `rememberMe` at line 1 column 31"},
        {R"({"rememberMe":true,"lastLoginHint":5,"secureStorageAvailable":false,"restored":false})",
         "invalid type: integer `5`, expected a string at line 1 column 36"},
        {R"({"rememberMe":true,"secureStorageAvailable":false,"restored":false} {})",
         "trailing characters at line 1 column 69"},
        {R"([true,null,false,false])",
         "invalid length 4, expected struct SessionState with 5 elements at line 1 column 23"},
        {R"([true,null,false,false,null,1])",
         "invalid length 6, expected struct SessionState with 5 elements at line 1 column 30"},
        {"5", "invalid type: integer `5`, expected struct SessionState at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [text, error] : cases) {
        auto read = session_state_from_text(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), error) << text;
    }
}

class SessionHintFile : public ::testing::Test {
protected:
    // The hint lives at config/session.hint.json under the fixture's root.
    Path hint() const { return root.root() / "config" / "session.hint.json"; }
    testing::LauncherRootFixture root;
};

TEST_F(SessionHintFile, UnusableFilesGiveTheDefaultAndStayUntouched) {
    // With no hint file at all, load gives the defaults.
    EXPECT_EQ(to_json_value(load_session_hint()), to_json_value(default_session_state()));
    // Unusable contents: empty text, bytes that are not UTF-8, a missing required field, a wrong
    // type and trailing characters.
    const std::vector<std::string> contents = {
        "",
        "\xff\xfe",
        R"({"secureStorageAvailable":false,"restored":false})",
        R"({"rememberMe":"yes","secureStorageAvailable":false,"restored":false})",
        R"({"rememberMe":true,"secureStorageAvailable":false,"restored":false}x)",
    };
    for (const auto& content : contents) {
        write_text(hint(), content);
        EXPECT_EQ(to_json_value(load_session_hint()), to_json_value(default_session_state())) << content;
        // Load never rewrites a file it could not use.
        EXPECT_EQ(read_text(hint()), content);
    }
    fs::remove(hint());
    // A folder in the file's place also gives the defaults and not a failure.
    fs::create_directories(hint());
    EXPECT_EQ(to_json_value(load_session_hint()), to_json_value(default_session_state()));
}

TEST_F(SessionHintFile, LoadsAsStoredAndSaveRoundTrips) {
    // This file has no warning key, and restored is true.
    write_text(hint(), R"({"rememberMe":true,"lastLoginHint":"me","secureStorageAvailable":true,"restored":true})");
    auto loaded = load_session_hint();
    // Load keeps restored as stored and leaves the absent warning absent.
    EXPECT_TRUE(loaded.restored);
    EXPECT_FALSE(loaded.warning);
    EXPECT_EQ(loaded.lastLoginHint, std::optional<std::string>("me"));

    ASSERT_TRUE(save_session_hint(full_state()));
    // Save writes exactly the encoder's text, and loading that text gives back the same state.
    EXPECT_EQ(read_text(hint()), *encode_session_hint(full_state()));
    EXPECT_EQ(to_json_value(load_session_hint()), to_json_value(full_state()));
}

TEST_F(SessionHintFile, SaveFailuresAreTheSystemsMessage) {
    write_text(hint(), "{}");
    // The file is read-only, and the save runs in an unprivileged child process. A privileged
    // process could write the file despite mode 0444.
    chmod(hint().c_str(), 0444);
    testing::give_to_unprivileged_user(root.outer());
    std::string outcome = testing::run_unprivileged([] {
        auto saved = save_session_hint(default_session_state());
        return saved ? std::string("saved") : saved.error();
    });
    // The error is only the system message, with no prefix, and the file keeps its old content.
    EXPECT_EQ(outcome, "Permission denied");
    EXPECT_EQ(read_text(hint()), "{}");
}

TEST(SessionHintSave, MissingConfigFolderIsNotCreated) {
    testing::StandaloneRootFixture standalone;
    // The test needs a root outside any project tree, and it is skipped when one cannot be set up.
    if (!standalone.usable())
        GTEST_SKIP() << "inside a project tree";
    auto missing = save_session_hint(full_state());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    // The failed save leaves the standalone root uncreated.
    EXPECT_FALSE(fs::exists(standalone.root()));
}

}  // namespace
}  // namespace orvane
