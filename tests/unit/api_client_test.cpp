/*
 * Checks the launcher's web client against loopback servers from the test support. Tests of
 * join_api_url and the envelope builders fix how a base URL is trimmed and rewritten, and how any
 * reply, JSON or not, becomes an ok or error envelope. envelope_text_from_reply must give the
 * exact text of the tree-built envelope. The Executor tests send real requests through
 * execute_api_request or testing::dispatch. TestWebService is used to inspect headers and cookies,
 * RawHttpServer to serve cut or malformed replies and to stand in for proxies, and
 * KeptConnectionServer to drop a kept connection.
 */
#include <gtest/gtest.h>

#include "deployment.h"
#include "orvane_api/api_client.h"
#include "support/api_state.h"
#include "support/reference_forms.h"
#include "support/test_support.h"
#include "support/web_service.h"

namespace orvane {
namespace {

using testing::execute_api_request;
using testing::make_api_state;
using testing::RawHttpServer;
using testing::ScriptedReply;
using testing::TestWebService;

// Held as std::string so that string literals can be joined to it with + in the cases below.
const std::string kProd = deployment::kProductionHost;

// Surrounding whitespace is trimmed from the base, including non-ASCII spaces, along with its
// trailing slashes; leading slashes are trimmed from the path, so exactly one slash joins them. A
// plain http base on the production host or its www subdomain becomes https. An upper-case scheme,
// an explicit port or another subdomain is left as written. An empty or blank base yields the path
// alone, and spaces inside or at the end of the path are kept.
TEST(JoinApiUrl, TrimsBaseAndJoinsWithOneSlash) {
    struct Case {
        std::string base, path, expected;
    } cases[] = {
        {"  http://127.0.0.1:8080//  ", "api/me", "http://127.0.0.1:8080/api/me"},
        {"  http://127.0.0.1:8080//  ", "/api/me", "http://127.0.0.1:8080/api/me"},
        {"  http://127.0.0.1:8080//  ", "///api/me", "http://127.0.0.1:8080/api/me"},
        {"\u00a0http://h\u3000", "/x", "http://h/x"},
        {"http://" + kProd, "/api/me", "https://" + kProd + "/api/me"},
        {"http://www." + kProd + "/", "/api/me", "https://www." + kProd + "/api/me"},
        {"HTTP://" + kProd, "/api/me", "HTTP://" + kProd + "/api/me"},
        {"http://" + kProd + ":80", "/api/me", "http://" + kProd + ":80/api/me"},
        {"http://dev." + kProd, "/api/me", "http://dev." + kProd + "/api/me"},
        {"", "/api/me", "/api/me"},
        {"   ", "/api/me", "/api/me"},
        {"http://h", "/api/ me ", "http://h/api/ me "},
    };
    // Streaming base and path into the failure message shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(join_api_url(c.base, c.path), c.expected) << c.base << " + " << c.path;
}

// Compares dump() text, so member order counts: ok, then data and meta for a success, or error
// with kind, message, status and details; absent status and details are written as null, not left
// out.
TEST(Envelopes, BuildersWriteMembersInOrder) {
    EXPECT_EQ(make_success_envelope(nullptr, 204).dump(), R"({"ok":true,"data":null,"meta":{"status":204}})");
    EXPECT_EQ(make_error_envelope("Timeout", "Request timed out", std::nullopt, std::nullopt).dump(),
              R"({"ok":false,"error":{"kind":"Timeout","message":"Request timed out","status":null,"details":null}})");
    EXPECT_EQ(make_error_envelope("InvalidJson", "m", 200, "d").dump(),
              R"({"ok":false,"error":{"kind":"InvalidJson","message":"m","status":200,"details":"d"}})");
}

// Each body and status goes through both the tree path and the text path, which must agree. With
// ok false, the kind follows the status: 401 Unauthorized, 403 Forbidden, 404 NotFound, 600
// ServerError, otherwise ApiError. The message is a string error if there is one, even an empty
// one, else the top-level message, else a default. twoFactorRequired is carried only when it is
// boolean true. A body with no boolean ok, or with ok true, is a success whatever the status.
TEST(Envelopes, InterpretServiceBodies) {
    struct Case {
        const char* body;
        int status;
        const char* expected;
    } cases[] = {
        {R"({"ok":false,"error":"Bad password"})", 401,
         R"({"ok":false,"error":{"kind":"Unauthorized","message":"Bad password","status":401}})"},
        {R"({"message":"m"})", 500, R"({"ok":true,"data":{"message":"m"},"meta":{"status":500}})"},
        {R"({"ok":false})", 600,
         R"({"ok":false,"error":{"kind":"ServerError","message":"Orvane API request failed","status":600}})"},
        {R"({"ok":false})", 200,
         R"({"ok":false,"error":{"kind":"ApiError","message":"Orvane API request failed","status":200}})"},
        {R"({"ok":false})", 404,
         R"({"ok":false,"error":{"kind":"NotFound","message":"Orvane API request failed","status":404}})"},
        {R"({"ok":false,"error":{"code":1},"message":"from message"})", 400,
         R"({"ok":false,"error":{"kind":"ApiError","message":"from message","status":400}})"},
        {R"({"ok":false,"error":"","message":"ignored"})", 400,
         R"({"ok":false,"error":{"kind":"ApiError","message":"","status":400}})"},
        {R"({"ok":false,"twoFactorRequired":true})", 403,
         R"({"ok":false,"error":{"kind":"Forbidden","message":"Orvane API request failed","status":403,"twoFactorRequired":true}})"},
        {R"({"ok":false,"twoFactorRequired":"true"})", 401,
         R"({"ok":false,"error":{"kind":"Unauthorized","message":"Orvane API request failed","status":401}})"},
        {R"({"first":1,"ok":true,"mid":2,"last":3})", 200,
         R"({"ok":true,"data":{"first":1,"last":3,"mid":2},"meta":{"status":200}})"},
        {R"({"ok":true,"a":1,"b":2})", 200, R"({"ok":true,"data":{"b":2,"a":1},"meta":{"status":200}})"},
        {R"({"a":1,"ok":true})", 200, R"({"ok":true,"data":{"a":1},"meta":{"status":200}})"},
        {R"({"ok":true,"data":null})", 201, R"({"ok":true,"data":null,"meta":{"status":201}})"},
        {R"({"ok":"true","x":1})", 200, R"({"ok":true,"data":{"ok":"true","x":1},"meta":{"status":200}})"},
        {"null", 200, R"({"ok":true,"data":null,"meta":{"status":200}})"},
        {"[1,2]", 404, R"({"ok":true,"data":[1,2],"meta":{"status":404}})"},
    };
    // With ok true and no data member, the rest of the body becomes data, and the expected text
    // moves the body's last member to where ok stood. For example, first, ok, mid, last gives
    // first, last, mid, and ok, a, b gives b, a.
    for (const auto& c : cases) {
        // Json::parse throws on bad text, so every body here is valid JSON; replies that are not
        // JSON are covered by the next test.
        Json body = Json::parse(c.body);
        EXPECT_EQ(interpret_api_body(body, static_cast<std::uint16_t>(c.status)).dump(), c.expected) << c.body;
        // The text path takes the raw body rather than the parsed tree, yet must produce the same
        // characters as dump().
        EXPECT_EQ(envelope_text_from_reply(static_cast<std::uint16_t>(c.status), c.body).text, c.expected) << c.body;
    }
}

// A 2xx reply counts as InvalidJson with details when it is empty, blank, has text after the JSON,
// or nests 200 arrays deep. Any other status whose body is not JSON is classified by status alone,
// with null details: 401, 403, 404 and 5xx up to 599 each get their own kind, and anything else,
// such as 302 or 600, is HttpError.
TEST(Envelopes, RepliesThatAreNotJson) {
    // Well-formed JSON nested 200 levels deep, which the test still expects to be reported as not
    // JSON.
    std::string deep_array(200, '[');
    deep_array += std::string(200, ']');
    // Two hundred thousand opening brackets with no closers; at 502 the expected envelope is the
    // same server error as for any other body that is not JSON.
    std::string very_deep(200000, '[');
    // The last three cases keep bad UTF-8 as success data, one replacement character per malformed
    // sequence. The final string's five bytes each count singly and give five replacements, while
    // a cut-off character gives one. Whitespace around the JSON is accepted.
    struct Case {
        int status;
        std::string body;
        std::string expected;
    } cases[] = {
        {204, "",
         R"({"ok":false,"error":{"kind":"InvalidJson","message":"API returned non-JSON response","status":204,"details":"Expected JSON body"}})"},
        {200, " \n ",
         R"({"ok":false,"error":{"kind":"InvalidJson","message":"API returned non-JSON response","status":200,"details":"Expected JSON body"}})"},
        {200, "{} x",
         R"({"ok":false,"error":{"kind":"InvalidJson","message":"API returned non-JSON response","status":200,"details":"Expected JSON body"}})"},
        {200, deep_array,
         R"({"ok":false,"error":{"kind":"InvalidJson","message":"API returned non-JSON response","status":200,"details":"Expected JSON body"}})"},
        {502, very_deep,
         R"({"ok":false,"error":{"kind":"ServerError","message":"Orvane API server error","status":502,"details":null}})"},
        {401, "<html>login</html>",
         R"({"ok":false,"error":{"kind":"Unauthorized","message":"Authentication is required","status":401,"details":null}})"},
        {403, "",
         R"({"ok":false,"error":{"kind":"Forbidden","message":"Access denied for current session","status":403,"details":null}})"},
        {404, "nope",
         R"({"ok":false,"error":{"kind":"NotFound","message":"Endpoint not found","status":404,"details":null}})"},
        {599, "x",
         R"({"ok":false,"error":{"kind":"ServerError","message":"Orvane API server error","status":599,"details":null}})"},
        {600, "plain", R"({"ok":false,"error":{"kind":"HttpError","message":"HTTP 600","status":600,"details":null}})"},
        {302, "", R"({"ok":false,"error":{"kind":"HttpError","message":"HTTP 302","status":302,"details":null}})"},
        {200, " {\"ok\":true,\"data\":\"caf\xff\"} ",
         "{\"ok\":true,\"data\":\"caf\xef\xbf\xbd\",\"meta\":{\"status\":200}}"},
        // A cut-off character is one malformed sequence; bytes that cannot begin one count singly.
        {200, "{\"data\":\"a\xe2\x82z\xf0\x9f\x98\"}",
         "{\"ok\":true,\"data\":{\"data\":\"a\xef\xbf\xbdz\xef\xbf\xbd\"},\"meta\":{\"status\":200}}"},
        {200, "\"\xc0\xaf\xed\xa0\x80\"",
         "{\"ok\":true,\"data\":\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\",\"meta\":{\"status\":200}}"},
    };
    // Bodies in the failure output are cut to 40 characters, since one here runs to 200000 bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(envelope_from_reply(static_cast<std::uint16_t>(c.status), c.body).dump(), c.expected)
            << c.status << " " << c.body.substr(0, 40);
        EXPECT_EQ(envelope_text_from_reply(static_cast<std::uint16_t>(c.status), c.body).text, c.expected)
            << c.status << " " << c.body.substr(0, 40);
    }
}

// The written envelope, built from the text, is the tree's envelope written: where `ok` and the
// last member stand, spacing, escapes in the service's message, and repeated keys (left to the tree).
TEST(Envelopes, WrittenFromTheTextAsTheTreeWritesThem) {
    // The bodies place ok first, in the middle, last or not at all, and cover spaced JSON, a
    // message with special characters, a non-string error, repeated keys, a non-boolean ok, a
    // top-level array, invalid UTF-8 and a bare string.
    const char* bodies[] = {
        R"({"ok":true})",
        R"({"ok":true,"a":1})",
        R"({"a":1,"ok":true,"b":2})",
        R"({"ok":true,"a":1,"last":[2]})",
        R"({"a":1,"b":2,"ok":true,"last":{}})",
        R"({"a":1,"ok":false})",
        R"( { "ok" : true , "data" : [ 1 , 2.50 ] , "more" : 1 } )",
        R"({"data":{"inner":1},"ok":true})",
        R"({"ok":false,"error":"é
"quoted"","message":"m"})",
        R"({"ok":false,"error":5,"message":"from message"})",
        R"({"ok":false,"twoFactorRequired":true,"error":"code needed"})",
        R"({"ok":false,"twoFactorRequired":false})",
        R"({"ok":null,"data":1})",
        R"({"ok":true,"ok":false,"data":1})",
        R"({"ok":true,"data":{"a":1,"a":2}})",
        R"({"ok":false,"error":"first","error":"second"})",
        R"([{"ok":false}])",
        "{\"ok\":false,\"error\":\"caf\xff\"}",
        "\"caf\xc3\xa9\"",
    };
    for (const char* body : bodies) {
        // The three statuses take each body through the success, 401 and 5xx branches.
        for (int status : {200, 401, 500}) {
            auto code = static_cast<std::uint16_t>(status);
            // The tree is written compact, with non-ASCII left unescaped and invalid UTF-8
            // replaced instead of thrown on; the text path must match that byte for byte.
            EXPECT_EQ(envelope_text_from_reply(code, body).text,
                      envelope_from_reply(code, body).dump(-1, ' ', false, Json::error_handler_t::replace))
                << status << " " << body;
        }
    }
}

// Without a game id or body, the GET carries only the three launcher headers and the User-Agent:
// no game header, Content-Type, Accept or Authorization.
TEST(Executor, SendsLauncherHeadersCompactBodyAndNothingElse) {
    TestWebService service;
    auto state = make_api_state(service.base_url(), "player", "development");

    auto get = execute_api_request(*state, "GET", "/api/me/stats", std::nullopt, std::nullopt);
    ASSERT_TRUE(get);
    auto sent = service.last_request();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/api/me/stats");
    EXPECT_EQ(sent.header("X-Orvane-Launcher-Version"), "0.1.0");
    EXPECT_EQ(sent.header("X-Orvane-Launcher-Environment"), "development");
    EXPECT_EQ(sent.header("X-Orvane-Launcher-Platform"), "windows");
    EXPECT_EQ(sent.header("User-Agent"), "OrvaneLauncher/0.1.0");
    EXPECT_FALSE(sent.has_header("X-Orvane-Launcher-Game"));
    EXPECT_FALSE(sent.has_header("Content-Type"));
    EXPECT_FALSE(sent.has_header("Accept"));
    EXPECT_FALSE(sent.has_header("Authorization"));
    // The scripted default reply echoes the path as data, and the envelope adds meta with the
    // status.
    EXPECT_EQ(get->dump(), R"({"ok":true,"data":{"endpoint":"/api/me/stats"},"meta":{"status":200}})");

    // The POST body is written compact and in insertion order (b before a) with ü unescaped, and
    // the game id becomes the game header.
    Json body = Json::object();
    body["b"] = "ü x";
    body["a"] = 1;
    ASSERT_TRUE(execute_api_request(*state, "POST", "api/x", body, std::string("aion35")));
    sent = service.last_request();
    EXPECT_EQ(sent.body, "{\"b\":\"ü x\",\"a\":1}");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("X-Orvane-Launcher-Game"), "aion35");
}

