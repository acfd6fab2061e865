/*
 * Tests the two dev-mode API diagnostics: the smoke test, which sends three requests, and the
 * health check, which sends one. They run against scripted, raw and refusing local servers. Each
 * case builds an API state for a base URL and mode, then runs a tool by name through dispatch, or
 * directly with per-check time-outs, and compares the JSON or text it returns. The cases expect
 * the checks in the order base URL, bootstrap, /api/me, and pin how each check turns a status, a
 * body or a transport failure into its status string. The servers record what they receive, so the
 * tests can count requests and prove that none is sent again.
 */
#include <gtest/gtest.h>

#include "orvane_api/smoke_test.h"
#include "support/api_state.h"
#include "support/test_support.h"
#include "support/web_service.h"

namespace orvane {
namespace {

using testing::dispatch;
using testing::make_api_state;
using testing::RawHttpServer;
using testing::ScriptedReply;
using testing::TestWebService;

// Builds a canned reply whose content type defaults to JSON, so only the HTML case has to name
// one.
ScriptedReply reply(int status, const std::string& body, const std::string& type = "application/json") {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.content_type = type;
    return r;
}

// Expected shape of a check that got an HTTP answer; transport failures carry a message in place
// of httpStatus.
Json check(const char* name, const char* status, int http) {
    return Json{{"name", name}, {"status", status}, {"httpStatus", http}};
}

TEST(SmokeTest, ChecksByStatusAndBody) {
    // Each row gives three replies and the status each check should report. The base check is ok
    // for any status. /api/me is ok below 500 (401, 200, 499) and server-error at 502 and 600.
    // Bootstrap is judged by its body, not its status: a 500 carrying a JSON object is ok, an
    // empty or blank body is a contract mismatch, and HTML or 300-deep bracket nesting is invalid
    // JSON.
    struct Case {
        ScriptedReply base, bootstrap, me;
        const char* base_status;
        const char* bootstrap_status;
        const char* me_status;
    } cases[] = {
        {reply(404, "none"), reply(200, ""), reply(401, "{}"), "ok", "contract-mismatch", "ok"},
        {reply(200, "hi"), reply(200, " \n\t "), reply(200, "{}"), "ok", "contract-mismatch", "ok"},
        {reply(500, "x"), reply(200, "<html></html>", "text/html"), reply(502, ""), "ok", "invalid-json",
         "server-error"},
        {reply(200, "x"), reply(500, R"({"any":1})"), reply(499, ""), "ok", "ok", "ok"},
        {reply(200, "x"), reply(200, std::string(300, '[') + std::string(300, ']')), reply(600, ""), "ok",
         "invalid-json", "server-error"},
    };
    for (const auto& c : cases) {
        // A fresh service per row keeps the recorded requests to this row's three.
        TestWebService service;
        service.answer("/", c.base);
        service.answer("/api/launcher/bootstrap", c.bootstrap);
        service.answer("/api/me", c.me);
        // The trailing double slash is echoed unchanged as apiBaseUrl, yet the recorded request
        // paths below still begin with a single slash.
        auto state = make_api_state(service.base_url() + "//", "dev");
        auto result = dispatch(*state, "orvane_api_smoke_test");
        ASSERT_TRUE(result) << result.error();
        Json expected{{"ok", true},
                      {"data",
                       {{"apiBaseUrl", service.base_url() + "//"},
                        {"checks", Json::array({check("apiBaseUrlReachable", c.base_status, c.base.status),
                                                check("bootstrap", c.bootstrap_status, c.bootstrap.status),
                                                check("meUnauthorizedExpectation", c.me_status, c.me.status)})}}}};
        // Comparing whole dumps also proves that no extra field, such as a message, appears on a
        // check that got an answer.
        EXPECT_EQ(result->dump(), expected.dump());
        auto sent = service.requests();
        // Exactly one request per check, sent in the order of the checks.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].path, "/");
        EXPECT_EQ(sent[1].path, "/api/launcher/bootstrap");
        EXPECT_EQ(sent[2].path, "/api/me");
        for (const auto& r : sent) {
            EXPECT_EQ(r.method, "GET");
            // Every smoke request carries the launcher User-Agent but no launcher version header.
            EXPECT_FALSE(r.has_header("X-Orvane-Launcher-Version"));
            EXPECT_EQ(r.header("User-Agent"), "OrvaneLauncher/0.1.0");
        }
    }
}

TEST(SmokeTest, TransportFailures) {
    // Expected shape of a check that got no HTTP answer: a message in place of httpStatus.
    auto failure = [](const char* name, const char* status, const char* message) {
        return Json{{"name", name}, {"status", status}, {"message", message}};
    };
    {
        // With the connection refused, every check reports unreachable, and the base URL is still
        // echoed back.
        std::string base = testing::refused_base_url();
        auto state = make_api_state(base, "dev");
        auto result = dispatch(*state, "orvane_api_smoke_test");
        ASSERT_TRUE(result);
        EXPECT_EQ((*result)["data"]["apiBaseUrl"], base);
        for (const auto& c : (*result)["data"]["checks"]) {
            EXPECT_EQ(c["status"], "unreachable");
            EXPECT_EQ(c["message"], "API unreachable");
        }
    }
    {
        // An empty base URL is not treated as a refusal: each check fails as a generic network
        // error instead.
        auto state = make_api_state("", "dev");
        auto result = dispatch(*state, "orvane_api_smoke_test");
        ASSERT_TRUE(result);
        EXPECT_EQ((*result)["data"]["checks"].dump(),
                  Json::array({failure("apiBaseUrlReachable", "error", "Network error"),
                               failure("bootstrap", "error", "Network error"),
                               failure("meUnauthorizedExpectation", "error", "Network error")})
                      .dump());
    }
    {
        TestWebService service;
        ScriptedReply hang;
        hang.hang = true;
        service.answer("/api/launcher/bootstrap", hang);
        auto state = make_api_state(service.base_url(), "dev");
        // Only the check that meets silence has a short time-out; the others must be answered.
        SmokeTestTimeouts timeouts;
        // Only the bootstrap limit is shortened, so the hanging reply ends that check after about
        // 300 ms.
        timeouts.bootstrap_ms = 300;
        // Called directly rather than through dispatch so that the per-check time-outs can be
        // passed.
        auto result = orvane_api_smoke_test(*state, timeouts);
        ASSERT_TRUE(result);
        auto checks = (*result)["data"]["checks"];
        EXPECT_EQ(checks[0]["status"], "ok");
        // A hang yields its own status and message, distinct from unreachable and from error.
        EXPECT_EQ(checks[1].dump(), failure("bootstrap", "timeout", "Request timed out").dump());
        EXPECT_EQ(checks[2]["status"], "ok");
    }
    {
        // /api/me goes out on the connection that the bootstrap check kept: it was made, so
        // the silence is a time-out, not a failure to connect.
        TestWebService service;
        ScriptedReply hang;
        hang.hang = true;
        service.answer("/api/me", hang);
        auto state = make_api_state(service.base_url(), "dev");
        SmokeTestTimeouts timeouts;
        // Only the last check's limit is shortened; bootstrap must still come back ok before
        // /api/me goes out.
        timeouts.me_ms = 300;
        auto result = orvane_api_smoke_test(*state, timeouts);
        ASSERT_TRUE(result);
        auto checks = (*result)["data"]["checks"];
        EXPECT_EQ(checks[1]["status"], "ok");
        EXPECT_EQ(checks[2].dump(), failure("meUnauthorizedExpectation", "timeout", "Request timed out").dump());
    }
}

TEST(SmokeTest, AProxyThatOpensNoTunnelLeavesTheServiceUnreachable) {
    // Each listed proxy behaviour opens no tunnel, and some never answer at all.
    for (const auto& proxy_case : testing::kProxyTunnelFailures) {
        SCOPED_TRACE(proxy_case.name);
        RawHttpServer proxy(proxy_case.reply, "127.0.0.1", proxy_case.stays_silent);
        // The HTTPS proxy variable lasts only for this iteration's scope, so later cases and tests
        // run without it.
        testing::ScopedEnv env(testing::https_proxy_env(proxy.base_url()));
        const std::string base = testing::refused_https_base_url();
        // A short time-out only where silence can end only by one.
        const long timeout = proxy_case.stays_silent ? testing::kSilentProxyTimeoutMs : platform::kDefaultTimeoutMs;
        // The same time-out goes to the state, which the health check below uses, and to all three
        // smoke checks.
        auto state = make_api_state(base, "dev", "development", timeout);
        auto result = orvane_api_smoke_test(*state, SmokeTestTimeouts{timeout, timeout, timeout});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ((*result)["data"]["apiBaseUrl"], base);
        for (const auto& c : (*result)["data"]["checks"]) {
            Json rest = c;
            // The name is dropped so one expected object fits all three checks: a failed tunnel
            // reads as unreachable, not as a time-out or a network error.
            rest.erase("name");
            EXPECT_EQ(rest.dump(), Json({{"status", "unreachable"}, {"message", "API unreachable"}}).dump())
                << c["name"];
        }
        // Three exchanges and three raw requests at the proxy mean one attempt per check, with no
        // retry.
        EXPECT_EQ(proxy.ended_exchanges(3).size(), 3u);
        EXPECT_EQ(proxy.raw_requests().size(), 3u);

        // The health check through the same proxy reports unreachable followed by a non-empty
        // reason.
        auto health = dispatch(*state, "api_health_check");
        ASSERT_TRUE(health) << health.error();
        const std::string text = health->get<std::string>();
        EXPECT_EQ(text.rfind("API unreachable: ", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("API unreachable: ").size()) << text;
    }
}

TEST(SmokeTest, ARequestWhoseKeptConnectionDiesIsNotSentAgain) {
    // The service drops a kept connection on reading its second request. The base URL check
    // reads no body, so its connection ends with it; /api/me goes out on the bootstrap's.
    {
        testing::KeptConnectionServer service(1);
        auto state = make_api_state(service.base_url(), "dev");
        auto result = dispatch(*state, "orvane_api_smoke_test");
        ASSERT_TRUE(result) << result.error();
        // Only /api/me, sent on the reused connection, fails, and it fails as a network error
        // rather than a time-out.
        EXPECT_EQ((*result)["data"]["checks"].dump(),
                  Json::array(
                      {check("apiBaseUrlReachable", "ok", 200), check("bootstrap", "ok", 200),
                       Json{{"name", "meUnauthorizedExpectation"}, {"status", "error"}, {"message", "Network error"}}})
                      .dump());
        // Three requests in all: the dropped /api/me was not retried on a new connection.
        EXPECT_EQ(service.raw_requests().size(), 3u);
    }
    {
        testing::KeptConnectionServer service(1);
        auto state = make_api_state(service.base_url(), "dev");
        // The bootstrap call leaves a kept connection in the shared client, so the health check's
        // request meets the drop.
        ASSERT_TRUE(dispatch(*state, "orvane_get_bootstrap"));
        auto health = dispatch(*state, "api_health_check");
        ASSERT_TRUE(health) << health.error();
        const std::string text = health->get<std::string>();
        EXPECT_EQ(text.rfind("API unreachable: ", 0), 0u) << text;
        // Two requests: the health check does not resend after the drop either.
        EXPECT_EQ(service.raw_requests().size(), 2u);
    }
}

TEST(SmokeTest, UnreadBodiesDoNotHoldTheChecks) {
    // The base URL and /api/me promise a body that never comes; their checks only need the status.
    RawHttpServer raw("HTTP/1.1 401 Unauthorized\r\nContent-Length: 1000\r\n\r\n{");
    auto state = make_api_state(raw.base_url(), "dev");
    // The five-second limits bound any wait for the missing bytes; the base and /api/me checks
    // still report ok with 401.
    auto result = orvane_api_smoke_test(*state, SmokeTestTimeouts{5000, 5000, 5000});
    ASSERT_TRUE(result);
    auto checks = (*result)["data"]["checks"];
    EXPECT_EQ(checks[0].dump(), check("apiBaseUrlReachable", "ok", 401).dump());
    // Bootstrap does read its body, and the cut-short body counts as a contract mismatch.
    EXPECT_EQ(checks[1].dump(), check("bootstrap", "contract-mismatch", 401).dump());
    EXPECT_EQ(checks[2].dump(), check("meUnauthorizedExpectation", "ok", 401).dump());
}

TEST(SmokeTest, RepliesCutInsideTheHeadersAreErrors) {
    const Json error{{"status", "error"}, {"message", "Network error"}};
    // Each listed reply ends before the header section is complete.
    for (const auto& reply : testing::kUnfinishedHeaderReplies) {
        RawHttpServer raw(reply);
        auto state = make_api_state(raw.base_url(), "dev");
        auto result = dispatch(*state, "orvane_api_smoke_test");
        ASSERT_TRUE(result) << result.error();
        for (const auto& c : (*result)["data"]["checks"]) {
            Json rest = c;
            rest.erase("name");
            EXPECT_EQ(rest.dump(), error.dump()) << c["name"] << " " << ::testing::PrintToString(reply);
        }
        // Still three requests: a cut reply fails only its own check, and that request is not
        // resent.
        EXPECT_EQ(raw.raw_requests().size(), 3u);
    }
    // Cut after the header section: each check has its response.
    RawHttpServer raw("HTTP/1.1 503 Busy\r\n\r\n");
    auto state = make_api_state(raw.base_url(), "dev");
    auto result = dispatch(*state, "orvane_api_smoke_test");
    ASSERT_TRUE(result) << result.error();
    // With complete headers and no body, base is ok, bootstrap treats the empty body as a contract
    // mismatch, and /api/me treats 503 as a server error.
    EXPECT_EQ((*result)["data"]["checks"].dump(),
              Json::array({check("apiBaseUrlReachable", "ok", 503), check("bootstrap", "contract-mismatch", 503),
                           check("meUnauthorizedExpectation", "server-error", 503)})
                  .dump());
}

// The health check turns a reply cut inside its headers into unreachable with a reason, never into
// a status line.
TEST(HealthCheck, RepliesCutInsideTheHeadersAreUnreachable) {
    for (const auto& reply : testing::kUnfinishedHeaderReplies) {
        RawHttpServer raw(reply);
        auto state = make_api_state(raw.base_url(), "dev");
        auto result = dispatch(*state, "api_health_check");
        ASSERT_TRUE(result) << result.error();
        const std::string text = result->get<std::string>();
        EXPECT_EQ(text.rfind("API unreachable: ", 0), 0u) << text << " for " << ::testing::PrintToString(reply);
        EXPECT_GT(text.size(), std::string("API unreachable: ").size()) << text;
    }
    RawHttpServer raw("HTTP/1.1 503 Busy\r\n\r\n");
    auto state = make_api_state(raw.base_url(), "dev");
    auto result = dispatch(*state, "api_health_check");
    ASSERT_TRUE(result) << result.error();
    // The reason phrase comes from the status code, not from the server's own "Busy".
    EXPECT_EQ(*result, "API status: 503 Service Unavailable");
}

TEST(HealthCheck, StatusLineOrFailure) {
    // The expected text is "API status: " followed by status_line_text of the code; 299 has no
    // known phrase.
    struct Case {
        int status;
        const char* expected;
    } cases[] = {
        {200, "API status: 200 OK"},
        {404, "API status: 404 Not Found"},
        {503, "API status: 503 Service Unavailable"},
        {299, "API status: 299 <unknown status code>"},
    };
    for (const auto& c : cases) {
        TestWebService service;
        // The health check requests only the bootstrap path, so only that path needs an answer.
        service.answer("/api/launcher/bootstrap", reply(c.status, "{}"));
        // A single trailing slash on the base URL does not double up in the request path.
        auto state = make_api_state(service.base_url() + "/", "dev");
        auto result = dispatch(*state, "api_health_check");
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, c.expected);
        EXPECT_EQ(service.last_request().path, "/api/launcher/bootstrap");
        // The health check sends no launcher platform header.
        EXPECT_FALSE(service.last_request().has_header("X-Orvane-Launcher-Platform"));
    }
    auto state = make_api_state(testing::refused_base_url(), "dev");
    auto refused = dispatch(*state, "api_health_check");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->get<std::string>().rfind("API unreachable: ", 0), 0u) << *refused;

