#include <gtest/gtest.h>

#include "platform/http.h"
#include "support/web_service.h"

namespace orvane {
namespace {

using testing::RawHttpServer;

platform::HttpOutcome get(const std::string& url, bool read_body) {
    auto client = platform::make_http_client(5000);
    if (!client) throw std::runtime_error(client.error());
    platform::HttpRequest request;
    request.method = "GET";
    request.url = url + "/api/me";
    request.read_body = read_body;
    return platform::send_http_request(**client, request);
}

TEST(HttpClient, ConnectionClosedInsideTheHeadersIsNoResponse) {
    for (const auto& reply : testing::kUnfinishedHeaderReplies) {
        for (bool read_body : {true, false}) {
            SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(reply) << " read_body=" << read_body);
            RawHttpServer raw(reply);
            auto outcome = get(raw.base_url(), read_body);
            ASSERT_EQ(raw.raw_requests().size(), 1u);
            auto* failure = std::get_if<platform::HttpFailure>(&outcome);
            if (!failure) {
                ADD_FAILURE() << "taken for a response with status " << std::get<platform::HttpResponse>(outcome).status;
                continue;
            }
            EXPECT_FALSE(failure->timed_out);
            EXPECT_FALSE(failure->connect_failed);
            EXPECT_FALSE(failure->description.empty());
        }
    }
}

TEST(HttpClient, ConnectionClosedAfterTheHeadersIsAResponse) {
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

}  // namespace
}  // namespace orvane
