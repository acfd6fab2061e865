/*
 * Checks that create_dir_all makes a folder with any missing parents and accepts one that exists,
 * a trailing separator or a link to a folder; otherwise it gives the system's error text for the
 * path asked for. Each case prepares a fresh temporary folder, then compares the outcome and
 * whether the path is afterwards a folder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/fs.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// A failure is the system's answer for the folder asked for, not for one of its parents.
TEST(CreateDirAll, AnswersForTheFolderAskedFor) {
    struct Case {
        const char* name;
        std::function<void(const Path& dir)> before;
        const char* asked;
        // "made" on success, else the error text create_dir_all returns.
        std::string outcome;
    };
    const Case cases[] = {
        {"parents missing", [](const Path&) {}, "a/b/c", "made"},
        {"folder exists", [](const Path& d) { fs::create_directories(d / "a" / "b"); }, "a/b", "made"},
        {"trailing separator", [](const Path&) {}, "a/b/", "made"},
        {"link to a folder",
         [](const Path& d) {
             fs::create_directories(d / "a");
             // The relative target resolves beside the link, so l points at d/a.
             fs::create_symlink("a", d / "l");
         },
         "l", "made"},
        {"parent is a file", [](const Path& d) { write_text(d / "a", "root"); }, "a/b", "Not a directory"},
        {"a file higher up", [](const Path& d) { write_text(d / "a", "root"); }, "a/b/c", "Not a directory"},
        {"path is a file", [](const Path& d) { write_text(d / "a" / "b", "file"); }, "a/b", "File exists"},
        {"dangling link", [](const Path& d) { fs::create_symlink("nowhere", d / "l"); }, "l", "File exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        c.before(dir.path());
        const Path asked = dir.path() / c.asked;
        auto made = create_dir_all(asked);
        EXPECT_EQ(made ? std::string("made") : made.error(), c.outcome);
        // A failure must leave no folder behind: after the dangling link case, l still names no
        // folder.
        EXPECT_EQ(is_existing_dir(asked), c.outcome == "made");
    }
}

}  // namespace
}  // namespace orvane::platform
