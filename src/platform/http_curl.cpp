#include <curl/curl.h>

#include <cstring>

#include "base/url.h"
#include "platform/http.h"

namespace orvane::platform {

// One easy handle for the run. The handle is reset before every request so no option of one
// request leaks into the next. The session's cookies live in memory in a share object, so the
// cookie engine can be switched off before each reset and on again after it: a reset would lose
// (and leak) the cookie-file list that switches it on.
class HttpClient {
public:
    CURL* handle = nullptr;
    CURLSH* cookies = nullptr;
    long default_timeout_ms = kDefaultTimeoutMs;
};

void HttpClientDeleter::operator()(HttpClient* client) const {
    if (!client)
        return;
    if (client->handle)
        curl_easy_cleanup(client->handle);
    if (client->cookies)
        curl_share_cleanup(client->cookies);
    delete client;
}

namespace {

void apply_client_options(HttpClient& client, long timeout_ms) {
    CURL* h = client.handle;
    curl_easy_setopt(h, CURLOPT_SHARE, client.cookies);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A proxy's answer to CONNECT is no response of the service.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }

// URL text as a URL parser of the web platform sees it: C0 controls and spaces at both ends
// dropped, tabs and line breaks inside removed.
std::string clean_url_text(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_c0_or_space(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && is_c0_or_space(static_cast<unsigned char>(text[end - 1]))) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        out.push_back(c);
    }
    return out;
}

// The absolute http(s) URL to request, or an error saying why it cannot be used.
Expected<std::string> usable_url(const std::string& text) {
    // Parsed as the rest of the launcher parses URLs, so a base that the settings accept is sent
    // in its serialised form (blanks and non-ASCII percent-encoded, '\\' as '/', IDN as ASCII).
    auto parsed = parse_url(clean_url_text(text));
    if (!parsed)
        return Error{"builder error: " + parsed.error()};
    parsed->fragment.reset();
    std::string cleaned = parsed->href();
    CURLU* url = curl_url();
    if (!url)
        return Error{"builder error: out of memory"};
    Expected<std::string> result = Error{"builder error: relative URL without a base"};
    CURLUcode rc = curl_url_set(url, CURLUPART_URL, cleaned.c_str(), 0);
    if (rc != CURLUE_OK) {
        result = Error{std::string("builder error: ") + curl_url_strerror(rc)};
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        char* full = nullptr;
        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(url, CURLUPART_HOST, &host, 0);
        curl_url_get(url, CURLUPART_URL, &full, 0);
        std::string s = scheme ? scheme : "";
        if (s != "http" && s != "https") {
            result = Error{"builder error: URL scheme is not allowed"};
        } else if (!host || !*host) {
            result = Error{"builder error: empty host"};
        } else if (full) {
            result = std::string(full);
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(full);
    }
    curl_url_cleanup(url);
    return result;
}

struct Transfer {
    const HttpRequest* request = nullptr;
    CURL* handle = nullptr;
    std::string body;
    bool body_too_large = false;
    bool headers_done = false;  // status line and headers of the final response are in
    bool skipped_body = false;  // the transfer was ended on purpose after the headers
    long status = 0;
    // Times the request was about to go out on a connection to the service (made or reused,
    // through any proxy tunnel and TLS). None: the service was never reached.
    int attempts = 0;
};

// curl sends a request again on a new connection when a reused one dies before the first byte of
// the reply; the service may have acted on it already (a sign-in, a token), so it goes out once.
int on_prereq(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    return ++t->attempts > 1 ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // Nothing that arrives before the request goes out is the service's answer.
    if (t->attempts == 0)
        return n;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        auto space = line.find(' ');
        if (space != std::string_view::npos && space + 4 <= line.size()) {
            long code = 0;
            for (std::size_t i = space + 1; i < space + 4; ++i) {
                char c = line[i];
                if (c < '0' || c > '9') {
                    code = 0;
                    break;
                }
                code = code * 10 + (c - '0');
            }
            t->status = code;
        }
    } else if (line == "\r\n" || line == "\n") {
        if (t->status >= 200) {
            t->headers_done = true;
            if (!t->request->read_body) {
                t->skipped_body = true;
                return 0;  // end the transfer: nobody reads this body
            }
        }
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (!t->request->read_body) {
        t->skipped_body = true;
        return 0;
    }
    if (t->body.size() + n > t->request->max_body_bytes) {
        t->body_too_large = true;
        return 0;
    }
    if (t->body.empty()) {
        // Room for the announced length at once: growing by doubling holds a large body up to
        // three times while it moves.
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            static_cast<std::uint64_t>(length) <= t->request->max_body_bytes)
            t->body.reserve(static_cast<std::size_t>(length));
    }
    t->body.append(data, n);
    return n;
}

}  // namespace

Expected<HttpClientPtr> make_http_client(long default_timeout_ms) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK)
        return Error{curl_easy_strerror(global)};
    HttpClientPtr client(new HttpClient);
    client->handle = curl_easy_init();
    if (!client->handle)
        return Error{"curl_easy_init failed"};
    client->cookies = curl_share_init();
    if (!client->cookies || curl_share_setopt(client->cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
        return Error{"curl_share_init failed"};
    }
    client->default_timeout_ms = default_timeout_ms;
    apply_client_options(*client, default_timeout_ms);
    return client;
}

