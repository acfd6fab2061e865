#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"
#include "support/process_runner.h"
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

// A pipe with no writer would hold the read for good and /dev/zero would never end: both are refused
// before a byte is read, and so is a folder.
TEST(ReadFileBytes, RefusesWhatIsNotARegularFileAtOnce) {
    testing::TempDir dir;
    const Path pipe = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const Path link_to_pipe = dir.path() / "link";
    std::filesystem::create_symlink(pipe, link_to_pipe);
    struct Case {
        Path path;
        std::string error;
    };
    const Case cases[] = {
        {pipe, kNotARegularFile},
        {link_to_pipe, kNotARegularFile},
        {"/dev/zero", kNotARegularFile},
        {dir.path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // In a child with a time-out and a memory limit, so that a hang or an endless read fails.
        std::string seen = "the child was killed (hung?)";
        try {
            seen = testing::run_in_child([&] {
                alarm(10);
                const rlimit memory{rlim_t{1} << 30, rlim_t{1} << 30};
                setrlimit(RLIMIT_AS, &memory);
                try {
                    auto read = read_file_bytes(c.path);
                    return read ? "read " + std::to_string(read->size()) + " bytes" : read.error();
                } catch (const std::bad_alloc&) {
                    return std::string("read until memory ran out");
                }
            });
        } catch (const std::runtime_error&) {}
        EXPECT_EQ(seen, c.error);
    }
}

}  // namespace
}  // namespace orvane::platform
