/*
 * Starts small HTTP services on the loopback for tests, each serving from its own thread, with a
 * mutex guarding everything the test reads back. TestWebService answers every path: with a
 * scripted reply where one is set, otherwise with default login and session behaviour that can
 * demand a two-factor code. RawHttpServer sends the same fixed bytes on each connection, one
 * connection at a time. KeptConnectionServer answers a set number of requests per kept connection,
 * optionally behind a CONNECT tunnel that switches to TLS with a TlsIdentity's self-signed
 * certificate. Each destructor releases waiting work, then joins the threads before the objects
 * they use go away.
 */
#include "support/web_service.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/process_runner.h"

namespace orvane::testing {

// Header names are matched regardless of case, as HTTP treats them.
bool RecordedRequest::has_header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// Gives the first matching header's value, or an empty string when there is none, so an absent
// header and an empty one look alike; has_header tells them apart.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::string();
}

namespace {

// The login reply sets this cookie, and /api/me looks for the same text anywhere in the request's
// Cookie header.
constexpr const char* kSessionCookie = "orvane_session=test-session";

std::string url_host(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

// The mutex guards released, recorded, scripted and two_factor_code, which handler threads and the
// test's own thread both touch.
struct TestWebService::Impl {
    httplib::Server server;
    std::thread thread;
    std::string host;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable released_cv;
    bool released = false;
    std::vector<RecordedRequest> recorded;
    std::map<std::string, ScriptedReply> scripted;
    std::string two_factor_code;

    // A hanging reply waits until the service is released or 60 s pass, then returns with the
    // response untouched. A delayed reply waits for its delay or for release, whichever comes
    // first, so a destructor cuts delays short.
    void send(httplib::Response& res, const ScriptedReply& reply) {
        if (reply.hang) {
            std::unique_lock<std::mutex> lock(mutex);
            // Bounded so a forgotten service never keeps a test run alive.
            released_cv.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
            return;
        }
        if (reply.delay.count() > 0) {
            std::unique_lock<std::mutex> lock(mutex);
            released_cv.wait_for(lock, reply.delay, [&] { return released; });
        }
        res.status = reply.status;
        for (const auto& cookie : reply.set_cookies) res.headers.emplace("Set-Cookie", cookie);
        res.set_content(reply.body, reply.content_type.c_str());
    }

    // Connection address and port entries are left out of the record, so recorded headers do not
    // vary with the ports of a run.
    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest record{req.method, req.path, req.body, {}};
        for (const auto& [key, value] : req.headers) {
            if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT")
                continue;
            record.headers.emplace_back(key, value);
        }
        // The lookup is copied out under the lock and sent after it is let go: send locks the same
        // mutex to wait, and a non-recursive mutex already held would deadlock.
        std::optional<ScriptedReply> reply;
        std::string code;
        {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.push_back(record);
            // An exact path match overrides the default reply for that path, whatever the method.
            if (auto it = scripted.find(req.path); it != scripted.end())
                reply = it->second;
            code = two_factor_code;
        }
        if (reply)
            return send(res, *reply);
        send(res, default_reply(record, code));
    }

    // A login body that does not parse as JSON yields a value that is not an object, so it fails
    // the two-factor check. Example: after require_two_factor("123456"), a body
    // {"twoFactorCode":"000000"} gets 401 with twoFactorRequired; with no code required, any body
    // signs in.
    static ScriptedReply default_reply(const RecordedRequest& req, const std::string& two_factor_code) {
        ScriptedReply reply;
        if (req.path == "/") {
            reply.body = "Orvane test service";
            reply.content_type = "text/plain";
        } else if (req.path == "/api/auth/login") {
            auto body = nlohmann::json::parse(req.body, nullptr, false);
            if (!two_factor_code.empty() &&
                !(body.is_object() && body.contains("twoFactorCode") && body["twoFactorCode"] == two_factor_code)) {
                reply.status = 401;
                reply.body = R"({"ok":false,"error":"Two-factor code required","twoFactorRequired":true})";
            } else {
                reply.body = R"({"ok":true,"data":{"user":{"username":"tester","email":"tester@example.org"}}})";
                reply.set_cookies = {std::string(kSessionCookie) + "; Path=/; HttpOnly"};
            }
        } else if (req.path == "/api/me") {
            if (req.cookies().find(kSessionCookie) != std::string::npos) {
                reply.body = R"({"ok":true,"data":{"user":{"username":"tester","email":"tester@example.org"}}})";
            } else {
                reply.status = 401;
                reply.body = R"({"ok":false,"error":"Not signed in"})";
            }
        } else {
            // Any other path echoes itself: "/api/x" gives
            // {"ok":true,"data":{"endpoint":"/api/x"}}.
            reply.body = nlohmann::json{{"ok", true}, {"data", {{"endpoint", req.path}}}}.dump();
        }
        return reply;
    }
};

// The same handler serves GET, POST, DELETE and PUT for every path through the ".*" pattern.
// Binding asks for any free port, and the constructor returns only once the server reports
// running, so a test's first request meets a running service.
TestWebService::TestWebService(const std::string& host) : impl_(std::make_unique<Impl>()) {
    impl_->host = host;
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
    impl_->server.Get(".*", handler);
    impl_->server.Post(".*", handler);
    impl_->server.Delete(".*", handler);
    impl_->server.Put(".*", handler);
    impl_->server.set_tcp_nodelay(true);
    impl_->port = impl_->server.bind_to_any_port(host);
    // A port of zero or below means the bind failed.
    if (impl_->port <= 0)
        throw std::runtime_error("cannot bind the test web service to " + host);
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Release comes first, so handlers waiting in send end before the server is stopped and its thread
// joined.
TestWebService::~TestWebService() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->released = true;
    }
    impl_->released_cv.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string TestWebService::base_url() const {
    return "http://" + url_host(impl_->host) + ":" + std::to_string(impl_->port);
}

// Replaces any earlier reply for the same path; requests handled afterwards get it.
void TestWebService::answer(const std::string& path, ScriptedReply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->scripted[path] = std::move(reply);
}

void TestWebService::require_two_factor(const std::string& code) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->two_factor_code = code;
}

