// The window shell's decisions that need no window: origin, policy, links, files, icon, messages.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bridge/dispatcher.h"
#include "app/startup.h"
#include "bridge/page_message.h"
#include "platform/page_policy.h"
#include "platform/page_process.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

TEST(NewWindowLink, FollowsThePattern) {
    struct Case {
        const char* uri;
        bool allowed;
    };
    const Case cases[] = {
        {"https://orvane.example/register", true},
        {"http://orvane.example", true},
        {"https://ab", true},
        {"https://a", false},  // ".+" needs one character after the first word character
        {"https://", false},
        {"https:///path", false},
        {"https://-x.example", false},
        {"https://_x", true},
        {"HTTPS://orvane.example", false},  // the pattern is case-sensitive
        {" https://orvane.example", false},  // anchored at the start
        {"https://a\nb", false},
        {"mailto:support@orvane.example", true},
        {"mailto:", false},
        {"mailto:@x", false},
        {"tel:88005553535", true},
        {"tel:+7800", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://orvane.example/file", false},
        {"data:text/html,hi", false},
        {"orvane://launcher/index.html", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(new_window_link_allowed(c.uri), c.allowed) << c.uri;
}

TEST(PageOrigin, OnlyTheLaunchersOwnSchemeAndHost) {
    struct Case {
        const char* uri;
        bool own;
    };
    const Case cases[] = {
        {"orvane://launcher/index.html", true},
        {"orvane://launcher/", true},
        {"orvane://launcher", true},
        {"ORVANE://Launcher/assets/x.js", true},
        {"orvane://launcher?x=1", true},
        {"orvane://launcher.evil.example/index.html", false},
        {"orvane://launcherx/", false},
        {"orvane://launcher:8080/", false},
        {"orvane://user@launcher/", false},
        {"orvane:///index.html", false},
        {"orvane:launcher/index.html", false},
        {"https://launcher/index.html", false},
        {"https://orvane.example/", false},
        {"about:blank", false},
        {"file:///index.html", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_page_origin_uri(c.uri), c.own) << c.uri;
}

TEST(PagePolicy, TheFourDirectivesInOrder) {
    EXPECT_EQ(content_security_policy(),
              "default-src 'self'; img-src 'self' asset: https://asset.localhost; "
              "style-src 'self' 'unsafe-inline'; script-src 'self'");
}

TEST(PageFiles, ContentTypesByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-CSgtt3Sg.js", "text/javascript; charset=utf-8"},
        {"/assets/index-BWXiYYiF.css", "text/css; charset=utf-8"},
        {"/brand/orvane-icon-dark.svg", "image/svg+xml"},
        {"/icons/LOGS.SVG", "image/svg+xml"},
        {"/brand/mark.png", "image/png"},
        {"/favicon.ico", "image/x-icon"},
        {"/manifest.json", "application/json"},
        {"/fonts/a.woff2", "font/woff2"},
        {"/README", "application/octet-stream"},
        {"/.js", "application/octet-stream"},
        {"/assets.js/file", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type_for_path(c.path), c.type) << c.path;
}

TEST(PageFiles, LookupByExactPath) {
    static const unsigned char html[] = "<html>";
    static const unsigned char js[] = "x";
    const EmbeddedFile files[] = {{"/index.html", html, 6}, {"/assets/index-1.js", js, 1}};
    struct Case {
        const char* request;
        const unsigned char* found;
    };
    const Case cases[] = {
        {"/", html},
        {"", html},
        {"/index.html", html},
        {"/assets/index-1.js", js},
        {"/assets/index-1.js/", nullptr},
        {"/Index.html", nullptr},
        {"index.html", nullptr},
        {"/../index.html", nullptr},
        {"/missing.css", nullptr},
    };
    for (const auto& c : cases) {
        const EmbeddedFile* file = find_page_file(files, c.request);
        EXPECT_EQ(file ? file->data : nullptr, c.found) << c.request;
    }
}

TEST(WindowIcon, ThirtyTwoSquareRgbaWithTransparentCorners) {
    auto pixels = window_icon_rgba();
    ASSERT_EQ(pixels.size(), std::size_t(kWindowIconSize) * kWindowIconSize * 4);
    auto alpha = [&](int x, int y) { return pixels[(std::size_t(y) * kWindowIconSize + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(16, 1), 255);
    bool cyan = false, violet = false;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 3] == 255 && pixels[i] < 40 && pixels[i + 1] > 170 && pixels[i + 2] > 230) cyan = true;
        if (pixels[i + 3] == 255 && pixels[i] > 90 && pixels[i + 1] < 110 && pixels[i + 2] > 230) violet = true;
    }
    EXPECT_TRUE(cyan);
    EXPECT_TRUE(violet);
}

TEST(PageProcessEnd, ReloadsUntilTheThirdEndingWithinAMinute) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::vector<milliseconds> ends;  // since the first one
        std::vector<AfterPageProcessEnd> next;
    };
    constexpr auto R = AfterPageProcessEnd::reload;
    constexpr auto G = AfterPageProcessEnd::give_up;
    const Case cases[] = {
        {"one ending", {milliseconds(0)}, {R}},
        {"three quick ones", {milliseconds(0), milliseconds(1), milliseconds(2)}, {R, R, G}},
        {"the third just inside the minute", {milliseconds(0), milliseconds(30'000), milliseconds(59'999)}, {R, R, G}},
        {"the first a minute before the third", {milliseconds(0), milliseconds(30'000), milliseconds(60'000)}, {R, R, R}},
        {"spread out", {milliseconds(0), milliseconds(40'000), milliseconds(80'000), milliseconds(120'000)}, {R, R, R, R}},
        {"a quiet minute after giving up",
         {milliseconds(0), milliseconds(1), milliseconds(2), milliseconds(3), milliseconds(70'000)},
         {R, R, G, G, R}},
        {"the count starts again after a quiet minute",
         {milliseconds(0), milliseconds(1), milliseconds(61'000), milliseconds(61'001), milliseconds(61'002)},
         {R, R, R, R, G}},
    };
    const ShellClock::time_point start{std::chrono::hours(1)};
    for (const auto& c : cases) {
        PageProcessEnds ends;
        std::vector<AfterPageProcessEnd> got;
        for (auto at : c.ends) got.push_back(note_page_process_end(ends, start + at));
        EXPECT_EQ(got, c.next) << c.name;
        EXPECT_LE(ends.recent.size(), 3u) << c.name;
    }
}

class PageMessage : public ::testing::Test {
protected:
    Json answer(const std::string& message) {
        auto state = start_up();
        if (!state) throw std::runtime_error(state.error());
        CommandContext context{**state, desktop_open_facility()};
        std::string reply = answer_page_message(context, message);
        return Json::parse(reply);  // every reply is valid JSON text
    }
    orvane::testing::LauncherRootFixture root_;
};

TEST_F(PageMessage, ValueAndErrorReplies) {
    Json logged = answer(R"({"command":"write_launcher_log","args":{"message":"from the page"}})");
    EXPECT_EQ(logged, Json::parse(R"({"ok":true,"value":null})"));
    EXPECT_NE(orvane::testing::read_text(root_.root() / "logs" / "launcher.log").find("from the page"),
              std::string::npos);

    EXPECT_EQ(answer(R"({"command":"nope","args":{}})"), Json::parse(R"({"ok":false,"error":"command nope not found"})"));
    EXPECT_EQ(answer(R"({"command":"write_launcher_log","args":{}})")["error"],
              "invalid args `message` for command `write_launcher_log`: "
              "command write_launcher_log missing required key message");
    // Absent args count as an argument object without keys.
    EXPECT_EQ(answer(R"({"command":"write_launcher_log"})"),
              Json({{"ok", false},
                    {"error", "invalid args `message` for command `write_launcher_log`: "
                              "command write_launcher_log missing required key message"}}));
}

TEST_F(PageMessage, MalformedMessagesAreRefusedWithoutRunningAnything) {
    std::string deep(100000, '[');
    std::string deep_args = R"({"command":"write_launcher_log","args":{"message":"x","n":)" + std::string(300, '[') +
                            std::string(300, ']') + "}}";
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
    EXPECT_FALSE(std::filesystem::exists(root_.root() / "logs" / "launcher.log"));
}

TEST(PageMessageReplies, RefusalsAreErrorReplies) {
    EXPECT_EQ(Json::parse(refused_caller_reply()),
              Json({{"ok", false}, {"error", "command refused: the caller is not the launcher page"}}));
    EXPECT_EQ(Json::parse(non_text_message_reply()),
              Json({{"ok", false}, {"error", "invalid command message: expected a JSON text"}}));
}

}  // namespace
}  // namespace orvane::platform
