#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

TEST(AppendFileBytes, AppendsTheWholeFileBehindWhatIsThere) {
    testing::TempDir dir;
    Path file = dir.path() / "log.txt";
    std::string big(300000, 'x');
    big += "end";
    testing::write_text(file, big);
    std::string text = "header\n";
    ASSERT_TRUE(append_file_bytes(file, text));
    EXPECT_EQ(text, "header\n" + big);

    // Files whose size the system reports as 0 are read to their end all the same.
    std::string status;
    ASSERT_TRUE(append_file_bytes("/proc/self/status", status));
    EXPECT_NE(status.find("VmRSS"), std::string::npos);

    std::string kept = "kept";
    auto missing = append_file_bytes(dir.path() / "missing", kept);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    EXPECT_EQ(kept, "kept");
}

}  // namespace
}  // namespace orvane::platform
