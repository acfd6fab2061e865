#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

std::vector<std::string> names_in(const Path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporary) {
    testing::TempDir dir;
    Path file = dir.path() / "a.json";
    ASSERT_TRUE(write_file_atomic(file, "first, and longer"));
    ASSERT_TRUE(write_file_atomic(file, "second"));
    EXPECT_EQ(read_text(file), "second");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.json"});

    auto missing = write_file_atomic(dir.path() / "no" / "a.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(AtomicWrite, LinksStayLinks) {
    testing::TempDir dir;
    write_text(dir.path() / "real.json", "old");
    fs::create_symlink("real.json", dir.path() / "link.json");
    ASSERT_TRUE(write_file_atomic(dir.path() / "link.json", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
    EXPECT_EQ(read_text(dir.path() / "real.json"), "new");

    fs::create_symlink("later.json", dir.path() / "dangling.json");
    ASSERT_TRUE(write_file_atomic(dir.path() / "dangling.json", "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.json"));
    EXPECT_EQ(read_text(dir.path() / "later.json"), "made");
}

TEST(AtomicWrite, ReadOnlyFileIsRefusedAndKept) {
    testing::TempDir dir;
    Path file = dir.path() / "ro.json";
    write_text(file, "kept");
    chmod(file.c_str(), 0444);
    testing::give_to_unprivileged_user(dir.path());
    std::string outcome = testing::run_unprivileged([&] {
        auto written = write_file_atomic(file, "replaced");
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(outcome, "Permission denied");
    EXPECT_EQ(read_text(file), "kept");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ro.json"});
}

}  // namespace
}  // namespace orvane::platform