TEST(Executor, LauncherHeadersGoOutInTheirOrder) {
    // The reply is complete and well formed, so the request succeeds and only the order of the
    // sent headers is tested.
    RawHttpServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    auto state = make_api_state(raw.base_url());
    auto envelope = execute_api_request(*state, "POST", "/api/launcher/create-launch-token", Json{{"gameId", "g"}},
                                        std::string("g"));
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->dump(), R"({"ok":true,"data":{},"meta":{"status":200}})");
    ASSERT_EQ(raw.raw_requests().size(), 1u);
    const std::string text = raw.raw_requests()[0];
    // find gives the offset of the first match, so comparing offsets checks order within the
    // single raw request.
    auto at = [&](const char* name) { return text.find(name); };
    // Makes sure the launcher headers are in the request text at all before offsets are compared.
    ASSERT_NE(at("X-Orvane-Launcher-Version: 0.1.0\r\n"), std::string::npos) << text;
    EXPECT_LT(at("X-Orvane-Launcher-Version"), at("X-Orvane-Launcher-Environment"));
    EXPECT_LT(at("X-Orvane-Launcher-Environment"), at("X-Orvane-Launcher-Platform"));
    EXPECT_LT(at("X-Orvane-Launcher-Platform"), at("X-Orvane-Launcher-Game: g\r\n"));
    EXPECT_LT(at("X-Orvane-Launcher-Game"), at("Content-Type: application/json"));
}

