/*
 * Checks, through the test dispatcher, that each API command sends the expected HTTP request to a
 * local test web service and returns its reply as a JSON envelope with ok, data or error, and
 * meta. Each test builds a fresh state with make_api_state pointed at a service's base URL,
 * dispatches commands by name and inspects what the service recorded through last_request() and
 * requests(). The tests cover the full request table, the game header for blank ids, the optional
 * second-factor field in the sign-in body, the two-step sign-in, cookies after sign-out,
 * unreachable services, and that the password never appears in the answer or in any file under the
 * launcher root.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "orvane_api/requests.h"
#include "support/api_state.h"
#include "support/test_support.h"
#include "support/web_service.h"

namespace orvane {
namespace {

using testing::dispatch;
using testing::make_api_state;
using testing::ScriptedReply;
using testing::TestWebService;

// Runs the whole table in player and dev mode, so every command must send the same request in both
// modes. A new service for each mode keeps that pass's request count equal to the number of rows.
TEST(RequestCommands, EachCommandSendsItsRequest) {
    struct Case {
        const char* command;
        Json args;
        const char* method;
        const char* path;
        const char* body;  // nullptr: no body and no content type
        const char* game;  // nullptr: no game header
    } cases[] = {
        {"orvane_login",
         {{"emailOrUsername", "neo"}, {"password", "pw"}, {"rememberMe", true}},
         "POST",
         "/api/auth/login",
         R"({"emailOrUsername":"neo","password":"pw","rememberMe":true})",
         nullptr},
        {"orvane_logout", Json::object(), "POST", "/api/auth/logout", nullptr, nullptr},
        {"orvane_get_me", Json::object(), "GET", "/api/me", nullptr, nullptr},
        {"orvane_get_bootstrap", Json::object(), "GET", "/api/launcher/bootstrap", nullptr, nullptr},
        {"orvane_create_launch_token",
         {{"gameId", "aion35"}},
         "POST",
         "/api/launcher/create-launch-token",
         R"({"gameId":"aion35","serverCode":"RU-1"})",
         "aion35"},
        {"orvane_create_launch_token",
         {{"gameId", "other game"}},
         "POST",
         "/api/launcher/create-launch-token",
         R"({"gameId":"other game","serverCode":"RU-1"})",
         "other game"},
        {"orvane_get_game_link_status", Json::object(), "GET", "/api/game-link/status", nullptr, nullptr},
        {"orvane_create_game_link_code", Json::object(), "POST", "/api/game-link/create", nullptr, nullptr},
        {"orvane_confirm_game_link_code",
         {{"code", " AB-12 "}},
         "POST",
         "/api/game-link/confirm",
         R"({"code":" AB-12 "})",
         nullptr},
        {"orvane_unlink_game_account", Json::object(), "DELETE", "/api/game-link/unlink", nullptr, nullptr},
        {"orvane_get_achievements", Json::object(), "GET", "/api/me/achievements", nullptr, nullptr},
        {"orvane_get_rewards", Json::object(), "GET", "/api/me/rewards", nullptr, nullptr},
        {"orvane_get_customization", Json::object(), "GET", "/api/me/customization", nullptr, nullptr},
        {"orvane_get_stats", Json::object(), "GET", "/api/me/stats", nullptr, nullptr},
    };
    for (const char* mode : {"player", "dev"}) {
        TestWebService service;
        auto state = make_api_state(service.base_url(), mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.command) + " in " + mode);
            auto result = dispatch(*state, c.command, c.args);
            // A false result means dispatch refused the command outright, which must not happen
            // with a reachable service, so the case stops here and prints the error text.
            ASSERT_TRUE(result) << result.error();
            // Every reply is an envelope with an ok key, whatever its value.
            EXPECT_TRUE((*result).contains("ok"));
            auto sent = service.last_request();
            EXPECT_EQ(sent.method, c.method);
            EXPECT_EQ(sent.path, c.path);
            // A null body in the table stands for an empty recorded body. The launch-token rows
            // show that the command adds a serverCode after the gameId argument by itself.
            EXPECT_EQ(sent.body, c.body ? c.body : "");
            // Content-Type is expected only when a body is sent, so bodiless POSTs such as logout
            // carry none.
            EXPECT_EQ(sent.has_header("Content-Type"), c.body != nullptr);
            // Only the launch-token command adds the game header, and its value is the gameId
            // argument exactly as given, spaces included.
            EXPECT_EQ(sent.has_header("X-Orvane-Launcher-Game"), c.game != nullptr);
            if (c.game) {
                EXPECT_EQ(sent.header("X-Orvane-Launcher-Game"), c.game);
            }
            // The platform header is on every request in both modes.
            EXPECT_EQ(sent.header("X-Orvane-Launcher-Platform"), "windows");
        }
        // Confirms that each dispatch sent exactly one request and nothing else reached the
        // service: 14 rows, 14 requests.
        EXPECT_EQ(service.requests().size(), std::size(cases));
    }
}

// Uses a raw socket server instead of the parsed test service, so the exact header line can be
// checked as sent.
TEST(RequestCommands, EmptyOrBlankGameIdStillSendsTheGameHeader) {
    // Blanks around a header value are not part of it on the wire, so a blank id reads as empty.
    struct Case {
        const char* game_id;
        const char* header_line;
        const char* body;
    } cases[] = {
        {"", "\r\nX-Orvane-Launcher-Game:\r\n", "{\"gameId\":\"\",\"serverCode\":\"RU-1\"}"},
        {" ", "\r\nX-Orvane-Launcher-Game:\r\n", "{\"gameId\":\" \",\"serverCode\":\"RU-1\"}"},
        {" \t ", "\r\nX-Orvane-Launcher-Game:\r\n", "{\"gameId\":\" \\t \",\"serverCode\":\"RU-1\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("gameId '") + c.game_id + "'");
        // The canned reply's Content-Length of 11 matches the 11 bytes of {"ok":true}. Each case
        // makes exactly one request.
        testing::RawHttpServer raw("HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\n{\"ok\":true}");
        auto state = make_api_state(raw.base_url());
        auto result = dispatch(*state, "orvane_create_launch_token", {{"gameId", c.game_id}});
        ASSERT_TRUE(result);
        // A reply without data gets an empty data object, and the HTTP status goes under meta.
        EXPECT_EQ(result->dump(), R"({"ok":true,"data":{},"meta":{"status":200}})");
        ASSERT_EQ(raw.raw_requests().size(), 1u);
        const std::string text = raw.raw_requests()[0];
        // For all three ids the header is present with nothing after the colon.
        EXPECT_NE(text.find(c.header_line), std::string::npos) << text;
        // The body follows the blank line that ends the headers and keeps the id exactly, with the
        // tab written as a JSON escape.
        EXPECT_NE(text.find(std::string("\r\n\r\n") + c.body), std::string::npos) << text;
    }
}

// Only a string second factor that has a non-blank character is copied into the body, untouched.
// Absent, null, empty or whitespace-only values, including the ideographic space U+3000, are left
// out. A numeric code makes dispatch refuse the command without sending anything.
TEST(RequestCommands, SignInBodyAddsOnlyANonBlankSecondFactor) {
    struct Case {
        Json code;  // the twoFactorCode argument; discarded: absent
        const char* body;
    } cases[] = {
        {Json(Json::value_t::discarded), R"({"emailOrUsername":"","password":"p","rememberMe":false})"},
        {nullptr, R"({"emailOrUsername":"","password":"p","rememberMe":false})"},
        {"", R"({"emailOrUsername":"","password":"p","rememberMe":false})"},
        {" \t\u3000", R"({"emailOrUsername":"","password":"p","rememberMe":false})"},
        {" 123 456 ", R"({"emailOrUsername":"","password":"p","rememberMe":false,"twoFactorCode":" 123 456 "})"},
    };
    TestWebService service;
    auto state = make_api_state(service.base_url());
    for (const auto& c : cases) {
        Json args{{"emailOrUsername", ""}, {"password", "p"}, {"rememberMe", false}};
        // A discarded Json marks the case where the key is not set at all, as distinct from an
        // explicit null.
        if (!c.code.is_discarded())
            args["twoFactorCode"] = c.code;
        // Each of these sign-ins succeeds at dispatch level, so each adds one request.
        ASSERT_TRUE(dispatch(*state, "orvane_login", args));
        EXPECT_EQ(service.last_request().body, c.body) << args.dump();
    }
    auto refused =
        dispatch(*state, "orvane_login",
                 {{"emailOrUsername", "a"}, {"password", "p"}, {"rememberMe", true}, {"twoFactorCode", 123}});
    // The numeric code is refused before any request goes out, which the request count then
    // confirms: five cases, five requests.
    ASSERT_FALSE(refused);
    EXPECT_EQ(service.requests().size(), std::size(cases));
}

// The service requires a second factor. The first sign-in without it returns an ok:false envelope
// flagged with twoFactorRequired rather than a dispatch failure. It leaves no session, so get_me
// is Unauthorized until the second sign-in supplies the code.
TEST(RequestCommands, SecondFactorFlowAndSession) {
    TestWebService service;
    service.require_two_factor("424242");
    auto state = make_api_state(service.base_url());
    Json args{{"emailOrUsername", "neo"}, {"password", "secret pw"}, {"rememberMe", true}};

    auto first = dispatch(*state, "orvane_login", args);
    ASSERT_TRUE(first);
    EXPECT_EQ(
        first->dump(),
        R"({"ok":false,"error":{"kind":"Unauthorized","message":"Two-factor code required","status":401,"twoFactorRequired":true}})");
    EXPECT_EQ((*dispatch(*state, "orvane_get_me"))["error"]["kind"], "Unauthorized");

    args["twoFactorCode"] = "424242";
    auto second = dispatch(*state, "orvane_login", args);
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["ok"], true);
    auto me = dispatch(*state, "orvane_get_me");
    // After the second sign-in a session exists, and the service's user comes back under data.
    EXPECT_EQ((*me)["data"]["user"]["username"], "tester");
}

TEST(RequestCommands, SignOutForgetsTheSessionWhateverTheReply) {
    // Both a 200 reply and a 500 reply with a non-JSON body must leave the state signed out.
    for (int logout_status : {200, 500}) {
        TestWebService service;
        ScriptedReply reply;
        reply.status = logout_status;
        reply.body = logout_status == 200 ? R"({"ok":true})" : "oops";
        // The scripted reply applies only to the logout path; sign-in still succeeds.
        service.answer("/api/auth/logout", reply);
        auto state = make_api_state(service.base_url());
        ASSERT_TRUE(
            dispatch(*state, "orvane_login", {{"emailOrUsername", "a"}, {"password", "b"}, {"rememberMe", false}}));
        auto out = dispatch(*state, "orvane_logout");
        ASSERT_TRUE(out);
        // The sign-out request itself still carries the session.
        EXPECT_NE(service.last_request().cookies().find("orvane_session"), std::string::npos);
        // The session is dropped on the client side even when the service fails, so get_me goes
        // out with no cookies and is refused.
        auto me = dispatch(*state, "orvane_get_me");
        EXPECT_EQ((*me)["error"]["kind"], "Unauthorized") << logout_status;
        EXPECT_EQ(service.last_request().cookies(), "");
    }
    // With the service gone the sign-out is an envelope, and the cookies are gone as well.
    auto state = make_api_state(testing::refused_base_url());
    auto out = dispatch(*state, "orvane_logout");
    ASSERT_TRUE(out);
    // A refused connection still gives an answer, with kind Unreachable.
    EXPECT_EQ((*out)["error"]["kind"], "Unreachable");
}

// Every command, including the two that take arguments, reports a refused connection as an
// Unreachable error envelope rather than a dispatch failure.
TEST(RequestCommands, UnreachableServiceIsAnEnvelopeForEveryCommand) {
    auto state = make_api_state(testing::refused_base_url());
    const char* commands[] = {"orvane_logout",
                              "orvane_get_me",
                              "orvane_get_bootstrap",
                              "orvane_get_game_link_status",
                              "orvane_create_game_link_code",
                              "orvane_unlink_game_account",
                              "orvane_get_achievements",
                              "orvane_get_rewards",
                              "orvane_get_customization",
                              "orvane_get_stats"};
    for (const char* command : commands) {
        auto result = dispatch(*state, command);
        ASSERT_TRUE(result) << command;
        EXPECT_EQ((*result)["error"]["kind"], "Unreachable") << command;
    }
    // These two commands need their required argument, so they are dispatched separately with a
    // placeholder value.
    EXPECT_EQ((*dispatch(*state, "orvane_confirm_game_link_code", {{"code", "x"}}))["error"]["kind"], "Unreachable");
    EXPECT_EQ((*dispatch(*state, "orvane_create_launch_token", {{"gameId", "x"}}))["error"]["kind"], "Unreachable");
}

// Sign-in fails with a 500 HTML reply, so the check also covers the error envelope.
TEST(RequestCommands, PasswordIsNeverWrittenAnywhere) {
    testing::LauncherRootFixture root;
    TestWebService service;
    ScriptedReply failing;
    failing.status = 500;
    failing.body = "<html>error</html>";
    service.answer("/api/auth/login", failing);
    auto state = make_api_state(service.base_url());
    const std::string password = "pa55-very-distinct-word";
    auto result =
        dispatch(*state, "orvane_login", {{"emailOrUsername", "a"}, {"password", password}, {"rememberMe", true}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->dump().find(password), std::string::npos);
    // The password does reach the service in the body, which shows it was actually used and that
    // the absence checks mean something.
    EXPECT_NE(service.last_request().body.find(password), std::string::npos);
    // Walks every regular file under the fixture's outer folder, not just its root.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.outer())) {
        if (!entry.is_regular_file())
            continue;
        EXPECT_EQ(testing::read_text(entry.path()).find(password), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace orvane