// A copy, so the test can read it while requests keep arriving.
std::vector<RecordedRequest> TestWebService::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorded;
}

RecordedRequest TestWebService::last_request() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->recorded.empty())
        throw std::runtime_error("the test web service received no request");
    return impl_->recorded.back();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The address is zeroed, so port 0 is bound and the kernel chooses a port, which getsockname reads
// back into `port`. A host with a colon is bound as IPv6, any other as IPv4.
int listen_socket(const std::string& host, int& port) {
    bool v6 = host.find(':') != std::string::npos;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, host.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        close(fd);
        throw std::runtime_error("bind failed on " + host);
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
              : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    return fd;
}

// The length of the first whole request in `data` (its head and as many body bytes as
// Content-Length says), or 0 while it is incomplete.
std::size_t whole_request_size(const std::string& data) {
    // The head is lowercased so Content-Length is found in any case. Example: "\r\n\r\n" at index
    // 60 and "content-length: 5" give 60 + 4 + 5 = 69, returned only once data holds 69 bytes.
    // With no Content-Length, the head alone is the request.
    auto head_end = data.find("\r\n\r\n");
    if (head_end == std::string::npos)
        return 0;
    std::string head = data.substr(0, head_end);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto cl = head.find("content-length:");
    std::size_t size = head_end + 4 + (cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 15)));
    return data.size() >= size ? size : 0;
}

// Reads one request: the head, then as many body bytes as Content-Length says.
std::string read_request(int fd) {
    // Each wait lasts up to 2 s. Reading ends at a quiet spell, a closed or failed peer, or a
    // whole request, and whatever arrived is returned, even if incomplete.
    std::string data;
    char buf[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)
            break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
        if (whole_request_size(data))
            break;
    }
    return data;
}

// The next client of a listening socket, or -1 when none came within 50 ms (so a loop can look
// at its stop flag).
int accept_within_50ms(int fd) {
    // Gives the accepted descriptor, or -1 when the wait times out or fails.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0)
        return -1;
    return accept(fd, nullptr, nullptr);
}

}  // namespace

// One connection is served at a time. The raw request is recorded before the reply is sent, and
// the exchange is added to `ended` only after the connection is closed.
struct RawHttpServer::Impl {
    std::string host;
    std::string response;
    bool keep_open = false;
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable ended_cv;
    std::vector<std::string> raw;
    std::vector<RawExchange> ended;