// Three transport failures map to fixed envelopes with null status: a refused connection is
// Unreachable, a base that gives no http URL is NetworkError, and a reply that doesn't come within
// timeout_ms is Timeout.
TEST(Executor, TransportFailuresBecomeEnvelopes) {
    const std::string unreachable =
        R"({"ok":false,"error":{"kind":"Unreachable","message":"Orvane API unreachable","status":null,"details":null}})";
    const std::string network =
        R"({"ok":false,"error":{"kind":"NetworkError","message":"Request failed due to network error","status":null,"details":null}})";
    const std::string timeout =
        R"({"ok":false,"error":{"kind":"Timeout","message":"Request timed out","status":null,"details":null}})";

    {
        auto state = make_api_state(testing::refused_base_url());
        auto envelope = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->dump(), unreachable);
    }
    // An empty, blank, unparsable or non-http base gives NetworkError, not Unreachable.
    for (const char* base : {"", "   ", "not a url", "ftp://127.0.0.1/", "file:///etc"}) {
        auto state = make_api_state(base);
        auto envelope = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->dump(), network) << base;
    }
    {
        TestWebService service;
        // hang holds the reply until the service stops at the end of this block, so only the 200
        // ms time-out can end the request.
        ScriptedReply hang;
        hang.hang = true;
        service.answer("/api/me", hang);
        auto state = make_api_state(service.base_url());
        ApiRequestOptions options;
        options.timeout_ms = 200;
        auto envelope = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt, options);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->dump(), timeout);
    }
}