Expected<HttpClientPtr> make_http_client() { return make_http_client(kDefaultTimeoutMs); }

bool is_valid_header_value(const std::string& value) {
    for (unsigned char c : value) {
        if (c == '\t')
            continue;
        if (c < 32 || c == 127)
            return false;
    }
    return true;
}

namespace {

// The method, the body and the header list of one request; the list is the caller's to free once
// the transfer is over.
curl_slist* set_method_and_headers(CURL* h, const HttpRequest& request) {
    curl_slist* headers = nullptr;
    // Only the caller's headers go out besides the client's user agent and cookies.
    headers = curl_slist_append(headers, "Accept:");
    headers = curl_slist_append(headers, "Expect:");
    for (const auto& header : request.headers) {
        // curl drops a header whose value is empty or blank; the "name;" form sends it empty.
        bool blank = header.value.find_first_not_of(" \t") == std::string::npos;
        std::string line = blank ? header.name + ";" : header.name + ": " + header.value;
        headers = curl_slist_append(headers, line.c_str());
    }

    const std::string& method = request.method;
    if (request.json_body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.json_body->data());
        if (method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        headers = curl_slist_append(headers, "Content-Type: application/json");
    } else if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        // An empty POST: a zero length and no content type.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
        headers = curl_slist_append(headers, "Content-Type:");
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    return headers;
}

inline constexpr const char* kHeadersCutShort = "Connection closed before the end of the response headers";
inline constexpr const char* kNotSentAgain = "Connection closed before any response; the request is not sent again";

HttpOutcome transfer_outcome(CURLcode code, long status, Transfer& transfer, const char* error_buffer) {
    if (code == CURLE_OK && !transfer.headers_done) {
        // curl accepts a connection closed inside the header section; no response arrived.
        return HttpFailure{false, false, kHeadersCutShort};
    }
    if (code == CURLE_OK) {
        return HttpResponse{static_cast<std::uint16_t>(status), std::move(transfer.body), true};
    }
    if (transfer.headers_done) {
        // The status arrived; only the body could not be read.
        if (status == 0)
            status = transfer.status;
        bool skipped = transfer.skipped_body && !transfer.body_too_large;
        return HttpResponse{static_cast<std::uint16_t>(status), std::string(), skipped};
    }
    HttpFailure failure;
    failure.timed_out = code == CURLE_OPERATION_TIMEDOUT;
    // Refused, unresolved, TLS or proxy tunnel failed, or out of time on the way: the request
    // never went out. (The connect timers cannot tell: they stay zero on a reused connection.)
    failure.connect_failed = transfer.attempts == 0;
    if (transfer.attempts > 1) {
        failure.description = kNotSentAgain;
        return failure;
    }
    failure.description = curl_easy_strerror(code);
    if (error_buffer[0])
        failure.description += std::string(" (") + error_buffer + ")";
    return failure;
}

}  // namespace

HttpOutcome send_http_request(HttpClient& client, const HttpRequest& request) {
    auto url = usable_url(request.url);
    if (!url)
        return HttpFailure{false, false, url.error()};
    for (const auto& header : request.headers) {
        if (!is_valid_header_value(header.value)) {
            return HttpFailure{false, false, "builder error: invalid header value for " + header.name};
        }
    }

    CURL* h = client.handle;
    // Frees the cookie-file list; the cookies stay in the share.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(h);
    apply_client_options(client, request.timeout_ms.value_or(client.default_timeout_ms));
    curl_easy_setopt(h, CURLOPT_URL, url->c_str());

    curl_slist* headers = set_method_and_headers(h, request);

    Transfer transfer;
    transfer.handle = h;
    transfer.request = &request;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, on_prereq);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
    char error_buffer[CURL_ERROR_SIZE];
    error_buffer[0] = '\0';
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);

    CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    // The request's buffers belong to this call only.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    return transfer_outcome(code, status, transfer, error_buffer);
}

void clear_http_cookies(HttpClient& client) { curl_easy_setopt(client.handle, CURLOPT_COOKIELIST, "ALL"); }

std::optional<std::string> http_reason_phrase(std::uint16_t status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return std::nullopt;
    }
}

}  // namespace orvane::platform
