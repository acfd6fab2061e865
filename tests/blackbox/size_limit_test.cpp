// Under a file-size limit (ulimit -f, a service's LimitFSIZE) a write past it is refused, and the
// launcher lives on: the signal that would end it is left at its default here, as a user's
// launcher has it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::read_text;
using testing::write_text;

TEST(SizeLimit, WritesPastTheLimitAreRefusedAndTheFilesKept) {
    // A 16 KiB cap, used below as both the soft and the hard limit of the harness's child.
    constexpr rlim_t kLimit = 16 * 1024;
    const std::string too_large = "File too large";
    // A theme of 32768 bytes: settings that hold it cannot fit under the limit, so the update must
    // be refused.
    const std::string long_theme(2 * kLimit, 't');
    struct Case {
        const char* name;
        bool linked_settings;  // a second name: the settings are rewritten in place
    };
    for (const Case c : {Case{"rename way", false}, Case{"in place", true}}) {
        SCOPED_TRACE(c.name);
        testing::LauncherRootFixture root;
        const fs::path config = root.root() / "config";
        // A first run writes the default settings, so there is a file to link and to snapshot.
        ASSERT_EQ(testing::run_harness(root.root(), {call("get_launcher_settings")}).exit_code, 0);
        if (c.linked_settings)
            fs::create_hard_link(config / "launcher.config.json", root.outer() / "settings-link.json");
        const fs::path log = root.root() / "logs" / "launcher.log";
        // The log is filled to kLimit - 9 bytes, leaving nine bytes of room, fewer than the
        // message "past the limit" alone needs.
        write_text(log, std::string(kLimit - 10, 'l') + "\n");
        const std::string settings = read_text(config / "launcher.config.json");

        const std::vector<Json> calls = {
            call("update_launcher_settings", {{"partialSettings", {{"theme", long_theme}}}}),
            call("write_launcher_log", {{"message", "past the limit"}}),
            call("get_launcher_settings"),
        };
        std::string input;
        for (const auto& one : calls) input += one.dump() + "\n";
        // In the child, SIGXFSZ goes back to its default action, under which crossing the limit
        // ends the process. Exit code 126 marks a limit that could not be set, and the alarm kills
        // a harness still running after 60 seconds.
        auto run = testing::run_program_with(ORVANE_HARNESS_PATH, root.root(), input, {}, {}, [&] {
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
            ::alarm(60);
        });
        ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
        ASSERT_EQ(run.answers.size(), calls.size());
        EXPECT_EQ(run.answers[0], Json({{"ok", false}, {"error", "config write error: " + too_large}}));
        EXPECT_EQ(run.answers[1], Json({{"ok", false}, {"error", too_large}}));
        EXPECT_EQ(run.answers[2]["ok"], true);
        // The theme read back is the one from before the refused update.
        EXPECT_EQ(run.answers[2]["value"]["theme"], "neon-dark");
        EXPECT_EQ(read_text(config / "launcher.config.json"), settings);
        // Where the hard link was made, it still shares the settings file, so the failed write did
        // not put a new file in its place.
        EXPECT_EQ(fs::hard_link_count(config / "launcher.config.json"), c.linked_settings ? 2u : 1u);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(config)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        // Nothing but the games folder and the settings file is left in config, so no partial or
        // temporary file remains.
        EXPECT_EQ(names, (std::vector<std::string>{"games", "launcher.config.json"}));
    }
}

}  // namespace
}  // namespace orvane