// Any reply cut before the empty line that ends the headers is a NetworkError. Once that line has
// arrived there is a response, and its status decides, even with no body or a short one.
TEST(Executor, RepliesCutInsideTheHeadersAreNetworkErrors) {
    struct Case {
        std::string reply;
        std::string envelope;
    };
    std::vector<Case> cases;
    for (const auto& reply : testing::kUnfinishedHeaderReplies)
        cases.push_back(
            {reply,
             R"({"ok":false,"error":{"kind":"NetworkError","message":"Request failed due to network error","status":null,"details":null}})"});
    // Cut after the header section: a response, classified by its status.
    cases.push_back(
        {"HTTP/1.1 200 OK\r\n\r\n",
         R"({"ok":false,"error":{"kind":"InvalidJson","message":"API returned non-JSON response","status":200,"details":"Expected JSON body"}})"});
    cases.push_back(
        {"HTTP/1.1 503 Busy\r\nContent-Length: 10\r\n\r\n{",
         R"({"ok":false,"error":{"kind":"ServerError","message":"Orvane API server error","status":503,"details":null}})"});
    for (const auto& c : cases) {
        RawHttpServer raw(c.reply);
        auto state = make_api_state(raw.base_url());
        // The outer result must hold: a cut reply comes back as an envelope, not as the error that
        // error() shows.
        auto envelope = testing::dispatch(*state, "orvane_get_me");
        ASSERT_TRUE(envelope) << envelope.error();
        EXPECT_EQ(envelope->dump(), c.envelope) << ::testing::PrintToString(c.reply);
        // One request per server shows the client made no second attempt after the cut reply.
        EXPECT_EQ(raw.raw_requests().size(), 1u);
    }
}

