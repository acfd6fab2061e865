/*
 * Fixtures for launch tests: in-memory app states, a temporary project root with a game file and
 * fake client scripts, collection of what those scripts record, reaping of orphaned programs, and
 * loopback sockets. A fake client writes its arguments, working directory and environment into a
 * hidden .tmp-<pid> directory and renames it when done; wait_for_records reads only directories
 * without that prefix, so it never sees a half-written record. AdoptedPrograms makes this process
 * a subreaper so detached launches can be reaped before a test ends. LoopbackListener and
 * ClosedPort both bind through bind_loopback.
 */
#include "support/game_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace orvane::testing {

std::unique_ptr<AppState> make_state(const std::string& mode) {
    LauncherConfig config{
        "", "aion35", "neon-dark", "", "https://orvane.example", "https://orvane.example", "development", mode};
    return std::make_unique<AppState>(SessionState{}, platform::HttpClientPtr{}, std::move(config));
}

// The exception is thrown while the lock is held and caught outside its scope, so the lock is
// released by unwinding rather than by a normal exit from the block.
void poison_settings_lock(AppState& state) {
    try {
        auto lock = state.launcher_config.lock();
        throw std::runtime_error("failure inside");
    } catch (const std::runtime_error&) {}
}

GameRootFixture::GameRootFixture() {
    std::filesystem::create_directories(games_dir());
    std::filesystem::create_directories(server_root());
    make_fake_client(client_root() / "fake-client.sh");
    make_fake_client(client_root() / "bin" / "second client.sh");
}

// The relative backslash paths are written as a game file stores them. The two exe names match the
// scripts the constructor writes, one of them in bin with a space in its name.
Json GameRootFixture::sample_game() const {
    return Json::parse(R"({
        "id": "aion35",
        "title": "Aion",
        "clientRoot": "..\\Orvane_Aion\\Client",
        "serverRoot": "..\\Orvane_Aion\\Server",
        "loginPort": 2106,
        "gamePort": 7777,
        "serverHost": "127.0.0.1",
        "clientLaunchModes": [
            {"id": "orvaneLocalLauncher", "title": "Local", "primary": true,
             "cwd": "..\\Orvane_Aion\\Client", "exe": "..\\Orvane_Aion\\Client\\fake-client.sh",
             "args": ["-ip:127.0.0.1", "-port:2106"], "env": {"ORVANE_LS_IP": "127.0.0.1", "ORVANE_LS_PORT": "2106"}},
            {"id": "directClient", "title": "Direct", "requiresConfirmation": true, "warning": "x",
             "cwd": "..\\Orvane_Aion\\Client\\bin", "exe": "..\\Orvane_Aion\\Client\\bin\\second client.sh"}
        ]
    })");
}

void GameRootFixture::write_game(const Json& game) const { write_game_text(game.dump(2)); }

void GameRootFixture::write_game_text(const std::string& text) const { write_text(games_dir() / "aion35.json", text); }

void GameRootFixture::write_settings(const std::string& mode) const {
    Json settings = {{"projectRoot", root().string()},
                     {"activeGameId", "aion35"},
                     {"theme", "neon-dark"},
                     {"logsDir", (root() / "logs").string()},
                     {"apiBaseUrl", "http://127.0.0.1:9"},
                     {"productionApiBaseUrl", "https://orvane.example"},
                     {"environment", "development"},
                     {"mode", mode}};
    write_text(root() / "config" / "launcher.config.json", settings.dump(2));
}

void GameRootFixture::make_fake_client(const Path& path) const {
    // Arguments are written NUL-separated, so arguments containing spaces or newlines split back
    // exactly. pwd -P resolves links in the working directory, and the final mv makes the whole
    // record appear at once.
    std::string records = records_dir().string();
    // The environment is copied as exec handed it over: the shell's own view (env) would merge
    // repeated names.
    write_text(path,
               "#!/bin/sh\n"
               "rec='" +
                   records +
                   "'\n"
                   "mkdir -p \"$rec/.tmp-$$\"\n"
                   "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$rec/.tmp-$$/args\"\n"
                   "pwd -P > \"$rec/.tmp-$$/cwd\"\n"
                   "cat /proc/$$/environ > \"$rec/.tmp-$$/env\"\n"
                   "mv \"$rec/.tmp-$$\" \"$rec/$$\"\n");
    ::chmod(path.c_str(), 0755);
}

