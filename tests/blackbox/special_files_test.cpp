// Pipes, devices and folders where the launcher keeps its files. A read that waited on a pipe with
// no writer, or never ended on /dev/zero, would hold the launcher for good: every command here must
// answer at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/settings_file.h"
#include "support/game_fixture.h"
#include "support/test_support.h"
#include "support/web_service.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::GameRootFixture;
using testing::HarnessRun;
using testing::Path;

Json ok(Json value) { return {{"ok", true}, {"value", std::move(value)}}; }
Json refused(const std::string& text) { return {{"ok", false}, {"error", text}}; }

const char* const kNotRegular = "Not a regular file";

// In the harness's child: a hang becomes a killed harness, and a read or copy of /dev/zero runs
// into a limit instead of filling the machine's memory or disk.
// AddressSanitizer's shadow memory needs far more address space than any such limit, so there the
// time-out alone guards.

void limit_the_harness() {
    alarm(20);
    const rlimit memory{rlim_t{2} << 30, rlim_t{2} << 30};
    const rlimit file_size{rlim_t{64} << 20, rlim_t{64} << 20};
    if (!testing::kAddressSanitizer)
        setrlimit(RLIMIT_AS, &memory);
    setrlimit(RLIMIT_FSIZE, &file_size);
}

HarnessRun run_limited(const Path& cwd, const std::vector<Json>& calls) {
    std::string input;
    for (const auto& one : calls) input += one.dump() + "\n";
    return testing::run_program_with(ORVANE_HARNESS_PATH, cwd, input, {}, {}, limit_the_harness);
}

// The harness ended by itself, having given exactly these answers.
::testing::AssertionResult answered(const HarnessRun& run, const std::vector<Json>& answers) {
    if (run.exit_code != 0) {
        return ::testing::AssertionFailure() << "the harness " << (run.exit_code < 0 ? "was killed (hung?)" : "failed")
                                             << " after " << run.answers.size() << " answers: " << run.stderr_text;
    }
    if (run.answers != answers)
        return ::testing::AssertionFailure() << "answers " << Json(run.answers) << ", expected " << Json(answers);
    return ::testing::AssertionSuccess();
}

enum class Kind { pipe, link_to_dev_zero, link_to_dev_stdout, link_to_dev_stdin, folder };

// Puts a `kind` where `path` is, in place of anything there.
void make_special(const Path& path, Kind kind) {
    fs::create_directories(path.parent_path());
    fs::remove_all(path);
    switch (kind) {
        case Kind::pipe:
            if (::mkfifo(path.c_str(), 0644) != 0)
                throw std::runtime_error("mkfifo failed: " + path.string());
            break;
        case Kind::link_to_dev_zero: fs::create_symlink("/dev/zero", path); break;
        case Kind::link_to_dev_stdout: fs::create_symlink("/dev/stdout", path); break;
        case Kind::link_to_dev_stdin: fs::create_symlink("/dev/stdin", path); break;
        case Kind::folder: fs::create_directories(path); break;
    }
}

bool is_pipe(const Path& path) { return fs::is_fifo(fs::symlink_status(path)); }

// The four logs read_game_logs looks for, relative to the launcher root, in its order.
const char* const kLogs[] = {
    "logs/launcher.log",
    "../Orvane_Aion/Client/launcher.log",
    "../Orvane_Aion/Server/login/log/console.log",
    "../Orvane_Aion/Server/game/log/console.log",
};

// Every log a regular file with a line naming it, but log `special`, which is a `kind`.
void write_logs(const GameRootFixture& fx, std::size_t special, Kind kind) {
    for (std::size_t i = 0; i < std::size(kLogs); ++i) {
        if (i == special)
            make_special(fx.root() / kLogs[i], kind);
        else
            testing::write_text(fx.root() / kLogs[i], "line of log " + std::to_string(i) + "\n");
    }
}

