#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "bridge/dispatcher.h"
#include "core/launcher_root.h"
#include "core/open_scope.h"
#include "core/resolved_paths.h"
#include "core/settings_file.h"
#include "support/api_state.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::LauncherRootFixture;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

class RecordingOpen final : public platform::OpenFacility {
public:
    Status open(const std::string& target) override {
        opened.push_back(target);
        if (fail)
            return Error{"No application is registered"};
        return ok_status();
    }
    std::vector<std::string> opened;
    bool fail = false;
};

// An allowed target is opened once, in its checked form; a refused one opens nothing.
template <class Result>
void expect_outcome(const Result& result, const RecordingOpen& open, const std::string& expected, bool allowed) {
    if (allowed) {
        ASSERT_TRUE(result.has_value()) << result.error();
        ASSERT_EQ(open.opened.size(), 1u);
        EXPECT_EQ(open.opened[0], expected);
    } else {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), expected);
        EXPECT_TRUE(open.opened.empty());
    }
}

// outer/ holds the launcher root, a sibling whose name begins with the root's name, a logs
// folder named by logsDir, and a secret file that a link inside the root points to.
class OpenScope : public ::testing::Test {
protected:
    void SetUp() override {
        write_text(root.root() / "inside.txt", "x");
        write_text(root.outer() / "OrvaneLauncher-old" / "x.txt", "x");
        write_text(root.outer() / "logs" / "launcher.log", "x");
        write_text(root.outer() / "secret.txt", "x");
        fs::create_symlink(root.outer() / "secret.txt", root.root() / "link-out");
        fs::create_symlink(root.root() / "inside.txt", root.outer() / "link-in");
        config = default_launcher_config();
        config.projectRoot = (root.outer() / "project-missing").string();
        config.logsDir = (root.outer() / "logs").string();
        config.apiBaseUrl = "https://orvane.example";
        config.productionApiBaseUrl = "https://www.orvane.example:8443";
    }

    // The command on fresh state over `config`.
    void expect_command_outcome(const std::string& command, const Json& args, const std::string& expected,
                                bool allowed) {
        AppState state(SessionState{}, platform::HttpClientPtr{}, config);
        RecordingOpen open;
        CommandContext context{state, open};
        expect_outcome(dispatch_command(context, command, args), open, expected, allowed);
    }

    LauncherRootFixture root;
    LauncherConfig config;
};

