#pragma once
// The one HTTP client of the run (libcurl): in-memory cookie store shared by every request,
// 15-second default time-out, the launcher's user agent, redirects not followed.
#include <memory>
#include <string>

#include "core/result.h"

namespace orvane::platform {

inline constexpr const char* kUserAgent = "OrvaneLauncher/0.1.0";
inline constexpr long kDefaultTimeoutMs = 15000;

class HttpClient;

struct HttpClientDeleter {
    void operator()(HttpClient* client) const;
};
using HttpClientPtr = std::unique_ptr<HttpClient, HttpClientDeleter>;

Expected<HttpClientPtr> make_http_client();

}  // namespace orvane::platform
