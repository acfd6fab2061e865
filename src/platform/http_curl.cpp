#include <curl/curl.h>

#include "platform/http.h"

namespace orvane::platform {

// One easy handle for the run: its cookie engine keeps the session's cookies in memory.
class HttpClient {
public:
    CURL* handle = nullptr;
};

void HttpClientDeleter::operator()(HttpClient* client) const {
    if (client && client->handle) curl_easy_cleanup(client->handle);
    delete client;
}

Expected<HttpClientPtr> make_http_client() {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) return Error{curl_easy_strerror(global)};
    CURL* handle = curl_easy_init();
    if (!handle) return Error{"curl_easy_init failed"};
    HttpClientPtr client(new HttpClient);
    client->handle = handle;
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kDefaultTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    return client;
}

}  // namespace orvane::platform