Json log_sections(const GameRootFixture& fx, const std::vector<std::size_t>& shown) {
    Json sections = Json::array();
    for (std::size_t i : shown) {
        sections.push_back("==== " + (fx.root() / kLogs[i]).string() + " ====\nline of log " + std::to_string(i) +
                           "\n");
    }
    return sections;
}

TEST(SpecialFiles, GameLogsPassOverWhatIsNotARegularFile) {
    struct Case {
        const char* name;
        const char* mode;
        std::size_t special;  // in kLogs
        Kind kind;
        std::vector<std::size_t> shown;
    };
    const Case cases[] = {
        {"launcher log a pipe", "dev", 0, Kind::pipe, {1, 2, 3}},
        {"client log a pipe", "dev", 1, Kind::pipe, {0, 2, 3}},
        {"login server log a pipe", "dev", 2, Kind::pipe, {0, 1, 3}},
        {"game server log a pipe", "dev", 3, Kind::pipe, {0, 1, 2}},
        {"launcher log linked to /dev/zero", "dev", 0, Kind::link_to_dev_zero, {1, 2, 3}},
        {"player mode, launcher log a pipe", "player", 0, Kind::pipe, {1}},
        {"player mode, client log linked to /dev/zero", "player", 1, Kind::link_to_dev_zero, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameRootFixture fx;
        fx.write_settings(c.mode);
        write_logs(fx, c.special, c.kind);
        auto run = run_limited(fx.root(), {call("read_game_logs", {{"gameId", "aion35"}, {"lines", 50}})});
        EXPECT_TRUE(answered(run, {ok(log_sections(fx, c.shown))}));
    }
}

TEST(SpecialFiles, SupportBundleRefusesThemAsSources) {
    struct Case {
        const char* source;  // relative to the launcher root
        Kind kind;
        std::string error;
    };
    const Case cases[] = {
        {"logs/launcher.log", Kind::pipe, kNotRegular},
        {"API_CONTRACT_AUDIT.md", Kind::pipe, kNotRegular},
        {"SHELL_SETUP.md", Kind::pipe, kNotRegular},
        {"DESKTOP_ALPHA_CHECKLIST.md", Kind::pipe, kNotRegular},
        {"logs/launcher.log", Kind::link_to_dev_zero, kNotRegular},
        {"API_CONTRACT_AUDIT.md", Kind::folder, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + std::string(c.kind == Kind::folder ? " a folder" : " not a regular file"));
        GameRootFixture fx;
        fx.write_settings("dev");
        for (const char* doc : {"API_CONTRACT_AUDIT.md", "SHELL_SETUP.md", "DESKTOP_ALPHA_CHECKLIST.md"}) {
            testing::write_text(fx.root() / doc, "# doc\n");
        }
        make_special(fx.root() / c.source, c.kind);
        auto run = run_limited(fx.root(), {call("export_support_bundle", {{"includeAionLogs", false}})});
        EXPECT_TRUE(answered(run, {refused(c.error)}));
        if (c.kind == Kind::pipe) {
            EXPECT_TRUE(is_pipe(fx.root() / c.source));
        }
    }
}

TEST(SpecialFiles, SupportBundleCopiesOnlyTheRegularSamples) {
    GameRootFixture fx;
    fx.write_settings("dev");
    testing::write_text(fx.root() / "contract-samples" / "me.sample.redacted.json", R"({"ok":true})");
    make_special(fx.root() / "contract-samples" / "bootstrap.sample.redacted.json", Kind::pipe);
    make_special(fx.root() / "contract-samples" / "stats.sample.redacted.json", Kind::link_to_dev_zero);
    auto run = run_limited(fx.root(), {call("export_support_bundle", {{"includeAionLogs", false}})});
    ASSERT_EQ(run.exit_code, 0) << "killed (hung?): " << run.stderr_text;
    ASSERT_EQ(run.answers.size(), 1u);
    ASSERT_EQ(run.answers[0]["ok"], true) << run.answers[0];
    const Path copies = Path(run.answers[0]["value"].get<std::string>()) / "contract-samples";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(copies)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"me.sample.redacted.json"});
    EXPECT_EQ(testing::read_text(copies / "me.sample.redacted.json"), R"({"ok":true})");
}

