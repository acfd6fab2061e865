// Two launchers on one launcher root (there is no single-instance check), both saving at the same
// moment, round after round, on each way a save takes: neither ever cuts a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/session_hint.h"
#include "core/settings_file.h"
#include "support/process_runner.h"
#include "support/running_harness.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::Path;
using testing::read_text;
using testing::RunningHarness;
using testing::write_text;

constexpr uid_t kRoot = 0;

enum class Way { rename, hard_link, another_owner };

struct WayCase {
    const char* name;
    Way way;
};

void PrintTo(const WayCase& c, std::ostream* out) { *out << c.name; }

class TwoLaunchers : public ::testing::TestWithParam<WayCase> {};

Json theme(const std::string& name) {
    return call("update_launcher_settings", {{"partialSettings", {{"theme", name}}}});
}
Json login_hint(const std::string& hint) {
    return call("session_store_secure", {{"rememberMe", true}, {"loginHint", hint}});
}

// The text of launcher `n` in `round`: one launcher's long when the other's is short, so that the
// file grows under one save while it shrinks under the other.
std::string text_of(int n, int round, const std::string& what) {
    const bool long_one = (n + round) % 2 == 0;
    return what + " " + std::to_string(n) + "/" + std::to_string(round) + std::string(long_one ? 700 : 3, '.');
}

ino_t inode_of(const Path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Both launchers started, each is sent its saves of the settings and the hint at the same moment:
// every answer is ok, after each round both files read whole with one launcher's text, and in the
// end a start loads them. The files keep their way: renamed over, or the same file.
TEST_P(TwoLaunchers, SavingAtOnceNeverCutsAFile) {
    const WayCase c = GetParam();
    const bool unprivileged = c.way == Way::another_owner;
    if (unprivileged && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give the files to another owner than the launchers' user";
    testing::LauncherRootFixture root;
    const Path config_dir = root.root() / "config";
    const Path settings = config_dir / "launcher.config.json", hint = config_dir / "session.hint.json";
    LauncherConfig local = default_launcher_config();
    local.environment = "development";
    local.apiBaseUrl = "http://127.0.0.1:9";
    write_text(settings, *encode_launcher_config(local));
    write_text(hint, *encode_session_hint(default_session_state()));
    write_text(config_dir / "games" / "aion35.json", "{}");
    if (c.way == Way::hard_link) {
        fs::create_hard_link(settings, root.outer() / "settings-elsewhere.json");
        fs::create_hard_link(hint, root.outer() / "hint-elsewhere.json");
    }
    // The launchers' user can write the files but cannot give a new file their owner.
    Path program = ORVANE_HARNESS_PATH;
    testing::TempDir bin;
    if (unprivileged) {
        program = bin.path() / program.filename();
        fs::copy_file(ORVANE_HARNESS_PATH, program);
        testing::give_to_unprivileged_user(bin.path());
        testing::give_to_unprivileged_user(root.outer());
        for (const Path& file : {settings, hint}) {
            ASSERT_EQ(::chown(file.c_str(), kRoot, kRoot), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        }
    }
    const ino_t settings_inode = inode_of(settings), hint_inode = inode_of(hint);

    RunningHarness launchers[] = {{program, root.root(), unprivileged}, {program, root.root(), unprivileged}};
    for (auto& launcher : launchers) {
        launcher.send(call("get_launcher_settings"));
        auto started = launcher.answer();
        ASSERT_TRUE(started) << "a launcher did not start";
        ASSERT_TRUE(started->value("ok", false)) << started->dump();
    }
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int n = 0; n < 2; ++n) {
            launchers[n].send(theme(text_of(n, round, "theme")));
            launchers[n].send(login_hint(text_of(n, round, "hint")));
        }
        for (auto& launcher : launchers) {
            for (int answer = 0; answer < 2; ++answer) {
                auto seen = launcher.answer();
                ASSERT_TRUE(seen) << "a launcher ended";
                ASSERT_TRUE(seen->value("ok", false)) << seen->dump();
            }
        }
        auto saved_settings = launcher_config_from_text(read_text(settings));
        auto saved_hint = session_state_from_text(read_text(hint));
        ASSERT_TRUE(saved_settings) << saved_settings.error();
        ASSERT_TRUE(saved_hint) << saved_hint.error();
        EXPECT_TRUE(saved_settings->theme == text_of(0, round, "theme") ||
                    saved_settings->theme == text_of(1, round, "theme"))
            << saved_settings->theme;
        EXPECT_TRUE(saved_hint->lastLoginHint == text_of(0, round, "hint") ||
                    saved_hint->lastLoginHint == text_of(1, round, "hint"))
            << saved_hint->lastLoginHint.value_or("none");
    }
    for (auto& launcher : launchers) EXPECT_EQ(launcher.finish(), 0);

    const std::string theme_saved = launcher_config_from_text(read_text(settings))->theme;
    auto next =
        testing::run_program(program, root.root(), call("get_launcher_settings").dump() + "\n", {}, unprivileged);
    ASSERT_EQ(next.exit_code, 0) << next.stderr_text;
    ASSERT_EQ(next.answers.size(), 1u);
    EXPECT_EQ(next.answers[0]["value"]["theme"], theme_saved) << next.stdout_text;
    const bool same_files = inode_of(settings) == settings_inode && inode_of(hint) == hint_inode;
    EXPECT_EQ(same_files, c.way != Way::rename);
}

INSTANTIATE_TEST_SUITE_P(Ways, TwoLaunchers,
                         ::testing::Values(WayCase{"rename", Way::rename}, WayCase{"hard_link", Way::hard_link},
                                           WayCase{"another_owner", Way::another_owner}),
                         [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