// The target is an https address where nothing listens, so the only peer is the proxy from the
// list, and none of these proxies passes on a service response. Under the short time-out a silent
// proxy ends in Timeout; every other one ends in Unreachable.
TEST(Executor, AProxyThatOpensNoTunnelIsATransportFailure) {
    const std::string unreachable =
        R"({"ok":false,"error":{"kind":"Unreachable","message":"Orvane API unreachable","status":null,"details":null}})";
    const std::string timeout =
        R"({"ok":false,"error":{"kind":"Timeout","message":"Request timed out","status":null,"details":null}})";
    for (const auto& proxy_case : testing::kProxyTunnelFailures) {
        SCOPED_TRACE(proxy_case.name);
        RawHttpServer proxy(proxy_case.reply, "127.0.0.1", proxy_case.stays_silent);
        // The proxy variables stay set until env leaves scope at the end of this iteration.
        testing::ScopedEnv env(testing::https_proxy_env(proxy.base_url()));
        auto state = make_api_state(testing::refused_https_base_url());
        if (proxy_case.stays_silent) {
            ApiRequestOptions options;
            options.timeout_ms = testing::kSilentProxyTimeoutMs;
            auto envelope = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt, options);
            ASSERT_TRUE(envelope);
            EXPECT_EQ(envelope->dump(), timeout);
        } else {
            auto envelope = testing::dispatch(*state, "orvane_get_me");
            ASSERT_TRUE(envelope) << envelope.error();
            EXPECT_EQ(envelope->dump(), unreachable);
        }
        // Waits for the proxy connection to end before counting, so raw_requests is complete; one
        // exchange and one request show that no retry happened.
        EXPECT_EQ(proxy.ended_exchanges(1).size(), 1u);
        EXPECT_EQ(proxy.raw_requests().size(), 1u);
    }
}