TEST_F(OpenScope, TargetsInsideAndOutside) {
    const std::string R = root.root().string();
    const std::string O = root.outer().string();
    struct Case {
        std::string target;
        std::string expected;  // what is opened, or the refusal
        bool allowed;
    };
    const Case cases[] = {
        {"https://orvane.example/register", "https://orvane.example/register", true},
        {"https://orvane.example:443/x?y#z", "https://orvane.example/x?y#z", true},
        {"https://ORVANE.example/", "https://orvane.example/", true},
        {"https://www.orvane.example:8443/news", "https://www.orvane.example:8443/news", true},
        // What is opened is the checked form: the backslash ends the host for every WHATWG reader.
        {"https://orvane.example\\@evil.test/", "https://orvane.example/@evil.test/", true},
        {"https://orvane.example/a^b c", "https://orvane.example/a%5Eb%20c", true},
        {"https://www.orvane.example/", "URL is not in allowed list", false},
        {"http://orvane.example/", "URL is not in allowed list", false},
        {"https://orvane.example:8443/", "URL is not in allowed list", false},
        {"https://orvane.example./", "URL is not in allowed list", false},
        {"https://оrvane.example/", "URL is not in allowed list", false},
        {"https://orvane.example.evil.test/", "URL is not in allowed list", false},
        {"https://orvane.example@evil.test/", "URL is not in allowed list", false},
        {"https://user:pw@orvane.example/", "URL is not in allowed list", false},
        {"https://user@orvane.example/", "URL is not in allowed list", false},
        {"https://[::1/", "URL is not valid", false},
        {"https://", "URL is not valid", false},
        {"HTTPS://orvane.example/", "Path does not exist or is not accessible", false},
        {"mailto:player@orvane.example", "Path does not exist or is not accessible", false},
        {"tel:123", "Path does not exist or is not accessible", false},
        {"", "Path does not exist or is not accessible", false},
        {R + "/missing.txt", "Path does not exist or is not accessible", false},
        {R, R, true},
        {R + "/", R, true},
        {R + "/inside.txt", R + "/inside.txt", true},
        {R + "/config/../inside.txt", R + "/inside.txt", true},
        {"inside.txt", R + "/inside.txt", true},
        {O + "/link-in", R + "/inside.txt", true},
        {O + "/logs/launcher.log", O + "/logs/launcher.log", true},
        {R + "/../OrvaneLauncher-old/x.txt", "Path is outside allowed launcher scope", false},
        {O + "/OrvaneLauncher-old/x.txt", "Path is outside allowed launcher scope", false},
        {O + "/OrvaneLauncher-old", "Path is outside allowed launcher scope", false},
        {R + "/link-out", "Path is outside allowed launcher scope", false},
        {O, "Path is outside allowed launcher scope", false},
        {"/", "Path is outside allowed launcher scope", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        AppState state(SessionState{}, platform::HttpClientPtr{}, config);
        RecordingOpen open;
        auto result = open_in_scope(state, open, c.target);
        expect_outcome(result, open, c.expected, c.allowed);
    }
}

TEST_F(OpenScope, BrokenBaseUrlsRefuseWebAddressesOnly) {
    struct Case {
        const char* api;
        const char* production;
        const char* error;
    };
    const Case cases[] = {
        {"not a url", "https://orvane.example", "apiBaseUrl is not valid"},
        // All three are parsed before any comparison.
        {"https://orvane.example", "https://[", "productionApiBaseUrl is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.api);
        config.apiBaseUrl = c.api;
        config.productionApiBaseUrl = c.production;
        AppState state(SessionState{}, platform::HttpClientPtr{}, config);
        RecordingOpen open;
        EXPECT_EQ(open_in_scope(state, open, "https://orvane.example/").error(), c.error);
        EXPECT_TRUE(open_in_scope(state, open, (root.root() / "inside.txt").string()).has_value());
        EXPECT_EQ(open.opened.size(), 1u);
    }
}

// A base URL on a symbol or emoji host (UTS #46 takes them) scopes open_url like any other; the
// production origin stays open beside it.
TEST_F(OpenScope, SymbolHostBaseUrl) {
    struct Case {
        const char* api;
        const char* target;
        const char* expected;  // what is opened, or the refusal
        bool allowed;
    };
    const Case cases[] = {
        {"https://☃.net", "https://☃.net/news", "https://xn--n3h.net/news", true},
        {"https://☃.net", "https://xn--n3h.net/", "https://xn--n3h.net/", true},
        {"https://☃.net", "https://%E2%98%83.net/", "https://xn--n3h.net/", true},
        {"https://☃.net", "https://www.orvane.example:8443/", "https://www.orvane.example:8443/", true},
        {"https://☃.net", "https://☃.net.evil.test/", "URL is not in allowed list", false},
        {"https://☃.net", "https://☃\u200D.net/", "URL is not valid", false},
        {"https://xn--ls8h.la/api", "https://💩.la/", "https://xn--ls8h.la/", true},
        {"https://a\u200Cb.net", "https://www.orvane.example:8443/", "apiBaseUrl is not valid", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.api) + " " + c.target);
        config.apiBaseUrl = c.api;
        expect_command_outcome("open_url", {{"url", c.target}}, c.expected, c.allowed);
    }
}

TEST_F(OpenScope, FacilityFailureIsTheCommandsError) {
    AppState state(SessionState{}, platform::HttpClientPtr{}, config);
    RecordingOpen open;
    open.fail = true;
    EXPECT_EQ(open_in_scope(state, open, "https://orvane.example/").error(), "No application is registered");
}

TEST_F(OpenScope, ProjectPathKeys) {
    write_text(root.root() / "SHELL_SETUP.md", "x");
    write_text(root.root() / "AION_CLIENT_REQUIREMENTS.md", "x");
    const std::string R = root.root().string();
    struct Case {
        const char* mode;
        const char* key;
        std::string expected;
        bool allowed;
    };
    const Case cases[] = {
        {"player", "nope", "open_project_path доступно только в Dev/Admin Mode", false},
        {"player", "shellSetup", "open_project_path доступно только в Dev/Admin Mode", false},
        {"Dev", "shellSetup", "open_project_path доступно только в Dev/Admin Mode", false},
        {"dev", "nope", "Unsupported pathKey", false},
        {"dev", "ShellSetup", "Unsupported pathKey", false},
        {"dev", "shellSetup", R + "/SHELL_SETUP.md", true},
        {"dev", "aionClientRequirements", R + "/AION_CLIENT_REQUIREMENTS.md", true},
        {"dev", "aionDiscoveryReport", "Path does not exist or is not accessible", false},
        {"dev", "launcherLogs", "Path does not exist or is not accessible", false},  // projectRoot/logs does not exist
        {"dev", "supportBundles", "Path does not exist or is not accessible", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.key);
        config.mode = c.mode;
        expect_command_outcome("open_project_path", {{"pathKey", c.key}}, c.expected, c.allowed);
    }
    EXPECT_EQ(*project_path_for_key("launcherLogs", config), config.projectRoot + "/logs");
    EXPECT_EQ(*project_path_for_key("launcherConfig", config), R + "/config/launcher.config.json");
    EXPECT_EQ(*project_path_for_key("aionReplacementPlan", config), R + "/AION_CLIENT_REPLACEMENT_PLAN.md");
}

TEST_F(OpenScope, ResolvedPathsBehindTheGate) {
    for (const char* mode : {"player", "Dev", "dev "}) {
        config.mode = mode;
        AppState state(SessionState{}, platform::HttpClientPtr{}, config);
        auto refused = testing::dispatch(state, "get_launcher_resolved_paths");
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "get_launcher_resolved_paths доступно только в Dev/Admin Mode");
    }
    config.mode = "dev";  // in production: the gate looks at the mode alone
    AppState state(SessionState{}, platform::HttpClientPtr{}, config);
    auto paths = testing::dispatch(state, "get_launcher_resolved_paths");
    ASSERT_TRUE(paths.has_value()) << paths.error();
    const std::string R = root.root().string();
    Json expected = Json::object();
    expected["launcher_root"] = R;
    expected["config_dir"] = R + "/config";
    expected["launcher_config_path"] = R + "/config/launcher.config.json";
    expected["session_hint_path"] = R + "/config/session.hint.json";
    expected["games_config_dir"] = R + "/config/games";
    expected["logs_dir"] = R + "/logs";
    expected["contract_samples_dir"] = R + "/contract-samples";
    expected["support_bundles_dir"] = R + "/support-bundles";
    expected["api_contract_audit_path"] = R + "/API_CONTRACT_AUDIT.md";
    expected["shell_setup_path"] = R + "/SHELL_SETUP.md";
    expected["desktop_alpha_checklist_path"] = R + "/DESKTOP_ALPHA_CHECKLIST.md";
    EXPECT_EQ(paths->dump(), expected.dump());  // dump compares the key order too
}

