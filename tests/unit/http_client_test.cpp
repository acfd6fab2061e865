/*
 * Drives the platform HTTP client against local test servers and checks how each exchange ends: as
 * an HttpResponse, or as an HttpFailure with its timed_out and connect_failed marks. RawHttpServer
 * answers with fixed bytes and records what it received, also when it acts as a proxy.
 * KeptConnectionServer keeps connections open for a set number of requests, counts them, and can
 * be reached through its own proxy_url. The cases fix where a response begins, which is only once
 * the service's own header section has been read, and that a request lost on a dying kept
 * connection is not sent again.
 */
#include <gtest/gtest.h>

#include "platform/http.h"
#include "support/process_runner.h"
#include "support/test_support.h"
#include "support/web_service.h"

namespace orvane {
namespace {

using testing::KeptConnectionServer;
using testing::RawHttpServer;

// Makes a client with a time-out of 5000 and sends one GET to the server's /api/me. A client that
// cannot be made throws its error, which fails the calling test.
platform::HttpOutcome get(const std::string& url, bool read_body) {
    auto client = platform::make_http_client(5000);
    if (!client)
        throw std::runtime_error(client.error());
    platform::HttpRequest request;
    request.method = "GET";
    request.url = url + "/api/me";
    request.read_body = read_body;
    return platform::send_http_request(**client, request);
}

TEST(HttpClient, ConnectionClosedInsideTheHeadersIsNoResponse) {
    for (const auto& reply : testing::kUnfinishedHeaderReplies) {
        // Each cut-off reply is tried with the body both read and not read, since a reply that
        // ends inside the header section must fail either way.
        for (bool read_body : {true, false}) {
            SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(reply) << " read_body=" << read_body);
            RawHttpServer raw(reply);
            auto outcome = get(raw.base_url(), read_body);
            // Exactly one request reached the server: the client did not try again after the
            // close.
            ASSERT_EQ(raw.raw_requests().size(), 1u);
            auto* failure = std::get_if<platform::HttpFailure>(&outcome);
            // ADD_FAILURE with continue, not an assertion, so the remaining replies are still
            // tried.
            if (!failure) {
                ADD_FAILURE() << "taken for a response with status "
                              << std::get<platform::HttpResponse>(outcome).status;
                continue;
            }
            // The connection was made and then closed, so the failure is neither a time-out nor a
            // connect failure.
            EXPECT_FALSE(failure->timed_out);
            EXPECT_FALSE(failure->connect_failed);
            EXPECT_FALSE(failure->description.empty());
        }
    }
}

TEST(HttpClient, ConnectionClosedAfterTheHeadersIsAResponse) {
    // body_ok is false when the header section arrived but a Content-Length body was cut short,
    // and the status still counts. A 100 Continue header section is passed over, and the 204 after
    // it is the response.
    struct Case {
        std::string reply;
        bool read_body;
        int status;
        std::string body;
        bool body_ok;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", true, 200, "", true},
        {"HTTP/1.1 503 Busy\r\n\r\n", true, 503, "", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", true, 200, "{}", true},
        // The body is cut short: the response stands, its body could not be read.
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ok\":", true, 200, "", false},
        {"HTTP/1.1 503 Busy\r\nContent-Length: 100\r\n\r\n", true, 503, "", false},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", true, 204, "", true},
        // Nobody reads the body, so its end does not matter.
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ok\":", false, 200, "", true},
        {"HTTP/1.1 503 Busy\r\n\r\n", false, 503, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.reply) << " read_body=" << c.read_body);
        RawHttpServer raw(c.reply);
        auto outcome = get(raw.base_url(), c.read_body);
        auto* response = std::get_if<platform::HttpResponse>(&outcome);
        ASSERT_NE(response, nullptr) << std::get<platform::HttpFailure>(outcome).description;
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        EXPECT_EQ(response->body_ok, c.body_ok);
    }
}

