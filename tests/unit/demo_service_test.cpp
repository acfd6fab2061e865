// The demo web service, driven by the launcher's own request commands.
#include <gtest/gtest.h>

#ifdef ORVANE_DEMO_SERVICE_PATH

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/api_state.h"
#include "support/game_fixture.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::dispatch;

// Runs the demo service on a free loopback port for the life of the object.
class DemoServiceProcess {
public:
    // The child is started with port 0, so the system picks a free port and the service writes the
    // chosen number to the port file that ready() and base_url() read.
    explicit DemoServiceProcess(const std::string& account_file) {
        port_file_ = dir_.path() / "port";
        // If fork fails, pid_ stays negative and the destructor signals nothing.
        pid_ = fork();
        if (pid_ == 0) {
            execl(ORVANE_DEMO_SERVICE_PATH, ORVANE_DEMO_SERVICE_PATH, "--host", "127.0.0.1", "--port", "0", "--account",
                  account_file.c_str(), "--port-file", port_file_.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit ends the child without running the parent's
            // atexit handlers or test framework teardown a second time.
            _exit(127);
        }
        // Polls up to 400 times at 10 ms, about four seconds. It returns even if the service never
        // became ready, so callers must check ready() themselves.
        for (int i = 0; i < 400 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Member destructors run after this body, so the temporary directory holding the port file is
    // removed only once the service has been stopped and reaped.
    ~DemoServiceProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The error_code form of file_size returns the all-ones value on failure, which is greater
    // than zero. The !ec check is what makes a missing file count as not ready.
    bool ready() const {
        std::error_code ec;
        return std::filesystem::file_size(port_file_, ec) > 0 && !ec;
    }
    std::string base_url() const { return "http://127.0.0.1:" + testing::read_text(port_file_); }

private:
    testing::TempDir dir_;
    testing::Path port_file_;
    pid_t pid_ = -1;
};

// Walks one session end to end against a live service: refused and accepted sign-ins, the screens'
// data, game linking, a launch token, logout, then a second account with the admin role and a
// dev-mode smoke test.
TEST(DemoService, EveryScreenHasItsData) {
    testing::TempDir dir;
    std::string account = testing::read_text(ORVANE_DEMO_ACCOUNT_PATH);
    Json accounts = Json::parse(account);
    // Every account in the copied file is given the same known two-factor code, so the test can
    // complete sign-in without reading one from the service.
    for (auto& entry : accounts["accounts"]) entry["twoFactorCode"] = "246810";
    testing::write_text(dir.path() / "account.json", accounts.dump());
    const Json account_json = accounts["accounts"][0];
    DemoServiceProcess service((dir.path() / "account.json").string());
    ASSERT_TRUE(service.ready());
    auto state = testing::make_api_state(service.base_url());

    Json login{
        {"emailOrUsername", account_json["username"]}, {"password", account_json["password"]}, {"rememberMe", true}};
    Json wrong = login;
    wrong["password"] = "not it";
    // A wrong password is refused as Unauthorized before any two-factor code is asked for.
    EXPECT_EQ((*dispatch(*state, "orvane_login", wrong))["error"]["kind"], "Unauthorized");
    auto ask = dispatch(*state, "orvane_login", login);
    // The right password without a code still fails, and the error says a second factor is needed.
    EXPECT_EQ((*ask)["error"]["twoFactorRequired"], true);
    login["twoFactorCode"] = "246810";
    auto signed_in = dispatch(*state, "orvane_login", login);
    ASSERT_EQ((*signed_in)["ok"], true) << signed_in->dump();
    EXPECT_EQ((*signed_in)["data"]["user"]["username"], account_json["username"]);

    EXPECT_EQ((*dispatch(*state, "orvane_get_me"))["data"]["user"]["email"], account_json["email"]);
    auto bootstrap = *dispatch(*state, "orvane_get_bootstrap");
    for (const char* key : {"user", "status", "rewards", "achievements", "news", "gameLibrary"})
        EXPECT_TRUE(bootstrap["data"].contains(key)) << key;
    EXPECT_FALSE(bootstrap["data"]["rewards"].empty());
    EXPECT_EQ(bootstrap["data"]["status"]["forceUpdate"], false);

    // The link code just created must be reported as the active code. An unknown code is refused
    // with the service's message, the real code links, and unlinking reports linked as false.
    auto code = *dispatch(*state, "orvane_create_game_link_code");
    ASSERT_EQ(code["ok"], true);
    std::string link_code = code["data"]["code"];
    EXPECT_EQ((*dispatch(*state, "orvane_get_game_link_status"))["data"]["activeCode"]["code"], link_code);
    auto wrong_code = *dispatch(*state, "orvane_confirm_game_link_code", {{"code", "nope"}});
    EXPECT_EQ(wrong_code["ok"], false);
    EXPECT_EQ(wrong_code["error"]["message"], "Код привязки не найден или истёк") << wrong_code.dump();
    auto linked = *dispatch(*state, "orvane_confirm_game_link_code", {{"code", link_code}});
    EXPECT_EQ(linked["data"]["linked"], true);
    EXPECT_EQ((*dispatch(*state, "orvane_unlink_game_account"))["data"]["linked"], false);

    auto token = *dispatch(*state, "orvane_create_launch_token", {{"gameId", "aion35"}});
    EXPECT_TRUE(token["data"]["launchToken"].is_string());
    EXPECT_TRUE(token["data"]["expiresIn"].is_number());
    for (const char* command :
         {"orvane_get_achievements", "orvane_get_rewards", "orvane_get_customization", "orvane_get_stats"})
        EXPECT_EQ((*dispatch(*state, command))["ok"], true) << command;

    EXPECT_EQ((*dispatch(*state, "orvane_logout"))["ok"], true);
    // After logout the same state no longer holds a session, so asking for the user is refused.
    EXPECT_EQ((*dispatch(*state, "orvane_get_me"))["error"]["kind"], "Unauthorized");

    // The second account signs in with its own password and is an administrator.
    Json admin = accounts["accounts"][1];
    // A separate API state keeps the admin session apart from the first account's, which has
    // already ended.
    auto admin_state = testing::make_api_state(service.base_url());
    auto admin_in = dispatch(*admin_state, "orvane_login",
                             {{"emailOrUsername", admin["username"]},
                              {"password", admin["password"]},
                              {"rememberMe", false},
                              {"twoFactorCode", "246810"}});
    ASSERT_EQ((*admin_in)["ok"], true) << admin_in->dump();
    EXPECT_EQ((*admin_in)["data"]["user"]["role"], "admin");
    EXPECT_EQ((*dispatch(*admin_state, "orvane_get_bootstrap"))["data"]["user"]["role"], "admin");
    // The admin's username with the first account's password is refused, which shows passwords are
    // checked per account.
    EXPECT_EQ((*dispatch(*admin_state, "orvane_login",
                         {{"emailOrUsername", admin["username"]},
                          {"password", account_json["password"]},
                          {"rememberMe", false}}))["error"]["kind"],
              "Unauthorized");

    // A state made in "dev" mode; every check the smoke test reports must have status "ok".
    auto dev = testing::make_api_state(service.base_url(), "dev");
    auto smoke = *dispatch(*dev, "orvane_api_smoke_test");
    for (const auto& check : smoke["data"]["checks"]) EXPECT_EQ(check["status"], "ok") << check.dump();
}

// start-demo.sh as run-demo.sh runs it, on ports of the test's own.
class StartDemoScript : public ::testing::Test {
protected:
    // Stops whatever service the last run left behind, so no test leaves a running process.
    ~StartDemoScript() override { stop_service(); }

    // Its standard output, the root, is known here; what it says goes to the standard error stream.
    testing::HarnessRun run(int login_port, int game_port) {
        std::ostringstream command;
        // The shell execs the script, so its exit code is the script's own. Standard output is
        // dropped here, and only standard error reaches the result.
        command << "exec '" ORVANE_START_DEMO_PATH "' --root " << root_ << " --login-port " << login_port
                << " --game-port " << game_port << " >/dev/null\n";
        // The two variables point the script at the service and client under test.
        return testing::run_program_with(
            "/bin/bash", dir_.path(), command.str(),
            {{"ORVANE_DEMO_SERVICE", ORVANE_DEMO_SERVICE_PATH}, {"ORVANE_DEMO_CLIENT", ORVANE_DEMO_CLIENT_PATH}});
    }
    // The pid file holds the service's pid as text; stoi throws if the text is not a number.
    pid_t service_pid() const { return std::stoi(testing::read_text(root_ / "demo-service.pid")); }
    // The service is this test's adopted child once the script has ended, so it can be reaped.
    void stop_service() {
        if (!std::filesystem::exists(root_ / "demo-service.pid"))
            return;
        pid_t pid = service_pid();
        // With WNOHANG, waitpid returns 0 only for a child that is still running. A child that has
        // ended is reaped here, and a pid that is not our child returns -1, so neither of those is
        // signalled.
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    static int free_port() { return testing::free_loopback_port(); }

    testing::AdoptedPrograms adopted_;
    testing::TempDir dir_;
    // A path inside the temporary directory that the script is expected to create.
    testing::Path root_ = dir_.path() / "demo" / "root";
};

// Runs twice, once holding the login port and once the game port. Each time the refusal must name
// the port, the holder's pid and the options for choosing other ports.
TEST_F(StartDemoScript, ATakenPortNamesItsHolderAndTheOptionsForOthers) {
    // The test itself holds the port, so its own pid is the holder to name.
    const std::string holder = "is taken by pid " + std::to_string(::getpid()) + ": ";
    for (bool login_taken : {true, false}) {
        SCOPED_TRACE(login_taken ? "login port taken" : "game port taken");
        // Holds a loopback port until the end of this iteration; the other port is a free one.
        testing::LoopbackListener taken;
        ASSERT_TRUE(taken.available());
        int login_port = login_taken ? taken.port() : free_port();
        int game_port = login_taken ? free_port() : taken.port();
        auto result = run(login_port, game_port);
        EXPECT_EQ(result.exit_code, 1);
        const std::string port = std::to_string(taken.port());
        EXPECT_NE(result.stderr_text.find("cannot hold port " + port + " open on 127.0.0.1: Address already in use"),
                  std::string::npos)
            << result.stderr_text;
        EXPECT_NE(result.stderr_text.find("port " + port + " on 127.0.0.1 " + holder), std::string::npos)
            << result.stderr_text;
        EXPECT_NE(result.stderr_text.find("--login-port N --game-port N"), std::string::npos) << result.stderr_text;
        // Stops any service the run may have started before the next iteration; it does nothing if
        // no pid file exists.
        stop_service();
    }
}

// Each run after the first finds the pid file of the one before; it says nothing of it.
TEST_F(StartDemoScript, LaterRunsSayOnlyWhereTheDemoIs) {
    // Both ports stay the same across every run, so each later run asks for the same ports as the
    // first.
    const int login_port = free_port(), game_port = free_port();
    // The first run leaves a running service and its pid file under root_.
    ASSERT_EQ(run(login_port, game_port).exit_code, 0);
    struct Case {
        const char* name;
        std::string pid_file;  // empty: the earlier run's, naming a service that has ended
    };
    const Case cases[] = {
        {"the earlier service has ended", ""},
        {"the pid file names another program", std::to_string(::getpid())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stopping the service leaves a pid file that names an ended process. The second case then
        // overwrites it with the test's own pid, a live process that is not the service.
        stop_service();
        if (!c.pid_file.empty())
            testing::write_text(root_ / "demo-service.pid", c.pid_file);
        pid_t earlier = service_pid();
        auto result = run(login_port, game_port);
        ASSERT_EQ(result.exit_code, 0) << result.stderr_text;
        std::istringstream lines(result.stderr_text);
        // rfind with position 0 tests for a prefix, so each standard error line must begin with
        // "demo ".
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("demo ", 0), 0u) << line;
        // A new service was started, since the pid file no longer names the earlier one.
        EXPECT_NE(service_pid(), earlier);
    }
}

}  // namespace
}  // namespace orvane

#endif
