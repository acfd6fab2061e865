#pragma once
// The one HTTP client of the run (libcurl): in-memory cookie store shared by every request,
// 15-second default time-out, the launcher's user agent, redirects not followed (a sign-in body
// must never be re-sent to another origin), and no request sent a second time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "deployment.h"

namespace orvane::platform {

inline constexpr const char* kUserAgent = "OrvaneLauncher/" ORVANE_LAUNCHER_VERSION;
inline constexpr long kDefaultTimeoutMs = 15000;
// Bodies beyond this size are not kept in memory: reading them counts as a failed body read.
inline constexpr std::size_t kDefaultMaxBodyBytes = 64u * 1024u * 1024u;

class HttpClient;

struct HttpClientDeleter {
    void operator()(HttpClient* client) const;
};
using HttpClientPtr = std::unique_ptr<HttpClient, HttpClientDeleter>;

Expected<HttpClientPtr> make_http_client();
// The same client with another default time-out (tests use a short one).
Expected<HttpClientPtr> make_http_client(long default_timeout_ms);

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method;  // "GET", "POST", "DELETE"
    std::string url;
    std::vector<HttpHeader> headers;  // sent in this order after the client's own
    // Sent as the body with the content type application/json; none sends no body.
    std::optional<std::string> json_body;
    std::optional<long> timeout_ms;  // none: the client's default
    // False: the transfer ends as soon as the status and headers are in; the body is not read.
    bool read_body = true;
    std::size_t max_body_bytes = kDefaultMaxBodyBytes;
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;     // raw bytes; empty when not read
    bool body_ok = true;  // false when reading the body failed (it is then empty)
};

// No response arrived. Both marks may be set (a connection attempt that timed out).
struct HttpFailure {
    bool timed_out = false;
    // The request never went out: no connection to the service came up (refused, unresolved,
    // TLS or a proxy's tunnel failed).
    bool connect_failed = false;
    std::string description;  // the client's own wording; never holds request bodies
};

using HttpOutcome = std::variant<HttpResponse, HttpFailure>;

// A request whose URL does not parse (or is not http/https) or whose header values hold a control
// character is never sent: it fails as an HttpFailure with neither mark set.
HttpOutcome send_http_request(HttpClient& client, const HttpRequest& request);

// Forgets every cookie of the run.
void clear_http_cookies(HttpClient& client);

// The standard reason phrase of a status code ("OK", "Not Found"), or none.
std::optional<std::string> http_reason_phrase(std::uint16_t status);

// True when the header value may be sent: no byte 0-8, 10-31 or 127 (tab and bytes above 127 pass).
bool is_valid_header_value(const std::string& value);

}  // namespace orvane::platform
