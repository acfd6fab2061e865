// The page-message codec: one JSON reply for every message the page sends, however malformed.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/startup.h"
#include "bridge/dispatcher.h"
#include "bridge/page_message.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// Each call to answer starts the launcher state afresh with start_up and builds a new
// CommandContext, so nothing carries from one message to the next; root_ holds the root directory
// whose logs folder the tests inspect.
class PageMessage : public ::testing::Test {
protected:
    Json answer(const std::string& message) {
        auto state = start_up();
        // A failed start_up throws with its error text, so the test stops with that reason instead
        // of going on without state.
        if (!state)
            throw std::runtime_error(state.error());
        CommandContext context{**state, platform::desktop_open_facility()};
        std::string reply = answer_page_message(context, message);
        // Comparing parsed Json values instead of reply text makes key order and spacing
        // irrelevant to every assertion below.
        return Json::parse(reply);  // every reply is valid JSON text
    }
    orvane::testing::LauncherRootFixture root_;
};

// A command with no value answers {"ok":true,"value":null}, and finding the logged text proves the
// command actually ran; failures carry only ok false and an error text.
TEST_F(PageMessage, ValueAndErrorReplies) {
    Json logged = answer(R"({"command":"write_launcher_log","args":{"message":"from the page"}})");
    EXPECT_EQ(logged, Json::parse(R"({"ok":true,"value":null})"));
    EXPECT_NE(orvane::testing::read_text(root_.root() / "logs" / "launcher.log").find("from the page"),
              std::string::npos);

    EXPECT_EQ(answer(R"({"command":"nope","args":{}})"),
              Json::parse(R"({"ok":false,"error":"command nope not found"})"));
    // Only the error field is checked here; the text names the missing key both in the wrapper and
    // in the command's own message.
    EXPECT_EQ(answer(R"({"command":"write_launcher_log","args":{}})")["error"],
              "invalid args `message` for command `write_launcher_log`: "
              "command write_launcher_log missing required key message");
    // Absent args count as an argument object without keys.
    EXPECT_EQ(answer(R"({"command":"write_launcher_log"})"),
              Json({{"ok", false},
                    {"error",
                     "invalid args `message` for command `write_launcher_log`: "
                     "command write_launcher_log missing required key message"}}));
}

TEST_F(PageMessage, MalformedMessagesAreRefusedWithoutRunningAnything) {
    // Both break the nesting limit, which trips at depth 128 counting the outer object. In
    // deep_args the prefix up to the colon after "n" is 58 characters and already two levels deep,
    // so bracket 126 reaches depth 128 at column 58 + 126 = 184.
    std::string deep(100000, '[');
    std::string deep_args = R"({"command":"write_launcher_log","args":{"message":"x","n":)" + std::string(300, '[') +
                            std::string(300, ']') + "}}";
    // In the trailing case the 18-character object and a space end at column 19, so the t sits at
    // column 20. A byte that is not valid UTF-8 is no parse error: it becomes U+FFFD and the name
    // is simply unknown.
    const std::pair<std::string, std::string> cases[] = {
        {"", "invalid command message: EOF while parsing a value at line 1 column 0"},
        {"{", "invalid command message: EOF while parsing an object at line 1 column 1"},
        {"not json", "invalid command message: expected ident at line 1 column 2"},
        {R"({"command":"nope"} trailing)", "invalid command message: trailing characters at line 1 column 20"},
        {R"(["write_launcher_log"])", "invalid command message: expected an object"},
        {R"({"command":5,"args":{}})", "invalid command message: the command name must be a string"},
        {R"({"args":{}})", "invalid command message: the command name must be a string"},
        {"\"write_launcher_log\"", "invalid command message: expected an object"},
        {deep, "invalid command message: recursion limit exceeded at line 1 column 128"},
        {deep_args, "invalid command message: recursion limit exceeded at line 1 column 184"},
        {"{\"command\":\"nope\xff\",\"args\":{}}", "command nope\uFFFD not found"},
    };
    for (const auto& [message, error] : cases) {
        EXPECT_EQ(answer(message), Json({{"ok", false}, {"error", error}})) << message.substr(0, 60);
    }
    // No log file means none of these messages ran write_launcher_log, not even deep_args, whose
    // command and message key are valid.
    EXPECT_FALSE(std::filesystem::exists(root_.root() / "logs" / "launcher.log"));
}

// The window reads a message when it arrives and may answer it later, after a frame: nothing runs
// before then, and the call says whether its body waits on the outside world.
TEST_F(PageMessage, AReadMessageRunsOnlyWhenAnswered) {
    auto state = start_up();
    ASSERT_TRUE(state) << state.error();
    CommandContext context{**state, platform::desktop_open_facility()};
    const auto log = root_.root() / "logs" / "launcher.log";

    // read_page_message parses and classifies at once, while the log stays absent until answer()
    // is called.
    PageCall logged = read_page_message(context, R"({"command":"write_launcher_log","args":{"message":"later"}})");
    EXPECT_FALSE(logged.waits_on_outside);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(Json::parse(logged.answer()), Json::parse(R"({"ok":true,"value":null})"));
    EXPECT_NE(orvane::testing::read_text(log).find("later"), std::string::npos);

    struct Case {
        const char* message;
        bool waits;
    };
    // waits_on_outside is true only for an existing command whose body waits; a wrong-case name
    // and an unparseable message both give false, and absent args do not change the result.
    const Case cases[] = {
        {R"({"command":"orvane_login","args":{}})", true},
        {R"({"command":"launch_game"})", true},
        {R"({"command":"check_game_status","args":{"gameId":"aion35"}})", true},
        {R"({"command":"get_launcher_mode","args":{}})", false},
        {R"({"command":"orvane_redact_json","args":{"value":1}})", false},
        {R"({"command":"Orvane_login","args":{}})", false},  // no such command
        {R"({"command":"orvane_login","args":{})", false},   // no call at all
    };
    for (const auto& c : cases) EXPECT_EQ(read_page_message(context, c.message).waits_on_outside, c.waits) << c.message;
}

// These replies need no state or context, so this plain test runs without the fixture; they share
// the ok/error shape of every other failure.
TEST(PageMessageReplies, RefusalsAreErrorReplies) {
    EXPECT_EQ(Json::parse(refused_caller_reply()),
              Json({{"ok", false}, {"error", "command refused: the caller is not the launcher page"}}));
    EXPECT_EQ(Json::parse(non_text_message_reply()),
              Json({{"ok", false}, {"error", "invalid command message: expected a JSON text"}}));
}

}  // namespace
}  // namespace orvane
