/*
 * Runs the built launcher harness on lists of JSON commands against a temporary launcher root,
 * then compares each whole answer, the opens reported on its error output and the files left
 * behind. The first test is one ordered session whose steps depend on the state left by the steps
 * before: mode gating, opens, settings, the session hint, then a reset to defaults. The
 * SavesWithoutRename fixture supplies two saves and their expected answers to tests where a save
 * can only write the file in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/settings_file.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::LauncherRootFixture;
using testing::read_text;
using testing::run_harness;
using testing::write_text;

// ok and refused build the whole envelope the harness answers with, so each answer can be compared
// in one EXPECT_EQ.
Json ok(Json value) { return {{"ok", true}, {"value", std::move(value)}}; }
Json refused(const std::string& text) { return {{"ok", false}, {"error", text}}; }

// Expected session status; secureStorageAvailable and restored are false in every answer these
// tests expect.
Json session(bool remember, Json hint, Json warning) {
    return {{"rememberMe", remember},
            {"lastLoginHint", std::move(hint)},
            {"secureStorageAvailable", false},
            {"restored", false},
            {"warning", std::move(warning)}};
}

TEST(CoreCommandsThroughTheHarness, SettingsModeSessionOpenAndPaths) {
    LauncherRootFixture root;
    LauncherConfig config = default_launcher_config();
    // The development environment lets set_launcher_mode switch to dev; once
    // reset_launcher_settings brings back the defaults, the same call is refused as a production
    // one.
    config.environment = "development";
    config.apiBaseUrl = "http://127.0.0.1:9";
    write_text(root.root() / "config" / "launcher.config.json", *encode_launcher_config(config));
    write_text(root.root() / "config" / "games" / "aion35.json", "{}");
    const std::string R = root.root().string();
    const char* store = "Secure OS storage not enabled yet; using non-secret session hint only";

    // Expected settings after the theme update: mode is dev as well, since set_launcher_mode runs
    // earlier and the update answers with the whole settings.
    LauncherConfig themed = config;
    themed.theme = "light";
    themed.mode = "dev";

    struct Step {
        Json call;
        Json answer;
    };
    // Both Dev-only commands are refused until set_launcher_mode, after which open_project_path
    // gets as far as checking its key. open_path and open_url judge the argument by its form, not
    // by the command: a URL given to open_path meets the URL list, a path given to open_url meets
    // the path check. session_clear empties the hint, yet a store with rememberMe false keeps the
    // login hint. After the reset, changing mode is refused and a null partial update changes
    // nothing.
    const std::vector<Step> steps = {
        {call("get_launcher_settings"), ok(to_json_value(config))},
        {call("load_launcher_config"), ok(to_json_value(config))},
        {call("get_launcher_resolved_paths"), refused("get_launcher_resolved_paths доступно только в Dev/Admin Mode")},
        {call("open_project_path", {{"pathKey", "nope"}}),
         refused("open_project_path доступно только в Dev/Admin Mode")},
        {call("set_launcher_mode", {{"mode", "dev"}}), ok("dev")},
        {call("get_launcher_mode"), ok("dev")},
        {call("open_project_path", {{"pathKey", "nope"}}), refused("Unsupported pathKey")},
        {call("open_url", {{"url", "http://127.0.0.1:9/x"}}), ok(nullptr)},
        {call("open_path", {{"path", "https://evil.test/"}}), refused("URL is not in allowed list")},
        {call("open_path", {{"path", R + "/config/../config"}}), ok(nullptr)},
        {call("open_url", {{"url", R + "/../outside"}}), refused("Path does not exist or is not accessible")},
        {call("update_launcher_settings", {{"partialSettings", {{"theme", "light"}}}}), ok(to_json_value(themed))},
        {call("session_store_secure", {{"rememberMe", true}}), ok(session(true, nullptr, store))},
        {call("session_restore"),
         ok(session(true, nullptr, "Session restore requires persisted auth contract (cookie/token) confirmation"))},
        {call("session_clear"), ok(session(false, nullptr, nullptr))},
        {call("session_store_secure", {{"rememberMe", false}, {"loginHint", "player@orvane.example"}}),
         ok(session(false, "player@orvane.example", store))},
        {call("session_get_status"), ok(session(false, "player@orvane.example", store))},
        {call("reset_launcher_settings"), ok(to_json_value(default_launcher_config()))},
        {call("update_launcher_settings", {{"partialSettings", {{"mode", "dev"}}}}),
         refused("mode cannot be changed from production launcher settings")},
        {call("set_launcher_mode", {{"mode", "dev"}}),
         refused("Переключение в Dev Mode запрещено в production окружении")},
        {call("update_launcher_settings", {{"partialSettings", nullptr}}),
         ok(to_json_value(default_launcher_config()))},
    };
    std::vector<Json> calls;
    for (const auto& s : steps) calls.push_back(s.call);
    // All calls go to one harness run, so each step sees the mode, settings and hint left by the
    // steps before it.
    auto run = run_harness(root.root(), calls);
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_EQ(run.answers.size(), steps.size()) << run.stdout_text;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(run.answers[i], steps[i].answer) << steps[i].call.dump();
    }
    // Only the two accepted opens are reported, in order, and R/config/../config is reported as
    // R/config, so the path is normalized before it is opened.
    EXPECT_EQ(run.stderr_text, "open: http://127.0.0.1:9/x\nopen: " + R + "/config\n");
    // The refused update and the null partial update after the reset leave the defaults on disk.
    EXPECT_EQ(read_text(root.root() / "config" / "launcher.config.json"),
              *encode_launcher_config(default_launcher_config()));
    // The hint file keeps the last stored status, login hint included, although that store had
    // rememberMe false.
    Json hint = Json::parse(read_text(root.root() / "config" / "session.hint.json"));
    EXPECT_EQ(hint, session(false, "player@orvane.example", store));
}

// The two saves where the files themselves may be written but the folder takes no temporary file
// (closed to the user) or the file takes no rename (mounted on its own, as in a container).
class SavesWithoutRename : public ::testing::Test {
protected:
    SavesWithoutRename() {
        config_.environment = "development";
        config_.apiBaseUrl = "http://127.0.0.1:9";
        themed_ = config_;
        themed_.theme = "light";
    }
    std::vector<Json> calls() const {
        return {call("update_launcher_settings", {{"partialSettings", {{"theme", "light"}}}}),
                call("session_store_secure", {{"rememberMe", true}, {"loginHint", "player"}})};
    }
    // Answers when both saves succeed: the whole updated settings, then the stored session status.
    std::vector<Json> saved() const { return {ok(to_json_value(themed_)), ok(session(true, "player", kStore))}; }
    std::string settings_text() const { return *encode_launcher_config(config_); }
    std::string themed_text() const { return *encode_launcher_config(themed_); }
    // Raw text of the hint file before the saves, compared byte for byte where a refused save must
    // leave it untouched.
    static std::string hint_text() { return R"({"rememberMe":false,"secureStorageAvailable":false,"restored":false})"; }
    static Json stored_hint() { return session(true, "player", kStore); }

    static constexpr const char* kStore = "Secure OS storage not enabled yet; using non-secret session hint only";
    LauncherConfig config_ = default_launcher_config();
    LauncherConfig themed_;
};

TEST_F(SavesWithoutRename, ConfigFolderClosedToTheUser) {
    struct Case {
        const char* name;
        mode_t mode;  // of both files
        std::vector<Json> answers;
    };
    const Case cases[] = {
        {"writable files", 0644, saved()},
        {"read-only files", 0444, {refused("config write error: Permission denied"), refused("Permission denied")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRootFixture root;
        const auto config_dir = root.root() / "config";
        write_text(config_dir / "launcher.config.json", settings_text());
        write_text(config_dir / "session.hint.json", hint_text());
        write_text(config_dir / "games" / "aion35.json", "{}");
        // The folder at 0555 takes no new file, so no temporary file can be made beside the
        // target; the files' own modes then decide the save: 0644 files are rewritten in place,
        // 0444 ones are refused with Permission denied.
        chmod((config_dir / "launcher.config.json").c_str(), c.mode);
        chmod((config_dir / "session.hint.json").c_str(), c.mode);
        testing::give_to_unprivileged_user(root.outer());
        chmod(config_dir.c_str(), 0555);
        std::string input;
        for (const auto& one : calls()) input += one.dump() + "\n";
        auto run = testing::run_program(ORVANE_HARNESS_PATH, root.root(), input, {}, true);
        // Restored before the first ASSERT, since an early return from it would leave the folder
        // closed.
        chmod(config_dir.c_str(), 0755);
        ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
        EXPECT_EQ(run.answers, c.answers);
        const bool written = c.mode == 0644;
        EXPECT_EQ(read_text(config_dir / "launcher.config.json"), written ? themed_text() : settings_text());
        if (written) {
            EXPECT_EQ(Json::parse(read_text(config_dir / "session.hint.json")), stored_hint());
        } else {
            EXPECT_EQ(read_text(config_dir / "session.hint.json"), hint_text());
        }
        // Two files and the games folder and nothing more: no temporary file was left behind in
        // either case.
        EXPECT_EQ(std::distance(fs::directory_iterator(config_dir), fs::directory_iterator()), 3);
    }
}

TEST_F(SavesWithoutRename, FilesMountedOnTheirOwn) {
    struct Case {
        const char* name;
        bool read_only;
        std::vector<Json> answers;
    };
    const Case cases[] = {
        {"writable mounts", false, saved()},
        {"read-only mounts",
         true,
         {refused("config write error: Read-only file system"), refused("Read-only file system")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRootFixture root;
        testing::TempDir outside;
        const auto config_dir = root.root() / "config";
        // This text is hidden by the mounts; finding it unchanged at the end shows every write
        // went through the mounts to the outside files.
        write_text(config_dir / "launcher.config.json", "under the mount");
        write_text(config_dir / "session.hint.json", "under the mount");
        write_text(config_dir / "games" / "aion35.json", "{}");
        write_text(outside.path() / "settings.json", settings_text());
        write_text(outside.path() / "hint.json", hint_text());
        const std::vector<testing::BindMount> mounts = {
            {outside.path() / "settings.json", config_dir / "launcher.config.json", c.read_only},
            {outside.path() / "hint.json", config_dir / "session.hint.json", c.read_only},
        };
        std::string input;
        for (const auto& one : calls()) input += one.dump() + "\n";
        // When mounting is refused, the reason goes to the error output and the process ends with
        // 125, which the check below turns into a skip rather than a failure.
        auto run = testing::run_program_with(ORVANE_HARNESS_PATH, root.root(), input, {}, {}, [&] {
            std::string refused = testing::mount_in_own_namespace(mounts);
            if (refused.empty())
                return;
            (void)!::write(2, refused.data(), refused.size());
            ::_exit(125);
        });
        if (run.exit_code == 125)
            GTEST_SKIP() << "this machine lets the test mount nothing of its own (" << run.stderr_text << ")";
        ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
        EXPECT_EQ(run.answers, c.answers);
        // A read-only mount keeps the original settings; a writable one ends with the themed
        // settings, written into the file in place because a mount point takes no rename.
        EXPECT_EQ(read_text(outside.path() / "settings.json"), c.read_only ? settings_text() : themed_text());
        if (c.read_only) {
            EXPECT_EQ(read_text(outside.path() / "hint.json"), hint_text());
        } else {
            EXPECT_EQ(Json::parse(read_text(outside.path() / "hint.json")), stored_hint());
        }
        EXPECT_EQ(read_text(config_dir / "launcher.config.json"), "under the mount");
        EXPECT_EQ(read_text(config_dir / "session.hint.json"), "under the mount");
        EXPECT_EQ(std::distance(fs::directory_iterator(config_dir), fs::directory_iterator()), 3);
    }
}

// Mode dev in the settings file alone, with the default environment, is enough for the resolved
// paths.
TEST(CoreCommandsThroughTheHarness, ResolvedPathsInModeDev) {
    LauncherRootFixture root;
    LauncherConfig config = default_launcher_config();
    config.mode = "dev";
    write_text(root.root() / "config" / "launcher.config.json", *encode_launcher_config(config));
    auto run = run_harness(root.root(), {call("get_launcher_resolved_paths")});
    ASSERT_EQ(run.answers.size(), 1u) << run.stderr_text;
    ASSERT_EQ(run.answers[0]["ok"], true) << run.stdout_text;
    const Json& value = run.answers[0]["value"];
    const char* keys[] = {
        "launcher_root",           "config_dir",       "launcher_config_path",        "session_hint_path",
        "games_config_dir",        "logs_dir",         "contract_samples_dir",        "support_bundles_dir",
        "api_contract_audit_path", "shell_setup_path", "desktop_alpha_checklist_path"};
    // Compared position by position, so the answer must hold exactly these keys in exactly this
    // order, each starting with the launcher root.
    ASSERT_EQ(value.size(), std::size(keys));
    std::size_t i = 0;
    for (const auto& [key, path] : value.items()) {
        EXPECT_EQ(key, keys[i++]);
        EXPECT_EQ(path.get<std::string>().rfind(root.root().string(), 0), 0u) << path;
    }
}

}  // namespace
}  // namespace orvane