// A pipe where a file belongs reads as a file that cannot be read, and stays a pipe: what the
// start-up writes there goes through it, and with no reader the system's answer ends the start.
TEST(SpecialFiles, StartUpTakesThemForUnreadableFiles) {
    const Json default_session = {{"rememberMe", false},
                                  {"lastLoginHint", nullptr},
                                  {"secureStorageAvailable", false},
                                  {"restored", false},
                                  {"warning", "Secure session persistence requires backend contract confirmation"}};
    const std::string no_reader = "No such device or address";
    struct Case {
        const char* file;  // relative to config/, made a pipe
        std::vector<Json> calls;
        std::vector<Json> answers;
        std::string ended;  // the start-up's last words, empty when it went on
    };
    const Case cases[] = {
        {"launcher.config.json", {call("get_launcher_settings")}, {}, "config write error: " + no_reader},
        {"session.hint.json", {call("session_get_status")}, {ok(default_session)}, ""},
        {"games/aion35.json", {call("list_games")}, {}, "aion config write error: " + no_reader},
        {"games/other.json",
         {call("list_games"), call("get_game_config", {{"gameId", "other"}})},
         {refused(kNotRegular), refused(kNotRegular)},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing::LauncherRootFixture root;
        const Path file = root.root() / "config" / c.file;
        make_special(file, Kind::pipe);
        auto run = run_limited(root.root(), c.calls);
        if (c.ended.empty()) {
            EXPECT_TRUE(answered(run, c.answers));
        } else {
            EXPECT_EQ(run.exit_code, 101);
            EXPECT_EQ(run.stderr_text, "failed to load launcher config: \"" + c.ended + "\"\n");
            EXPECT_EQ(run.stdout_text, "");
        }
        EXPECT_TRUE(is_pipe(file));
    }
}

// The test holds both ends of a pipe whose buffer it filled: a writer that waited for room would
// wait for good.
class FullPipe {
public:
    explicit FullPipe(const Path& path) : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path.string());
        const std::string block(4096, 'x');
        while (::write(fd_, block.data(), block.size()) > 0) {}
        while (::write(fd_, block.data(), 1) > 0) {}
    }
    ~FullPipe() { ::close(fd_); }
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

private:
    int fd_;
};

