// Faults from outside: the harness killed at random moments during writes, and a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "core/session_hint.h"
#include "core/settings_file.h"
#include "platform/fs.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::system_error_text;
using testing::call;
using testing::LauncherRootFixture;
using testing::read_text;
using testing::run_harness;
using testing::TempDir;
using testing::write_text;

// Every write of the stream leaves a mark naming its step.
std::string write_stream(int steps) {
    std::string input;
    for (int k = 0; k < steps; ++k) {
        const std::string n = std::to_string(k);
        input += call("update_launcher_settings", {{"partialSettings", {{"logsDir", "logs-" + n}}}}).dump() + "\n";
        input +=
            call("session_store_secure", {{"rememberMe", true}, {"loginHint", "p" + n + "@orvane.example"}}).dump() +
            "\n";
        input += call("write_launcher_log", {{"message", "kill-line-" + n}}).dump() + "\n";
    }
    return input;
}

std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find(".tmp") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// Starts the harness on `input_file`, waits for its first answer when asked, then kills it after
// `delay`.
void run_and_kill(const fs::path& cwd, const fs::path& input_file, bool after_first_answer,
                  std::chrono::microseconds delay) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int in = open(input_file.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(out[0]);
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        execl(ORVANE_HARNESS_PATH, ORVANE_HARNESS_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (after_first_answer) {
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') {}
    }
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
}

TEST(Faults, KilledWritesLeaveWholeFilesAndNoTemporaries) {
    LauncherRootFixture root;
    const fs::path config = root.root() / "config";
    ASSERT_EQ(run_harness(root.root(), {call("get_launcher_settings")}).exit_code, 0);
    TempDir io;
    write_text(io.path() / "in", write_stream(4000));

    const std::regex settings_mark("logs-[0-9]+");
    const std::string default_logs_dir = default_launcher_config().logsDir;
    const std::regex hint_mark("p[0-9]+@orvane\\.example");
    const std::regex log_line("\\[[0-9: -]+\\] \\[INFO\\] \\[launcher\\] kill-line-[0-9]+");
    std::mt19937 rng(20261215);
    const int kills = 240;
    int files_checked = 0;
    // Once a file has been written, no kill may leave it missing.
    bool hint_written = false, log_written = false;
    for (int k = 0; k < kills; ++k) {
        // One kill in eight lands during start-up, the rest during the stream of writes.
        bool during_stream = k % 8 != 0;
        run_and_kill(root.root(), io.path() / "in", during_stream,
                     std::chrono::microseconds(std::uniform_int_distribution<int>(0, 6000)(rng)));

        auto settings = launcher_config_from_text(read_text(config / "launcher.config.json"));
        ASSERT_TRUE(settings) << "kill " << k << ": " << settings.error();
        EXPECT_TRUE(settings->logsDir == default_logs_dir || std::regex_match(settings->logsDir, settings_mark))
            << settings->logsDir;
        ++files_checked;
        const bool hint_there = fs::exists(config / "session.hint.json");
        ASSERT_TRUE(hint_there || !hint_written) << "kill " << k << ": the session hint is gone";
        if (hint_there) {
            hint_written = true;
            auto hint = session_state_from_text(read_text(config / "session.hint.json"));
            ASSERT_TRUE(hint) << "kill " << k << ": " << hint.error();
            EXPECT_TRUE(hint->rememberMe);
            EXPECT_TRUE(hint->lastLoginHint && std::regex_match(*hint->lastLoginHint, hint_mark));
            ++files_checked;
        }
        const bool log_there = fs::exists(root.root() / "logs" / "launcher.log");
        ASSERT_TRUE(log_there || !log_written) << "kill " << k << ": the log is gone";
        if (log_there) {
            log_written = true;
            // An append is one write, but the system may cut a write that a kill interrupts: a line
            // may end early, yet never runs into the next one (at most three brackets).
            std::string log = read_text(root.root() / "logs" / "launcher.log");
            std::istringstream lines(log);
            for (std::string line; std::getline(lines, line);) {
                bool cut = !line.empty() && line.front() == '[' && std::count(line.begin(), line.end(), '[') <= 3;
                ASSERT_TRUE(std::regex_match(line, log_line) || cut) << "kill " << k << ": " << line;
            }
            ++files_checked;
        }
        // A killed writer leaves at most its own temporaries, and the next start clears them.
        ASSERT_LE(temporaries(config).size(), 2u) << "kill " << k;
    }

    auto next = run_harness(root.root(), {call("get_launcher_settings"), call("session_get_status")});
    ASSERT_EQ(next.exit_code, 0) << next.stderr_text;
    ASSERT_EQ(next.answers.size(), 2u);
    EXPECT_EQ(next.answers[0]["ok"], true);
    EXPECT_EQ(next.answers[1]["ok"], true);
    EXPECT_EQ(temporaries(config), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(config / "session.hint.json"));
    RecordProperty("kills", kills);
    RecordProperty("files_checked", files_checked);
    std::cout << "kills: " << kills << ", files checked: " << files_checked << std::endl;
}

// What a file holds against what it held: "old", or its size and start.
std::string compared_with(const std::string& now, const std::string& old) {
    return now == old ? "old" : std::to_string(now.size()) + " bytes: " + now.substr(0, 60);
}

// A small file system of its own: writes fail with the system's message and keep the old files.
TEST(Faults, FullDiskFailsWritesAndKeepsTheOldFiles) {
    const std::string full = "No space left on device";
    struct Row {
        Json call;
        std::string error;
    };
    const std::vector<Row> rows = {
        {call("update_launcher_settings", {{"partialSettings", {{"theme", "light"}}}}), full},
        {call("session_store_secure", {{"rememberMe", false}, {"loginHint", "p@orvane.example"}}), full},
    };
    TempDir mount_point;
    const fs::path r = mount_point.path() / "root";
    // The volume lives in a child's mount table; its report comes back as JSON.
    const std::string seen = testing::run_in_child([&] {
        std::string refused = testing::mount_in_own_namespace({});
        if (refused.empty())
            refused = testing::mount_file_system(mount_point.path(), "tmpfs", "size=256k");
        if (!refused.empty())
            return "refused: " + refused;
        for (const char* dir : {"src-desktop", "config"}) fs::create_directories(r / dir);
        Json report;
        report["first"] = run_harness(r, {call("session_store_secure", {{"rememberMe", true}})}).exit_code;
        const std::string settings = read_text(r / "config" / "launcher.config.json");
        const std::string hint = read_text(r / "config" / "session.hint.json");
        testing::fill_volume(r / "filler");
        std::vector<Json> calls;
        for (const auto& row : rows) calls.push_back(row.call);
        auto run = run_harness(r, calls);
        report["answers"] = run.answers;
        report["stderr"] = run.stderr_text;
        report["settings"] = compared_with(read_text(r / "config" / "launcher.config.json"), settings);
        report["hint"] = compared_with(read_text(r / "config" / "session.hint.json"), hint);
        report["temporaries"] = temporaries(r / "config");
        return report.dump();
    });
    if (seen.rfind("refused: ", 0) == 0)
        GTEST_SKIP() << "this machine lets the test mount nothing of its own (" << seen.substr(9) << ")";
    const Json report = Json::parse(seen);
    ASSERT_EQ(report["first"], 0);
    ASSERT_EQ(report["answers"].size(), rows.size()) << report["stderr"];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(report["answers"][i]["ok"], false) << rows[i].call;
        EXPECT_NE(report["answers"][i].value("error", "").find(rows[i].error), std::string::npos)
            << report["answers"][i];
    }
    EXPECT_EQ(report["settings"], "old");
    EXPECT_EQ(report["hint"], "old");
    EXPECT_EQ(report["temporaries"], Json::array());
}