    void run() {
        while (!stop) {
            int client = accept_within_50ms(fd);
            if (client < 0)
                continue;
            std::string request = read_request(client);
            {
                std::lock_guard<std::mutex> lock(mutex);
                raw.push_back(request);
            }
            // A send may write only part of the bytes, so it loops; MSG_NOSIGNAL turns a vanished
            // client into an error instead of SIGPIPE.
            std::size_t sent = 0;
            while (sent < response.size()) {
                ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            // Silent from here on; whatever the client still sends is dropped.
            bool client_went_first = false;
            // With keep_open, the connection stays until the client closes it or the server stops,
            // and client_went_first records whether the client ended it. Without keep_open, it is
            // closed right after the response, and the flag stays false.
            while (keep_open && !stop && !client_went_first) {
                pollfd c{client, POLLIN, 0};
                if (poll(&c, 1, 50) <= 0)
                    continue;
                char buf[4096];
                client_went_first = recv(client, buf, sizeof buf, 0) <= 0;
            }
            shutdown(client, SHUT_RDWR);
            close(client);
            {
                std::lock_guard<std::mutex> lock(mutex);
                ended.push_back({request, client_went_first});
            }
            ended_cv.notify_all();
        }
    }
};

RawHttpServer::RawHttpServer(std::string response_bytes, const std::string& host, bool keep_open)
    : impl_(std::make_unique<Impl>()) {
    impl_->host = host;
    impl_->response = std::move(response_bytes);
    impl_->keep_open = keep_open;
    impl_->fd = listen_socket(host, impl_->port);
    if (listen(impl_->fd, 16) != 0)
        throw std::runtime_error("listen failed");
    impl_->thread = std::thread([this] { impl_->run(); });
}

// The run loop sees the stop flag within about 50 ms of an accept wait, though a request being
// read can hold it up to 2 s per wait; only after the join is the listening socket closed.
RawHttpServer::~RawHttpServer() {
    impl_->stop = true;
    if (impl_->thread.joinable())
        impl_->thread.join();
    close(impl_->fd);
}

std::string RawHttpServer::base_url() const {
    return "http://" + url_host(impl_->host) + ":" + std::to_string(impl_->port);
}

std::vector<std::string> RawHttpServer::raw_requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->raw;
}

// Waits up to 60 s for `count` ended exchanges, then gives the first min(count, ended) of them, so
// fewer mean the wait timed out.
std::vector<RawExchange> RawHttpServer::ended_exchanges(std::size_t count) const {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->ended_cv.wait_for(lock, std::chrono::seconds(60), [&] { return impl_->ended.size() >= count; });
    return {impl_->ended.begin(),
            impl_->ended.begin() + static_cast<std::ptrdiff_t>(std::min(count, impl_->ended.size()))};
}

struct TlsIdentity::Impl {
    TempDir dir;
    SSL_CTX* context = nullptr;
};

TlsIdentity::TlsIdentity() : impl_(std::make_unique<Impl>()) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert)
        throw std::runtime_error("cannot make a test key");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* alt_name = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, alt_name, -1);
    X509_EXTENSION_free(alt_name);
    X509_sign(cert, key, EVP_sha256());

    FILE* file = std::fopen(certificate_file().c_str(), "w");
    if (!file)
        throw std::runtime_error("cannot write the test certificate");
    PEM_write_X509(file, cert);
    std::fclose(file);
    impl_->context = SSL_CTX_new(TLS_server_method());
    if (!impl_->context || SSL_CTX_use_certificate(impl_->context, cert) != 1 ||
        SSL_CTX_use_PrivateKey(impl_->context, key) != 1)
        throw std::runtime_error("cannot set up the test TLS service");
    X509_free(cert);
    EVP_PKEY_free(key);
}

TlsIdentity::~TlsIdentity() { SSL_CTX_free(impl_->context); }

std::string TlsIdentity::certificate_file() const { return (impl_->dir.path() / "cert.pem").string(); }

// Asks libcurl for its default CA file and mounts this identity's certificate over that path, so a
// client in this namespace trusts the test certificate in place of the system's. Without a default
// CA file, it returns that reason and mounts nothing.
std::string trust_only_in_own_namespace(const TlsIdentity& identity) {
    CURL* curl = curl_easy_init();
    char* ca_file = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CAINFO, &ca_file);
    std::string target = ca_file ? ca_file : "";
    curl_easy_cleanup(curl);
    if (target.empty())
        return "the HTTP client has no default CA file";
    return mount_in_own_namespace({{identity.certificate_file(), target}});
}

namespace {

// One connection of a test server, in the clear or inside TLS.
struct Channel {
    int fd = -1;
    SSL* tls = nullptr;

    // The bytes that arrived; 0 once the peer is gone; -1 when none came within 50 ms.
    ssize_t receive(char* buf, std::size_t size) {
        // Bytes TLS has already decrypted do not show on the socket, so poll only when none are
        // pending. A failed recv or SSL_read reads as 0, the same as a peer that is gone.
        if (!tls || SSL_pending(tls) == 0) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                return -1;
        }
        if (!tls)
            return std::max<ssize_t>(recv(fd, buf, size, 0), 0);
        return std::max(SSL_read(tls, buf, static_cast<int>(size)), 0);
    }

    // One write either way; a short write counts as failure.
    bool send_all(const std::string& bytes) {
        if (tls)
            return SSL_write(tls, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
};

}  // namespace

// Each accepted connection gets its own thread, kept in `connections` until the destructor joins
// it. `answered` is how many requests per connection get the fixed reply; with `tunnel` set, each
// connection must start with a CONNECT.
struct KeptConnectionServer::Impl {
    int answered = 1;
    SSL_CTX* tunnel = nullptr;
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::vector<std::thread> connections;
    std::vector<std::string> raw;