TEST(Executor, ARequestWhoseKeptConnectionDiesIsNotSentAgain) {
    // The service answers the first request of a connection and drops the connection on reading
    // the next: the command's request must reach it once and fail, whatever the method.
    const std::string network =
        R"({"ok":false,"error":{"kind":"NetworkError","message":"Request failed due to network error","status":null,"details":null}})";
    struct Case {
        const char* command;
        Json args;
        const char* request_line;
    } cases[] = {
        {"orvane_login", Json{{"emailOrUsername", "u"}, {"password", "pw"}, {"rememberMe", false}},
         "POST /api/auth/login HTTP/1.1\r\n"},
        {"orvane_create_launch_token", Json{{"gameId", "aion35"}},
         "POST /api/launcher/create-launch-token HTTP/1.1\r\n"},
        {"orvane_create_game_link_code", Json::object(), "POST /api/game-link/create HTTP/1.1\r\n"},
        {"orvane_get_me", Json::object(), "GET /api/me HTTP/1.1\r\n"},
        {"orvane_unlink_game_account", Json::object(), "DELETE /api/game-link/unlink HTTP/1.1\r\n"},
    };
    // Each command runs against a fresh server. Bootstrap uses up the one answered request, so the
    // command's request is the second on the kept connection and is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        testing::KeptConnectionServer service(1);
        auto state = make_api_state(service.base_url());
        auto first = testing::dispatch(*state, "orvane_get_bootstrap");
        ASSERT_TRUE(first);
        ASSERT_EQ((*first)["ok"], true) << first->dump();
        auto envelope = testing::dispatch(*state, c.command, c.args);
        ASSERT_TRUE(envelope) << envelope.error();
        EXPECT_EQ(envelope->dump(), network);
        auto received = service.raw_requests();
        // Exactly two requests means the dropped request was not sent again on a new connection,
        // for POST, GET and DELETE alike.
        ASSERT_EQ(received.size(), 2u);
        // rfind from position 0 matches only at the start, so this checks that the request starts
        // with the expected request line.
        EXPECT_EQ(received[1].rfind(c.request_line, 0), 0u) << received[1];
    }

    // Answered requests of the run share one connection.
    testing::KeptConnectionServer service(3);
    auto state = make_api_state(service.base_url());
    for (const char* command : {"orvane_get_bootstrap", "orvane_logout", "orvane_unlink_game_account"}) {
        auto envelope = testing::dispatch(*state, command);
        ASSERT_TRUE(envelope);
        EXPECT_EQ((*envelope)["ok"], true) << command << " " << envelope->dump();
    }
    // All three answers came over one connection, so the client kept it open between requests.
    EXPECT_EQ(service.connections(), 1);
}