// The desktop facility in a desktop of the test's own: private XDG folders whose MIME data names
// three file types. The default handler of one is a script that records what it is given and
// the session it runs in, that of another a program that is gone, and the third has none; of web
// addresses only https has one.
class DesktopOpen : public ::testing::Test {
protected:
    void SetUp() override {
        const Path& d = desktop_.path();
        write_text(d / "data/mime/globs2",
                   "50:application/x-orvane-handled:*.handled\n"
                   "50:application/x-orvane-gone:*.gone\n"
                   "50:application/x-orvane-unhandled:*.unhandled\n");
        const Path script = d / "record.sh";
        const std::string record = record_.string();
        // /proc/PID/stat after the name: state, parent, process group, session.
        write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".tmp'\nread -r stat < /proc/$$/stat\n" +
                               "set -- ${stat##*') '}\necho \"$$ $3 $4\" > '" + session_record_.string() + "'\nmv '" +
                               record + ".tmp' '" + record + "'\n");
        fs::permissions(script, fs::perms::owner_all);
        write_text(d / "data/applications/orvane-record-file.desktop",
                   desktop_entry(script.string() + " %f", "application/x-orvane-handled;"));
        write_text(d / "data/applications/orvane-record-link.desktop",
                   desktop_entry(script.string() + " %u", "x-scheme-handler/https;"));
        write_text(d / "data/applications/orvane-gone.desktop",
                   desktop_entry((d / "gone").string() + " %f", "application/x-orvane-gone;"));
        write_text(d / "config/mimeapps.list",
                   "[Default Applications]\n"
                   "application/x-orvane-handled=orvane-record-file.desktop\n"
                   "application/x-orvane-gone=orvane-gone.desktop\n"
                   "x-scheme-handler/https=orvane-record-link.desktop\n");
        for (const char* name : {"a b.handled", "x.gone", "x.unhandled"}) write_text(d / "files" / name, "x");
    }

    static std::string desktop_entry(const std::string& exec, const std::string& types) {
        return "[Desktop Entry]\nType=Application\nName=Orvane test handler\nExec=" + exec + "\nMimeType=" + types +
               "\nNoDisplay=true\n";
    }

    // Opens `target` in a child process that sees only this desktop, with no session bus and no
    // display (GIO reads the XDG folders once per process). Answers "ok" or "error: TEXT", and
    // notes a child of that process left to reap.
    std::string open_in_child(const std::string& target) {
        const Path& d = desktop_.path();
        return testing::run_in_child([&] {
            setenv("HOME", d.c_str(), 1);
            setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
            setenv("XDG_DATA_DIRS", (d / "no-system-data").c_str(), 1);
            setenv("XDG_CONFIG_DIRS", (d / "no-system-config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            for (const char* name : {"XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"}) {
                unsetenv(name);
            }
            auto result = platform::desktop_open_facility().open(target);
            std::string answer = result ? "ok" : "error: " + result.error();
            errno = 0;
            if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD)
                answer += " (a child is left to reap)";
            return answer;
        });
    }

    TempDir desktop_;
    Path record_ = desktop_.path() / "record";
    Path session_record_ = desktop_.path() / "session";  // "PID PGRP SID" of the handler
};