// On a full volume of the test's own every save keeps the old file: the start-up write-back (its
// failure ignored) and saves that answer the system's text, whether the file is rewritten in place
// (mounted on its own, or in a folder closed to the user) or renamed over. The rename way never
// falls back to writing in place: its saves would fit there, so a fallback would show. The next
// start loads the same settings and hint.
TEST(Faults, FullVolumeKeepsTheOldFilesWhateverTheWayOfTheSave) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A hand-written settings file on one page whose canonical layout needs two.
    LauncherConfig config = default_launcher_config();
    config.environment = "development";
    config.apiBaseUrl = "http://127.0.0.1:9";
    const std::size_t unpadded = to_json_value(config).dump().size() - config.theme.size();
    config.theme = std::string(page - 8 - unpadded, 't');
    const std::string settings = to_json_value(config).dump();
    ASSERT_LE(settings.size(), page);
    ASSERT_GT(encode_launcher_config(config)->size(), page);
    const std::string hint = R"({"rememberMe":false,"secureStorageAvailable":false,"restored":false})";
    const Json loaded = Json::array({{{"ok", true}, {"value", to_json_value(config)}},
                                     {{"ok", true},
                                      {"value",
                                       {{"rememberMe", false},
                                        {"lastLoginHint", nullptr},
                                        {"secureStorageAvailable", false},
                                        {"restored", false},
                                        {"warning", nullptr}}}}});
    const std::string full = "No space left on device";

    enum Layout { file_mounted_on_its_own, folder_closed_to_the_user, rename_way };
    struct Case {
        const char* name;
        Layout layout;
        std::vector<Json> saves;
        std::vector<std::string> refusals;
    };
    const Case cases[] = {
        {"settings file mounted on its own",
         file_mounted_on_its_own,
         {call("update_launcher_settings", {{"partialSettings", {{"theme", config.theme + std::string(page, 't')}}}})},
         {"config write error: " + full}},
        {"config folder closed to the user",
         folder_closed_to_the_user,
         {call("session_store_secure", {{"rememberMe", true}, {"loginHint", std::string(page, 'h')}})},
         {full}},
        {"rename way",
         rename_way,
         {call("update_launcher_settings", {{"partialSettings", {{"theme", "light"}}}}),
          call("session_store_secure", {{"rememberMe", true}, {"loginHint", "p@orvane.example"}})},
         {"config write error: " + full, full}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRootFixture root;
        TempDir outside;
        const fs::path config_dir = root.root() / "config";
        // The volume holds the whole launcher root, or only the settings file mounted on its own.
        const bool mounted = c.layout == file_mounted_on_its_own;
        const bool unprivileged = c.layout == folder_closed_to_the_user;
        const fs::path volume = mounted ? outside.path() / "volume" : root.root();
        const fs::path settings_file = mounted ? volume / "settings.json" : config_dir / "launcher.config.json";
        fs::create_directories(volume);
        if (unprivileged)
            testing::give_to_unprivileged_user(root.outer());
        // Everything happens in a child with a mount table of its own; its report comes back as JSON.
        std::string seen = testing::run_in_child([&] {
            std::string refused = testing::mount_in_own_namespace({});
            if (refused.empty())
                refused = testing::mount_file_system(volume, "tmpfs", "size=64k,mode=0755");
            if (!refused.empty())
                return "refused: " + refused;
            fs::create_directories(root.root() / "src-desktop");
            write_text(config_dir / "games" / "aion35.json", "{}");
            write_text(config_dir / "session.hint.json", hint);
            write_text(settings_file, settings);
            if (mounted) {
                write_text(config_dir / "launcher.config.json", "under the mount");
                refused = testing::make_bind_mounts({{settings_file, config_dir / "launcher.config.json"}});
                if (!refused.empty())
                    return "refused: " + refused;
            }
            if (unprivileged) {
                testing::give_to_unprivileged_user(root.root());
                chmod(config_dir.c_str(), 0555);
            }
            Json report;
            report["filled"] = system_error_text(testing::fill_volume(volume / "filler"));
            auto run = [&](const std::vector<Json>& calls) {
                std::string input;
                for (const auto& one : calls) input += one.dump() + "\n";
                auto answered = testing::run_program(ORVANE_HARNESS_PATH, root.root(), input, {}, unprivileged);
                return Json{
                    {"exit", answered.exit_code}, {"answers", answered.answers}, {"stderr", answered.stderr_text}};
            };
            report["first"] = run(c.saves);
            report["settings"] = compared_with(read_text(settings_file), settings);
            report["hint"] = compared_with(read_text(config_dir / "session.hint.json"), hint);
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(config_dir)) names.push_back(e.path().filename());
            std::sort(names.begin(), names.end());
            report["config_dir"] = names;
            report["second"] = run({call("get_launcher_settings"), call("session_get_status")});
            return report.dump();
        });
        if (seen.rfind("refused: ", 0) == 0)
            GTEST_SKIP() << "this machine lets the test mount nothing of its own (" << seen.substr(9) << ")";
        const Json report = Json::parse(seen);
        EXPECT_EQ(report["filled"], full);
        EXPECT_EQ(report["first"]["exit"], 0) << report["first"]["stderr"];
        Json refusals = Json::array();
        for (const auto& text : c.refusals) refusals.push_back({{"ok", false}, {"error", text}});
        EXPECT_EQ(report["first"]["answers"], refusals);
        EXPECT_EQ(report["settings"], Json("old"));
        EXPECT_EQ(report["hint"], Json("old"));
        EXPECT_EQ(report["config_dir"], Json({"games", "launcher.config.json", "session.hint.json"}));
        EXPECT_EQ(report["second"]["exit"], 0) << report["second"]["stderr"];
        EXPECT_TRUE(report["second"]["answers"] == loaded) << report["second"]["answers"].dump().substr(0, 300);
    }
}

}  // namespace
}  // namespace orvane
