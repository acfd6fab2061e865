#pragma once
// Loopback web services for the tests (127.0.0.1 or ::1 only): a scripted stand-in for the
// project's web service that records what it receives, and a raw responder for replies that a
// well-behaved server library would never send.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::testing {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool has_header(const std::string& name) const;
    std::string header(const std::string& name) const;  // empty when absent
    std::string cookies() const { return header("Cookie"); }
};

struct ScriptedReply {
    int status = 200;
    std::string body = R"({"ok":true,"data":{}})";
    std::string content_type = "application/json";
    std::vector<std::string> set_cookies;  // Set-Cookie values
    bool hang = false;                     // never answer (until the service stops)
    std::chrono::milliseconds delay{0};    // how long the reply is held back (ended early when the service stops)
};

// Serves "/" and the thirteen endpoints. By default: the sign-in sets the session cookie
// orvane_session=test-session; "/api/me" answers the user with that cookie and 401 without it;
// every other endpoint answers {"ok":true,"data":{"endpoint": PATH}}.
class TestWebService {
public:
    explicit TestWebService(const std::string& host = "127.0.0.1");
    ~TestWebService();
    TestWebService(const TestWebService&) = delete;
    TestWebService& operator=(const TestWebService&) = delete;

    std::string base_url() const;
    // Every request to this path (any method) gets this reply from now on.
    void answer(const std::string& path, ScriptedReply reply);
    // The sign-in asks for this second factor until a request carries it.
    void require_two_factor(const std::string& code);
    std::vector<RecordedRequest> requests() const;
    RecordedRequest last_request() const;  // throws when none arrived

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// One connection a RawHttpServer served, once it ended.
struct RawExchange {
    std::string request;
    bool client_went_first = false;  // the client ended it while the server still held it open
};

// Answers every connection with the same bytes, then closes it; keeps each raw request. With
// `keep_open` it stays silent after the bytes until the client goes (or the server stops).
class RawHttpServer {
public:
    explicit RawHttpServer(std::string response_bytes, const std::string& host = "127.0.0.1", bool keep_open = false);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    std::string base_url() const;
    std::vector<std::string> raw_requests() const;
    // The first `count` connections once they have ended, which a client's answer may come before;
    // waits for them, bounded only against a hang, and gives fewer when they never came.
    std::vector<RawExchange> ended_exchanges(std::size_t count) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A key and a self-signed certificate for 127.0.0.1, made for this test run; the certificate is
// kept in a PEM file for a client to trust.
class TlsIdentity {
public:
    TlsIdentity();
    ~TlsIdentity();
    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;

    std::string certificate_file() const;

    struct Impl;

private:
    friend class KeptConnectionServer;
    std::unique_ptr<Impl> impl_;
};

// Gives the calling process a mount table of its own in which the HTTP client trusts `identity`'s
// certificate alone (it is mounted over the client's default CA file). Call it in a child. Gives
// why the machine refused, or an empty text.
std::string trust_only_in_own_namespace(const TlsIdentity& identity);

// Keeps every connection open and answers its first `answered` requests with a small JSON reply;
// the request after those is read whole and its connection closed without a byte in reply, as a
// server or balancer that drops a kept connection does.
//
// With a `tunnel` identity it also plays the HTTPS proxy in front of itself: every connection
// opens with a CONNECT, answered "200 Connection established", and then speaks TLS as the
// identity. base_url() is then an https URL of this server and proxy_url() the proxy to use.
class KeptConnectionServer {
public:
    explicit KeptConnectionServer(int answered = 1, const TlsIdentity* tunnel = nullptr);
    ~KeptConnectionServer();
    KeptConnectionServer(const KeptConnectionServer&) = delete;
    KeptConnectionServer& operator=(const KeptConnectionServer&) = delete;

    std::string base_url() const;
    std::string proxy_url() const;
    int connections() const;  // accepted so far
    // Every request received, in order; behind a tunnel each connection's CONNECT too.
    std::vector<std::string> raw_requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Replies whose connection closes before the header section's empty line: no response arrived.
inline const std::vector<std::string> kUnfinishedHeaderReplies = {
    "HTTP/1.1 200 OK\r\n",
    "HTTP/1.1 200 OK\r\nContent-Le",
    "HTTP/1.1 503 Busy\r\n",
    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n",
    "HTTP/1.1 200 O",
    "HTTP/1.1 100 Continue\r\n\r\n",
    "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n",
};

// A loopback address where nothing listens: connections are refused.
std::string refused_base_url();
// The same address with the https scheme.
std::string refused_https_base_url();

// Ways a proxy answers CONNECT (a RawHttpServer standing in for it) without a tunnel ever
// carrying a byte of the service: no response of the service can arrive.
struct ProxyTunnelFailure {
    const char* name;
    std::string reply;
    bool stays_silent;  // keeps the connection open after the reply
};
// The client's time-out before a proxy that stays silent. Only a time-out ends that exchange, so
// its length changes no outcome; this one leaves a busy machine time to reach the proxy. Before a
// proxy that closes, a client keeps its default time-out: a close is not told from silence by speed.
inline constexpr long kSilentProxyTimeoutMs = 1000;
inline const std::vector<ProxyTunnelFailure> kProxyTunnelFailures = {
    {"established, then closed", "HTTP/1.1 200 Connection established\r\n\r\n", false},
    {"established, then silent", "HTTP/1.1 200 Connection established\r\n\r\n", true},
    {"refused",
     "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
     "Content-Length: 6\r\n\r\ndenied",
     false},
    {"closed unanswered", "", false},
};

// The proxy variables that send https requests through `proxy_url`, no host exempt; for a
// ScopedEnv around the requests (the client reads them for each new connection).
std::map<std::string, std::optional<std::string>> https_proxy_env(const std::string& proxy_url);

}  // namespace orvane::testing