TEST(SpecialFiles, LogWritesNeverWaitOnAPipe) {
    struct Case {
        const char* name;
        Json call;
        bool held_full;
        Json answer;
    };
    const Case cases[] = {
        {"append, no reader", call("write_launcher_log", {{"message", "hello"}}), false, ok(nullptr)},
        {"clear, no reader", call("clear_launcher_log"), false, refused("No such device or address")},
        {"append, full pipe", call("write_launcher_log", {{"message", "hello"}}), true,
         refused("Resource temporarily unavailable")},
        {"clear, full pipe", call("clear_launcher_log"), true, ok(nullptr)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LauncherRootFixture root;
        const Path log = root.root() / "logs" / "launcher.log";
        make_special(log, Kind::pipe);
        std::optional<FullPipe> full;
        if (c.held_full)
            full.emplace(log);
        auto run = run_limited(root.root(), {c.call});
        EXPECT_TRUE(answered(run, {c.answer}));
        EXPECT_TRUE(is_pipe(log));
    }
}

// The audit document gets the capture table only where it can be read: a pipe is left as it is.
TEST(SpecialFiles, ContractCaptureLeavesAnAuditPipeAlone) {
    GameRootFixture fx;
    LauncherConfig config = default_launcher_config();
    config.environment = "development";
    config.mode = "dev";
    config.apiBaseUrl = testing::refused_base_url();
    testing::write_text(fx.root() / "config" / "launcher.config.json", *encode_launcher_config(config));
    const Path audit = fx.root() / "API_CONTRACT_AUDIT.md";
    make_special(audit, Kind::pipe);
    Json data = Json::array();
    for (const char* key :
         {"me", "bootstrap", "gameLinkStatus", "achievements", "rewards", "customization", "stats", "launchToken"}) {
        data.push_back({{"ok", false},
                        {"endpoint", key},
                        {"error",
                         {{"kind", "Unreachable"},
                          {"message", "Orvane API unreachable"},
                          {"status", nullptr},
                          {"details", nullptr}}}});
    }
    auto run = run_limited(fx.root(), {call("orvane_capture_all_contracts")});
    EXPECT_TRUE(answered(run, {ok({{"ok", true}, {"data", data}})}));
    EXPECT_TRUE(is_pipe(audit));
}

// One call of a conversation: `before` runs once the previous answer came back.
struct Turn {
    Json call;
    std::function<void()> before = {};
};

// Runs the harness with pipes for its standard input and output, as a window's may be, one call at
// a time.
HarnessRun converse(const Path& cwd, const std::vector<Turn>& turns) {
    int to_harness[2], from_harness[2];
    if (::pipe2(to_harness, O_CLOEXEC) != 0 || ::pipe2(from_harness, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<Json> answers;
    std::thread talk([&] {
        FILE* replies = ::fdopen(from_harness[0], "r");
        char* line = nullptr;
        std::size_t room = 0;
        for (const auto& turn : turns) {
            if (turn.before)
                turn.before();
            const std::string sent = turn.call.dump() + "\n";
            if (::write(to_harness[1], sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
                break;
            // The end of the replies comes once the harness is gone, hung or not.
            if (::getline(&line, &room, replies) < 0)
                break;
            answers.push_back(Json::parse(line, nullptr, false));
        }
        std::free(line);
        ::close(to_harness[1]);
        std::fclose(replies);
    });
    auto run = testing::run_program_with(ORVANE_HARNESS_PATH, cwd, "", {}, {}, [&] {
        limit_the_harness();
        ::dup2(to_harness[0], 0);
        ::dup2(from_harness[1], 1);
    });
    // Until now the test held the harness's ends too: no write of the talk met a broken pipe.
    ::close(from_harness[1]);
    talk.join();
    ::close(to_harness[0]);
    run.answers = std::move(answers);
    return run;
}

TEST(SpecialFiles, StandardStreamsThatArePipes) {
    const Json read_logs = call("read_game_logs", {{"gameId", "aion35"}, {"lines", 50}});
    const Json export_bundle = call("export_support_bundle", {{"includeAionLogs", false}});
    GameRootFixture fx_stdout, fx_stdin, fx_settings;
    for (const auto* fx : {&fx_stdout, &fx_stdin, &fx_settings}) fx->write_settings("dev");
    write_logs(fx_stdout, 1, Kind::link_to_dev_stdout);
    write_logs(fx_stdin, 0, Kind::link_to_dev_stdin);
    const Path settings = fx_settings.root() / "config" / "launcher.config.json";

    struct Case {
        const char* name;
        const GameRootFixture& fx;
        std::vector<Turn> turns;
        std::vector<Json> answers;
    };
    const Case cases[] = {
        // Reading its own standard output would wait for answers it has yet to give.
        {"client log linked to /dev/stdout", fx_stdout, {{read_logs}}, {ok(log_sections(fx_stdout, {0, 2, 3}))}},
        // Reading its own standard input would swallow the calls still to come.
        {"launcher log linked to /dev/stdin",
         fx_stdin,
         {{read_logs}, {call("get_launcher_mode")}},
         {ok(log_sections(fx_stdin, {1, 2, 3})), ok("dev")}},
        // Start-up loaded the settings (dev mode) before they became a pipe.
        {"settings a pipe by the time of the export",
         fx_settings,
         {{call("get_launcher_mode")}, {export_bundle, [&] { make_special(settings, Kind::pipe); }}},
         {ok("dev"), refused(kNotRegular)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(answered(converse(c.fx.root(), c.turns), c.answers));
    }
    EXPECT_TRUE(is_pipe(settings));
}

}  // namespace
}  // namespace orvane