TEST(HttpClient, AProxyThatOpensNoTunnelGivesNoResponse) {
    // Only the service's own header section is a response; the proxy's answer to CONNECT is not.
    // A proxy that closes ends the exchange before any time-out could; a silent one, only the
    // client's time-out ends.
    for (const auto& proxy_case : testing::kProxyTunnelFailures) {
        SCOPED_TRACE(proxy_case.name);
        RawHttpServer proxy(proxy_case.reply, "127.0.0.1", proxy_case.stays_silent);
        // The environment setting lives for the whole loop body, so the client made next and its
        // request both go through this proxy.
        testing::ScopedEnv env(testing::https_proxy_env(proxy.base_url()));
        // A silent proxy is only ended by the client's time-out, so that case gets
        // kSilentProxyTimeoutMs and the others the default.
        auto client = platform::make_http_client(proxy_case.stays_silent ? testing::kSilentProxyTimeoutMs
                                                                         : platform::kDefaultTimeoutMs);
        ASSERT_TRUE(client);
        platform::HttpRequest request;
        request.method = "GET";
        request.url = testing::refused_https_base_url() + "/api/me";
        auto outcome = platform::send_http_request(**client, request);
        auto* failure = std::get_if<platform::HttpFailure>(&outcome);
        ASSERT_NE(failure, nullptr) << "taken for a response with status "
                                    << std::get<platform::HttpResponse>(outcome).status;
        // timed_out is set exactly for the silent proxy, while connect_failed is set in every case
        // since no tunnel to the service was opened.
        EXPECT_EQ(failure->timed_out, proxy_case.stays_silent) << failure->description;
        EXPECT_TRUE(failure->connect_failed) << failure->description;
        const auto exchanges = proxy.ended_exchanges(1);
        ASSERT_EQ(exchanges.size(), 1u);
        EXPECT_EQ(exchanges[0].client_went_first, proxy_case.stays_silent);
        EXPECT_EQ(exchanges[0].request.rfind("CONNECT 127.0.0.1:", 0), 0u) << exchanges[0].request;
        EXPECT_EQ(proxy.raw_requests().size(), 1u);
    }
}

platform::HttpRequest request_of(const std::string& method, const std::string& url) {
    platform::HttpRequest request;
    request.method = method;
    request.url = url;
    // Only POST carries a JSON body, so the tests also check that a request with a body is not
    // sent again.
    if (method == "POST")
        request.json_body = R"({"password":"pw"})";
    return request;
}

TEST(HttpClient, ARequestWhoseKeptConnectionDiesIsNotSentAgain) {
    for (const char* method : {"POST", "GET", "DELETE"}) {
        SCOPED_TRACE(method);
        // With 1 the server answers one request on a connection, and the failure below shows that
        // the kept connection dies under the next.
        KeptConnectionServer server(1);
        auto client = platform::make_http_client(5000);
        ASSERT_TRUE(client);
        auto first = platform::send_http_request(**client, request_of("GET", server.base_url() + "/api/me"));
        ASSERT_TRUE(std::holds_alternative<platform::HttpResponse>(first));

        auto second = platform::send_http_request(**client, request_of(method, server.base_url() + "/api/x"));
        auto* failure = std::get_if<platform::HttpFailure>(&second);
        ASSERT_NE(failure, nullptr) << "answered with " << std::get<platform::HttpResponse>(second).status;
        // The request went out and the connection then died, so this is neither a time-out nor a
        // connect failure.
        EXPECT_FALSE(failure->timed_out);
        EXPECT_FALSE(failure->connect_failed);
        EXPECT_FALSE(failure->description.empty());
        auto received = server.raw_requests();
        ASSERT_EQ(received.size(), 2u);
        // The second request the server received is this method's /api/x, and no copy of it
        // follows.
        EXPECT_EQ(received[1].rfind(std::string(method) + " /api/x ", 0), 0u) << received[1];

        // The next request is sent, on a new connection, and answered.
        auto third = platform::send_http_request(**client, request_of("GET", server.base_url() + "/api/me"));
        ASSERT_TRUE(std::holds_alternative<platform::HttpResponse>(third));
        // Three requests in all: the one that failed was not repeated before the third.
        EXPECT_EQ(server.raw_requests().size(), 3u);
    }
}