namespace {

// An empty part between two NULs is kept, but a trailing NUL adds none: "a\0\0b\0" gives {"a", "",
// "b"}, and "\0" alone gives {""}.
std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

// Polls every 20 ms for at most 20 seconds until at least `count` finished records exist. On
// timeout it returns the finished records it saw, so the caller must check the size. A missing
// directory sets ec and yields no entries instead of throwing. Records come in directory order,
// which is unspecified.
std::vector<ClientRecord> wait_for_records(const Path& records_dir, std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<Path> done;
    while (std::chrono::steady_clock::now() < deadline) {
        done.clear();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(records_dir, ec)) {
            if (entry.path().filename().string().rfind(".tmp-", 0) != 0)
                done.push_back(entry.path());
        }
        if (done.size() >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<ClientRecord> records;
    for (const auto& dir : done) {
        ClientRecord record;
        record.args = split_nul(read_text(dir / "args"));
        record.cwd = read_text(dir / "cwd");
        // pwd ends its output with a newline.
        if (!record.cwd.empty() && record.cwd.back() == '\n')
            record.cwd.pop_back();
        for (const auto& entry : split_nul(read_text(dir / "env"))) {
            auto eq = entry.find('=');
            // Entries without '=' cannot be split into a name and a value, so they are skipped.
            if (eq == std::string::npos)
                continue;
            std::string name = entry.substr(0, eq);
            // The first entry of a name is the one getenv reads.
            if (!record.env.emplace(name, entry.substr(eq + 1)).second)
                record.repeated_env_names.push_back(name);
        }
        records.push_back(std::move(record));
    }
    return records;
}

AdoptedPrograms::AdoptedPrograms() {
    // Orphaned descendants of this process are reparented to it rather than to init, so their
    // exits can be waited for here.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        throw std::runtime_error("cannot adopt orphans");
}

AdoptedPrograms::~AdoptedPrograms() {
    // The wait runs before the subreaper flag is cleared, so programs orphaned until then are
    // still reaped here.
    wait_until_all_ended();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Reaps without blocking: ECHILD means no children remain, which counts as success. A reaped pid
// loops again at once to collect the next one, and 0 (children still running) sleeps 10 ms.
// Returns false after 20 seconds.
bool AdoptedPrograms::wait_until_all_ended() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
        if (reaped < 0 && errno == ECHILD)
            return true;
        if (reaped == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

namespace {

// Binds a TCP socket to a loopback address and port 0; -1 when the family is missing.
int bind_loopback(const std::string& address, std::uint16_t& port) {
    sockaddr_storage storage{};
    socklen_t len = 0;
    // A colon marks an IPv6 literal such as ::1; any other text is read as IPv4.
    int family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
    if (family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    // SOCK_CLOEXEC keeps programs the tests start from inheriting the socket.
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0) {
        ::close(fd);
        return -1;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &len);
    port = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                              : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(const std::string& address, int backlog) {
    fd_ = bind_loopback(address, port_);
    // fd_ ends up -1 when either binding or listening failed, so the destructor closes nothing.
    if (fd_ >= 0 && ::listen(fd_, backlog) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Bound but never listening, so connecting to port_ is refused while the port stays reserved and
// no other socket takes it during the test.
ClosedPort::ClosedPort() {
    fd_ = bind_loopback("127.0.0.1", port_);
    if (fd_ < 0)
        throw std::runtime_error("cannot bind a loopback port");
}

ClosedPort::~ClosedPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace orvane::testing
