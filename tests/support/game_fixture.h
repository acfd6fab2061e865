#pragma once
// Fixtures for the game tests: a launcher root with the Orvane_Aion tree beside it, game files,
// fake client programs that record how they were started, and loopback TCP listeners.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "support/test_support.h"

namespace orvane::testing {

// An application state with the given launcher mode and no HTTP client.
std::unique_ptr<AppState> make_state(const std::string& mode);
// Marks the settings lock broken, as a command that failed while holding it would.
void poison_settings_lock(AppState& state);

class GameRootFixture : public LauncherRootFixture {
public:
    GameRootFixture();
    Path aion() const { return outer() / "Orvane_Aion"; }
    Path client_root() const { return aion() / "Client"; }
    Path server_root() const { return aion() / "Server"; }
    Path games_dir() const { return root() / "config" / "games"; }
    Path records_dir() const { return outer() / "records"; }

    // A game file in the style of the built-in one: relative paths with '\', two launch modes
    // whose programs are fake clients inside the client root, serverHost 127.0.0.1.
    Json sample_game() const;
    void write_game(const Json& game) const;
    void write_game_text(const std::string& text) const;
    // config/launcher.config.json with the given mode, for runs through the harness.
    void write_settings(const std::string& mode) const;

    // A shell script that records its arguments, working folder and the environment block it was
    // started with into records_dir()/<pid>/ and ends.
    void make_fake_client(const Path& path) const;
};

struct ClientRecord {
    std::vector<std::string> args;
    std::string cwd;
    std::map<std::string, std::string> env;       // the first value of each name, as getenv reads it
    std::vector<std::string> repeated_env_names;  // names the block carries more than once
};

// Waits (up to a generous limit, so a broken start fails instead of hanging) for `count` records.
std::vector<ClientRecord> wait_for_records(const Path& records_dir, std::size_t count = 1);

// While it lives, this process adopts the orphans of its descendants, so the programs that a
// harness started detached can be waited for: once none is left, each has left its record.
class AdoptedPrograms {
public:
    AdoptedPrograms();
    ~AdoptedPrograms();
    AdoptedPrograms(const AdoptedPrograms&) = delete;
    AdoptedPrograms& operator=(const AdoptedPrograms&) = delete;
    // Reaps them until none is left; false when some still run after a generous limit.
    bool wait_until_all_ended();
};

// A TCP listener on a loopback address and an ephemeral port; accepts nothing, the kernel
// completes the handshakes. `available()` is false when the address family is missing here.
class LoopbackListener {
public:
    explicit LoopbackListener(const std::string& address = "127.0.0.1", int backlog = 16);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    bool available() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port that refuses connections: bound (so nobody else takes it) but not listening.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace orvane::testing