// An outcome in one line: the response's status, or the failure with its marks.
std::string describe(const platform::HttpOutcome& outcome) {
    if (auto* response = std::get_if<platform::HttpResponse>(&outcome))
        return "response " + std::to_string(response->status);
    // Example: a failure with timed_out set and description x reads "failure (timed out): x".
    const auto& failure = std::get<platform::HttpFailure>(outcome);
    return std::string("failure") + (failure.timed_out ? " (timed out)" : "") +
           (failure.connect_failed ? " (not connected)" : "") + ": " + failure.description;
}

TEST(HttpClient, BehindAProxyTheNewTunnelsAnswerIsNoResponse) {
    // The kept tunnel dies under the second request. The client opens a new one, and its proxy
    // answers "200 Connection established" before the request would go out a second time: it
    // does not go out, and that answer is no response of the service.
    testing::TlsIdentity identity;
    // The work runs in a child process and comes back as one text. When trust for the test's
    // certificate cannot be set up there, the text starts with "refused: " and the parent skips
    // the test.
    std::string outcome = testing::run_in_child([&] {
        if (std::string refused = testing::trust_only_in_own_namespace(identity); !refused.empty())
            return "refused: " + refused;
        KeptConnectionServer service(1, &identity);
        testing::ScopedEnv env(testing::https_proxy_env(service.proxy_url()));
        auto client = platform::make_http_client(5000);
        if (!client)
            return client.error();
        std::string text;
        for (const char* method : {"GET", "POST", "GET"})
            text +=
                describe(platform::send_http_request(**client, request_of(method, service.base_url() + "/api/me"))) +
                "\n";
        // The base URL without its first 8 characters is the server's authority. It is replaced by
        // SERVICE below so the expected text need not hold the server's address.
        const std::string authority = service.base_url().substr(8);
        for (std::string received : service.raw_requests()) {
            // Only each request's first line is kept.
            received.erase(received.find("\r\n"));
            if (auto at = received.find(authority); at != std::string::npos)
                received.replace(at, authority.size(), "SERVICE");
            text += received + "\n";
        }
        return text;
    });
    if (outcome.rfind("refused: ", 0) == 0)
        GTEST_SKIP() << "the client cannot be made to trust the test's certificate here (" << outcome.substr(9) << ")";
    // Three outcomes come first, then the first line of every request the service got. The kept
    // tunnel carries GET and POST, the second CONNECT carries no POST, and a third tunnel carries
    // the last GET.
    EXPECT_EQ(outcome,
              "response 200\n"
              "failure: Connection closed before any response; the request is not sent again\n"
              "response 200\n"
              "CONNECT SERVICE HTTP/1.1\n"
              "GET /api/me HTTP/1.1\n"
              "POST /api/me HTTP/1.1\n"
              "CONNECT SERVICE HTTP/1.1\n"  // the new tunnel: opened, and nothing sent through it
              "CONNECT SERVICE HTTP/1.1\n"
              "GET /api/me HTTP/1.1\n");
}

TEST(HttpClient, AnsweredRequestsShareOneConnection) {
    KeptConnectionServer server(4);
    auto client = platform::make_http_client(5000);
    ASSERT_TRUE(client);
    for (const char* method : {"GET", "POST", "DELETE", "GET"}) {
        auto outcome = platform::send_http_request(**client, request_of(method, server.base_url() + "/api/me"));
        auto* response = std::get_if<platform::HttpResponse>(&outcome);
        ASSERT_NE(response, nullptr) << method << ": " << std::get<platform::HttpFailure>(outcome).description;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, R"({"ok":true,"data":{}})");
    }
    EXPECT_EQ(server.raw_requests().size(), 4u);
    // Four answered requests of mixed methods over one connection: the client keeps it and reuses
    // it.
    EXPECT_EQ(server.connections(), 1);
}

}  // namespace
}  // namespace orvane