// The parser's rewrites show in the request lines: the space and ü are percent-encoded (ü as its
// UTF-8 bytes), the backslash becomes a slash and the dot segment is resolved, with /api/me
// appended after them.
TEST(Executor, BaseUrlsAreSentInTheirParsedForm) {
    // A base that the settings accept must be sendable: it goes out as the URL parser writes it.
    struct Case {
        std::string suffix;
        std::string request_line;
    } cases[] = {
        {"", "GET /api/me HTTP/1.1\r\n"},
        {"/a b", "GET /a%20b/api/me HTTP/1.1\r\n"},
        {"/\u00fc", "GET /%C3%BC/api/me HTTP/1.1\r\n"},
        {"\\v2", "GET /v2/api/me HTTP/1.1\r\n"},
        {"/x/../v3", "GET /v3/api/me HTTP/1.1\r\n"},
    };
    for (const auto& c : cases) {
        RawHttpServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        auto state = make_api_state(raw.base_url() + c.suffix);
        auto envelope = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->dump(), R"({"ok":true,"data":{},"meta":{"status":200}})") << c.suffix;
        ASSERT_EQ(raw.raw_requests().size(), 1u) << c.suffix;
        // Only the request line is compared, from the start of the raw request.
        EXPECT_EQ(raw.raw_requests()[0].rfind(c.request_line, 0), 0u) << raw.raw_requests()[0];
    }
}

// A CR, LF, other control byte or DEL in a header value makes the request a NetworkError before
// anything is sent, whether the value comes from the environment or from the game id.
TEST(Executor, ControlCharactersInHeaderValuesMakeTheRequestUnsendable) {
    TestWebService service;
    const std::string network =
        R"({"ok":false,"error":{"kind":"NetworkError","message":"Request failed due to network error","status":null,"details":null}})";
    for (const char* environment : {"development\r\nX-Injected: 1", "dev\nx", "a\x01", "a\x7f"}) {
        auto state = make_api_state(service.base_url(), "player", environment);
        auto envelope = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->dump(), network);
    }
    auto state = make_api_state(service.base_url());
    auto envelope = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::string("aion\n35"));
    EXPECT_EQ(envelope->dump(), network);
    // Checked after all five bad requests, so none of them reached the service.
    EXPECT_TRUE(service.requests().empty());

    // A tab and bytes above 127 are allowed.
    auto fine = make_api_state(service.base_url(), "player", "dev\tüñ");
    // A tab and UTF-8 letters pass into the environment header unchanged.
    ASSERT_TRUE(execute_api_request(*fine, "GET", "/api/me/stats", std::nullopt, std::nullopt));
    EXPECT_EQ(service.last_request().header("X-Orvane-Launcher-Environment"), "dev\tüñ");
}

