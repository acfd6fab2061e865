#pragma once
// The demo as run-demo.sh prepares it, for the window tests that run on it. Needs the demo's
// paths (ORVANE_START_DEMO_PATH, ORVANE_DEMO_SERVICE_PATH, ORVANE_DEMO_CLIENT_PATH) from the build.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/test_support.h"

namespace orvane::e2e {

// A demo launcher root with its game installation and a running demo service, as run-demo.sh
// prepares them, in a folder of the test's own.
class DemoRun {
public:
    DemoRun()
        : service_port_(free_loopback_port()), login_port_(free_loopback_port()), game_port_(free_loopback_port()) {
        std::filesystem::create_directories(home_);
    }
    ~DemoRun() { stop_service(); }

    // Runs start-demo.sh; a service started again comes back on the ports it had.
    bool start_service(const std::string& two_factor = "") {
        std::vector<std::string> argv = {ORVANE_START_DEMO_PATH,
                                         "--root",
                                         (dir_.path() / "demo" / "root").string(),
                                         "--port",
                                         std::to_string(service_port_),
                                         "--login-port",
                                         std::to_string(login_port_),
                                         "--game-port",
                                         std::to_string(game_port_)};
        if (!two_factor.empty())
            argv.insert(argv.end(), {"--two-factor", two_factor});
        Child script(
            argv, dir_.path(),
            {{"ORVANE_DEMO_SERVICE", ORVANE_DEMO_SERVICE_PATH}, {"ORVANE_DEMO_CLIENT", ORVANE_DEMO_CLIENT_PATH}},
            dir_.path());
        if (script.wait_for_exit(kGenerousWait) != std::optional<int>(0)) {
            script_errors_ = script.stderr_text();
            return false;
        }
        std::string out = script.stdout_text();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        root_ = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
        service_pid_ = std::stoi(read_file_or_empty(root_ / "demo-service.pid"));
        return true;
    }
    void stop_service() {
        if (service_pid_ <= 0)
            return;
        ::kill(service_pid_, SIGTERM);
        eventually([&] { return ::kill(service_pid_, 0) != 0; }, std::chrono::seconds{10});
        service_pid_ = -1;
    }

    const Path& root() const { return root_; }
    Path game() const { return root_.parent_path() / "Orvane_Aion"; }
    const Path& home() const { return home_; }
    const Path& dir() const { return dir_.path(); }
    int login_port() const { return login_port_; }
    int service_port() const { return service_port_; }
    const std::string& script_errors() const { return script_errors_; }
    std::string service_log() const { return read_file_or_empty(root_ / "demo-service.log"); }
    std::string launcher_log() const { return read_file_or_empty(root_ / "logs" / "launcher.log"); }

private:
    orvane::testing::TempDir dir_;
    Path home_ = dir_.path() / "home";
    Path root_;
    int service_port_, login_port_, game_port_;
    pid_t service_pid_ = -1;
    std::string script_errors_;
};

}  // namespace orvane::e2e
