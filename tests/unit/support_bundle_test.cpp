/*
 * Tests the dev-only support bundle export. The export makes a folder named by timestamp under the
 * root's support-bundles and copies into it the launcher log, three top-level documents, the
 * settings file under a redacted name and the top-level contract samples. A game root fixture
 * supplies an isolated root. The tests write source files there, run the export or the single-file
 * copy_into_bundle, then list and read what landed. The cases pin that copies replace earlier
 * files, that missing sources are skipped, that links are never written through, and that a
 * failure stops the export while keeping what was already copied.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>

#include "games/support_bundle.h"
#include "support/api_state.h"
#include "support/game_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::GameRootFixture;
using testing::make_state;
using testing::read_text;
using testing::write_text;

// Directory listing order is unspecified, so names are sorted before being compared with fixed
// lists.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SupportBundle, OnlyInDevMode) {
    GameRootFixture fx;
    // The mode check is case-sensitive: "DEV" is refused just like "player".
    for (const char* mode : {"player", "DEV"}) {
        auto state = make_state(mode);
        EXPECT_EQ(testing::dispatch(*state, "export_support_bundle", {{"includeAionLogs", false}}).error(),
                  "Export support bundle is available only in Dev mode");
    }
    // A refused export creates no support-bundles folder.
    EXPECT_FALSE(fs::exists(fx.root() / "support-bundles"));
    auto poisoned = make_state("dev");
    // A poisoned settings lock is reported as an error instead of the export running.
    testing::poison_settings_lock(*poisoned);
    EXPECT_EQ(testing::dispatch(*poisoned, "export_support_bundle", {{"includeAionLogs", false}}).error(),
              "poisoned lock: another task failed inside");
}

TEST(SupportBundle, EmptyWhenThereIsNothingToCopy) {
    GameRootFixture fx;
    auto path = export_support_bundle();
    ASSERT_TRUE(path) << path.error();
    // The folder name is eight digits, a dash and six digits, matching the strftime pattern used
    // further down.
    EXPECT_TRUE(std::regex_match(*path, std::regex(fx.root().string() + "/support-bundles/[0-9]{8}-[0-9]{6}")));
    EXPECT_TRUE(fs::is_directory(*path));
    // With no sources present, the bundle folder is still created, just left empty.
    EXPECT_TRUE(fs::is_empty(*path));
}

TEST(SupportBundle, CopiesTheDocumentsSettingsAndTopLevelSamples) {
    GameRootFixture fx;
    const fs::path r = fx.root();
    write_text(r / "logs" / "launcher.log", "log line\n");
    write_text(r / "API_CONTRACT_AUDIT.md", "audit");
    write_text(r / "SHELL_SETUP.md", "shell");
    write_text(r / "DESKTOP_ALPHA_CHECKLIST.md", "checklist");
    // The settings come back byte for byte, so this content contains nothing that the redaction
    // changes.
    const std::string settings = "{\n  \"apiBaseUrl\": \"https://orvane.example\",\n  \"mode\": \"dev\"\n}";
    write_text(r / "config" / "launcher.config.json", settings);
    write_text(r / "contract-samples" / "me.sample.redacted.json", "{\"me\":1}");
    write_text(r / "contract-samples" / "notes.txt", "any name");
    // Nested folders are skipped: only the top-level sample files are copied.
    write_text(r / "contract-samples" / "nested" / "deep.json", "left out");
    // Both of these names end up as sample.json in the bundle, one overwriting the other, so
    // either content may remain.
    write_text(r / "contract-samples" / "bad\xff.json", "first");
    write_text(r / "contract-samples" / "bad\xfe.json", "second");
    // Files under the client root are left out of the bundle.
    write_text(fx.client_root() / "launcher.log", "game logs are never bundled");

    auto path = export_support_bundle();
    ASSERT_TRUE(path) << path.error();
    fs::path bundle = *path;
    EXPECT_EQ(entries(bundle),
              (std::vector<std::string>{"API_CONTRACT_AUDIT.md", "DESKTOP_ALPHA_CHECKLIST.md", "SHELL_SETUP.md",
                                        "contract-samples", "launcher.config.redacted.json", "launcher.log"}));
    EXPECT_EQ(read_text(bundle / "launcher.log"), "log line\n");
    EXPECT_EQ(read_text(bundle / "launcher.config.redacted.json"), settings);
    EXPECT_EQ(entries(bundle / "contract-samples"),
              (std::vector<std::string>{"me.sample.redacted.json", "notes.txt", "sample.json"}));
    std::string merged = read_text(bundle / "contract-samples" / "sample.json");
    EXPECT_TRUE(merged == "first" || merged == "second");

    // Another export into the same folder replaces what is there.
    write_text(bundle / "launcher.log", "stale");
    // copy_into_bundle overwrites an existing file, so a second export into the same folder
    // replaces stale content.
    ASSERT_TRUE(copy_into_bundle(bundle, r / "logs" / "launcher.log", "launcher.log"));
    EXPECT_EQ(read_text(bundle / "launcher.log"), "log line\n");
    // A missing source counts as success and creates nothing.
    EXPECT_TRUE(copy_into_bundle(bundle, r / "missing.md", "missing.md"));
    EXPECT_FALSE(fs::exists(bundle / "missing.md"));
}

TEST(SupportBundle, LinksInTheWayAreErrorsAndNeverFollowed) {
    GameRootFixture fx;
    const fs::path r = fx.root();
    write_text(r / "logs" / "launcher.log", "log line\n");
    write_text(r / "contract-samples" / "me.json", "{}");
    const fs::path outside = fx.outer() / "outside";
    write_text(outside / "victim.txt", "outside");
    const std::string loop = "Too many levels of symbolic links";

    // A link to an outside file, a dangling link and a link to an outside folder in the bundle.
    const fs::path bundle = r / "support-bundles" / "manual";
    fs::create_directories(bundle);
    fs::create_symlink(outside / "victim.txt", bundle / "launcher.log");
    fs::create_symlink(outside / "new.txt", bundle / "dangling.log");
    // A link at the destination, dangling or not, fails the copy instead of writing to the link's
    // target, and the link is left in place.
    EXPECT_EQ(copy_into_bundle(bundle, r / "logs" / "launcher.log", "launcher.log").error(), loop);
    EXPECT_EQ(copy_into_bundle(bundle, r / "logs" / "launcher.log", "dangling.log").error(), loop);
    EXPECT_TRUE(fs::is_symlink(bundle / "launcher.log"));
    EXPECT_EQ(read_text(outside / "victim.txt"), "outside");
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_EQ(entries(bundle), (std::vector<std::string>{"dangling.log", "launcher.log"}));

    // The whole export, with every bundle folder it may pick in the next seconds made a link, or
    // holding a link where a copy goes.
    for (int second = 0; second < 4; ++second) {
        std::time_t t = std::time(nullptr) + second;
        char name[32];
        std::strftime(name, sizeof name, "%Y%m%d-%H%M%S", std::localtime(&t));
        fs::path folder = r / "support-bundles" / name;
        // Even seconds make the bundle folder itself a link; odd seconds make a real folder whose
        // contract-samples entry is a link, which the samples copy reaches because the root holds
        // a sample.
        if (second % 2 == 0) {
            fs::create_symlink(outside, folder);
        } else {
            fs::create_directories(folder);
            fs::create_symlink(outside, folder / "contract-samples");
        }
    }
    auto result = export_support_bundle();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), loop);
    // Nothing was written outside, whichever of the four folders the export picked.
    EXPECT_EQ(entries(outside), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(read_text(outside / "victim.txt"), "outside");
}

TEST(SupportBundle, FailuresKeepWhatWasCopied) {
    {
        GameRootFixture fx;
        write_text(fx.root() / "logs" / "launcher.log", "log");
        write_text(fx.root() / "API_CONTRACT_AUDIT.md", "audit");
        // A folder named SHELL_SETUP.md fails its copy; the checklist after it is never copied,
        // while the log and audit file copied before it stay.
        fs::create_directories(fx.root() / "SHELL_SETUP.md");
        write_text(fx.root() / "DESKTOP_ALPHA_CHECKLIST.md", "checklist");
        auto result = export_support_bundle();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Is a directory");
        auto bundles = entries(fx.root() / "support-bundles");
        ASSERT_EQ(bundles.size(), 1u);
        EXPECT_EQ(entries(fx.root() / "support-bundles" / bundles[0]),
                  (std::vector<std::string>{"API_CONTRACT_AUDIT.md", "launcher.log"}));
    }
    {
        GameRootFixture fx;
        // A file in place of the samples folder fails the export after the bundle's own
        // contract-samples folder was made.
        write_text(fx.root() / "contract-samples", "a file, not a folder");
        auto result = export_support_bundle();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Not a directory");
        auto bundles = entries(fx.root() / "support-bundles");
        ASSERT_EQ(bundles.size(), 1u);
        EXPECT_EQ(entries(fx.root() / "support-bundles" / bundles[0]), std::vector<std::string>{"contract-samples"});
    }
    {
        // The answer is the bundle folder's, whose parent is in the way.
        GameRootFixture fx;
        // The file in the way is left untouched.
        write_text(fx.root() / "support-bundles", "a file, not a folder");
        auto result = export_support_bundle();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Not a directory");
        EXPECT_EQ(read_text(fx.root() / "support-bundles"), "a file, not a folder");
    }
}

}  // namespace
}  // namespace orvane