    // Takes the next whole request out of `data`, reading more as it comes; none once the peer
    // is gone or the server stops.
    std::optional<std::string> next_request(Channel& channel, std::string& data) {
        char buf[4096];
        while (!stop) {
            if (std::size_t size = whole_request_size(data)) {
                std::string request = data.substr(0, size);
                data.erase(0, size);
                std::lock_guard<std::mutex> lock(mutex);
                raw.push_back(request);
                return request;
            }
            ssize_t n = channel.receive(buf, sizeof buf);
            if (n == 0)
                break;
            if (n > 0)
                data.append(buf, static_cast<std::size_t>(n));
        }
        return std::nullopt;
    }

    // Through the tunnel: the CONNECT answered, then TLS over the same connection.
    bool open_tunnel(Channel& channel, std::string& data) {
        if (!next_request(channel, data) || !channel.send_all("HTTP/1.1 200 Connection established\r\n\r\n"))
            return false;
        // The 5 s receive limit covers the blocking TLS handshake and the reads after it.
        timeval limit{5, 0};  // a client that never shakes hands does not hold the server
        setsockopt(channel.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        channel.tls = SSL_new(tunnel);
        SSL_set_fd(channel.tls, channel.fd);
        return SSL_accept(channel.tls) == 1;
    }

    // Example with answered = 2: requests 1 and 2 get the reply, request 3 is read and recorded
    // but never answered, and the connection is closed. With answered = 0, the first request is
    // read and none is answered.
    void serve(int client) {
        static const std::string body = R"({"ok":true,"data":{}})";
        static const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        // TLS writes with no MSG_NOSIGNAL: a client already gone must not end the process.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        // The mask is per thread, so only this connection's thread stops taking SIGPIPE.
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        Channel channel{client};
        std::string data;
        if (!tunnel || open_tunnel(channel, data)) {
            for (int served = 0; next_request(channel, data); ++served) {
                if (served == answered)
                    break;  // read whole, never answered
                if (!channel.send_all(reply))
                    break;
            }
        }
        if (channel.tls) {
            SSL_shutdown(channel.tls);
            SSL_free(channel.tls);
        }
        shutdown(client, SHUT_RDWR);
        close(client);
    }

    void run() {
        while (!stop) {
            int client = accept_within_50ms(fd);
            if (client < 0)
                continue;
            std::lock_guard<std::mutex> lock(mutex);
            connections.emplace_back([this, client] { serve(client); });
        }
    }
};

// The server borrows the identity's SSL_CTX without owning it, so the TlsIdentity must outlive the
// server.
KeptConnectionServer::KeptConnectionServer(int answered, const TlsIdentity* tunnel) : impl_(std::make_unique<Impl>()) {
    impl_->answered = answered;
    if (tunnel)
        impl_->tunnel = tunnel->impl_->context;
    impl_->fd = listen_socket("127.0.0.1", impl_->port);
    if (listen(impl_->fd, 16) != 0)
        throw std::runtime_error("listen failed");
    impl_->acceptor = std::thread([this] { impl_->run(); });
}

// Connection threads see the stop flag through their 50 ms receive waits, but a handshake still in
// progress can take up to its 5 s limit.
KeptConnectionServer::~KeptConnectionServer() {
    impl_->stop = true;
    if (impl_->acceptor.joinable())
        impl_->acceptor.join();
    for (auto& t : impl_->connections) t.join();
    close(impl_->fd);
}

std::string KeptConnectionServer::base_url() const {
    return (impl_->tunnel ? "https" : "http") + proxy_url().substr(4);
}

std::string KeptConnectionServer::proxy_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

// Counts every connection accepted so far, including ones already finished.
int KeptConnectionServer::connections() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return static_cast<int>(impl_->connections.size());
}

std::vector<std::string> KeptConnectionServer::raw_requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->raw;
}

// The socket is bound once per process and never closed, so the port stays taken and unanswered
// for the whole run.
std::string refused_base_url() {
    // Bound for the whole test run but never listening: connections are refused, and no other
    // service of a parallel test can take the port meanwhile.
    static const int port = [] {
        int p = 0;
        listen_socket("127.0.0.1", p);
        return p;
    }();
    return "http://127.0.0.1:" + std::to_string(port);
}

std::string refused_https_base_url() { return "https" + refused_base_url().substr(4); }

// Sets only the lowercase https_proxy and unsets the other spellings and no_proxy, so no inherited
// variable chooses another proxy or exempts the target from this one.
std::map<std::string, std::optional<std::string>> https_proxy_env(const std::string& proxy_url) {
    return {{"https_proxy", proxy_url},  {"HTTPS_PROXY", std::nullopt}, {"all_proxy", std::nullopt},
            {"ALL_PROXY", std::nullopt}, {"no_proxy", std::nullopt},    {"NO_PROXY", std::nullopt}};
}

}  // namespace orvane::testing