TEST_F(DesktopOpen, TheDesktopsAnswerComesBack) {
    const std::string files = (desktop_.path() / "files").string();
    struct Case {
        std::string target;
        std::string answer;
        std::string recorded;  // what the handler receives; empty when nothing may run
    };
    const Case cases[] = {
        // The handler gets the target as one argument, and the launcher nothing to reap.
        {files + "/a b.handled", "ok", files + "/a b.handled\n"},
        {"https://orvane.example/a b?x=1#top", "ok", "https://orvane.example/a b?x=1#top\n"},
        // Nothing can open these: the desktop's own message.
        {files + "/x.unhandled", "error: No application is registered as handling this file", ""},
        {files + "/x.gone", "error: No application is registered as handling this file", ""},
        {"http://orvane.example/", "error: Operation not supported", ""},
        // A text the system cannot take whole is refused, not cut short.
        {std::string("https://orvane.example/a\0b", 26), "error: nul byte found in provided data", ""},
    };
    for (const auto& c : cases) {
        fs::remove(record_);
        EXPECT_EQ(open_in_child(c.target), c.answer) << c.target;
        if (c.recorded.empty())
            continue;
        // The handler runs on its own; wait (generously) for its record.
        for (int i = 0; i < 1000 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(record_)) << c.target;
        EXPECT_EQ(testing::read_text(record_), c.recorded) << c.target;
        // It leads a session of its own, away from the launcher's terminal and signals.
        const std::string sid = std::to_string(getsid(0));
        std::istringstream ids(testing::read_text(session_record_));
        std::string handler_pid, handler_group, handler_session;
        ids >> handler_pid >> handler_group >> handler_session;
        EXPECT_NE(handler_session, sid) << c.target;
        EXPECT_EQ(handler_session, handler_pid) << c.target;
        EXPECT_EQ(handler_group, handler_pid) << c.target;
    }
}

}  // namespace
}  // namespace orvane