TEST(Executor, RedirectsAreNotFollowed) {
    // A sign-in answered with a redirect to another origin must not re-send the password there.
    TestWebService elsewhere;
    // The redirect points at a live service, so a followed redirect would show up among
    // elsewhere's recorded requests.
    RawHttpServer raw("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + elsewhere.base_url() +
                      "/steal\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto state = make_api_state(raw.base_url());
    auto envelope = execute_api_request(*state, "POST", "/api/auth/login", Json{{"password", "pw"}}, std::nullopt);
    ASSERT_TRUE(envelope);
    // The 307 stays an HttpError envelope carrying its status.
    EXPECT_EQ(envelope->dump(),
              R"({"ok":false,"error":{"kind":"HttpError","message":"HTTP 307","status":307,"details":null}})");
    EXPECT_TRUE(elsewhere.requests().empty());
}

// When a body can't be read in full, it counts as empty and the status alone decides: 200 gives
// InvalidJson and 503 ServerError. The 600 case reads its whole plain body and is HttpError like
// any other non-JSON reply outside the named statuses.
TEST(Executor, BodiesThatCannotBeReadCountAsEmpty) {
    struct Case {
        std::string reply;
        std::string kind;
    } cases[] = {
        // The connection closes before the promised body arrives.
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ok\":", "InvalidJson"},
        {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 100\r\n\r\n{\"ok\":", "ServerError"},
        {"HTTP/1.1 600 Whatever\r\nContent-Length: 5\r\nConnection: close\r\n\r\nplain", "HttpError"},
    };
    for (const auto& c : cases) {
        RawHttpServer raw(c.reply);
        auto state = make_api_state(raw.base_url());
        auto envelope = execute_api_request(*state, "GET", "/api/launcher/bootstrap", std::nullopt, std::nullopt);
        ASSERT_TRUE(envelope);
        EXPECT_EQ((*envelope)["error"]["kind"], c.kind) << c.reply;
    }

    TestWebService service;
    ScriptedReply huge;
    // Valid JSON of 4099 bytes, over the 1024-byte max_body_bytes, so it counts as empty and comes
    // back as InvalidJson at status 200.
    huge.body = "[" + std::string(4096, ' ') + "1]";
    service.answer("/api/me/stats", huge);
    auto state = make_api_state(service.base_url());
    ApiRequestOptions options;
    options.max_body_bytes = 1024;
    auto envelope = execute_api_request(*state, "GET", "/api/me/stats", std::nullopt, std::nullopt, options);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(
        envelope->dump(),
        R"({"ok":false,"error":{"kind":"InvalidJson","message":"API returned non-JSON response","status":200,"details":"Expected JSON body"}})");
}

// The first /api/me is refused without the cookie. The sign-in's Set-Cookie is then kept in the
// state and sent with the later request, which the service answers ok.
TEST(Executor, CookiesOfTheRunGoOutWithLaterRequests) {
    TestWebService service;
    auto state = make_api_state(service.base_url());
    auto before = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
    EXPECT_EQ((*before)["error"]["kind"], "Unauthorized");
    ASSERT_TRUE(execute_api_request(*state, "POST", "/api/auth/login", Json{{"emailOrUsername", "t"}}, std::nullopt));
    auto after = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
    EXPECT_EQ((*after)["ok"], true);
    EXPECT_NE(service.last_request().cookies().find("orvane_session=test-session"), std::string::npos);
}

TEST(Executor, WorksOverIpv6Loopback) {
    // The constructor throws when ::1 can't be bound, which turns into a skip, not a failure.
    std::unique_ptr<TestWebService> service;
    try {
        service = std::make_unique<TestWebService>("::1");
    } catch (const std::exception&) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    auto state = make_api_state(service->base_url());
    auto envelope = execute_api_request(*state, "GET", "/api/me/rewards", std::nullopt, std::nullopt);
    ASSERT_TRUE(envelope);
    EXPECT_EQ((*envelope)["ok"], true);
}

// A lock broken by testing::break_lock makes execute_api_request return an error instead of an
// envelope, with nothing sent; both the configuration lock and the client lock are checked.
TEST(Executor, PoisonedLocksFailWithoutSending) {
    TestWebService service;
    {
        auto state = make_api_state(service.base_url());
        testing::break_lock(state->launcher_config);
        auto result = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "poisoned lock: another task failed inside");
    }
    {
        auto state = make_api_state(service.base_url());
        testing::break_lock(state->http_client);
        auto result = execute_api_request(*state, "GET", "/api/me", std::nullopt, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "poisoned lock: another task failed inside");
    }
    // Checked after both blocks, so neither state sent a request.
    EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace orvane