    TestWebService service;
    ScriptedReply hang;
    hang.hang = true;
    service.answer("/api/launcher/bootstrap", hang);
    // The last argument limits the health check's wait to 300 ms, so the hang also reads as
    // unreachable, like a refusal.
    auto slow = make_api_state(service.base_url(), "dev", "development", 300);
    auto timed_out = dispatch(*slow, "api_health_check");
    ASSERT_TRUE(timed_out);
    EXPECT_EQ(timed_out->get<std::string>().rfind("API unreachable: ", 0), 0u) << *timed_out;
}

TEST(HealthCheck, BothToolsAreForDevModeOnly) {
    TestWebService service;
    auto state = make_api_state(service.base_url(), "player");
    auto smoke = dispatch(*state, "orvane_api_smoke_test");
    // In player mode both tools refuse with an error naming the tool, and no request reaches the
    // service.
    ASSERT_FALSE(smoke);
    EXPECT_EQ(smoke.error(), "orvane_api_smoke_test доступно только в Dev/Admin Mode");
    auto health = dispatch(*state, "api_health_check");
    ASSERT_FALSE(health);
    EXPECT_EQ(health.error(), "api_health_check доступно только в Dev/Admin Mode");
    EXPECT_TRUE(service.requests().empty());

    auto dev = make_api_state(service.base_url(), "dev");
    // Once the HTTP client's lock is broken, both tools return the poisoned-lock error.
    testing::break_lock(dev->http_client);
    EXPECT_EQ(dispatch(*dev, "orvane_api_smoke_test").error(), "poisoned lock: another task failed inside");
    EXPECT_EQ(dispatch(*dev, "api_health_check").error(), "poisoned lock: another task failed inside");
}

TEST(HealthCheck, ReasonPhrases) {
    // Known codes, including 418 and 100, get their standard phrase; 600 gets the unknown
    // placeholder.
    EXPECT_EQ(status_line_text(418), "418 I'm a teapot");
    EXPECT_EQ(status_line_text(600), "600 <unknown status code>");
    EXPECT_EQ(status_line_text(100), "100 Continue");
}

}  // namespace
}  // namespace orvane
