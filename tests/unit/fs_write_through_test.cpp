// A save whose file is not a regular file (a device such as /dev/null, a pipe), reached through a
// link or named itself, writes through it: the node stays, whoever saves, and nothing is left
// beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/fs.h"
#include "support/file_metadata.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::names_in;

TEST(SaveThrough, WhatIsNotARegularFileIsWrittenThroughNeverReplaced) {
    enum Node { pipe, pipe_with_reader, device };
    struct Case {
        const char* name;
        Node node;
        bool through_link;
        bool by_the_user;
        std::string outcome;
    };
    const std::string no_reader = "No such device or address";
    // Devices last: a machine that makes none skips them.
    const Case cases[] = {
        {"link to a pipe without a reader, root", pipe, true, false, no_reader},
        {"link to a pipe without a reader, the user", pipe, true, true, no_reader},
        {"link to a pipe with a reader, root", pipe_with_reader, true, false, "written"},
        {"link to a pipe with a reader, the user", pipe_with_reader, true, true, "written"},
        {"a pipe itself, the user", pipe, false, true, no_reader},
        {"link to a device, root", device, true, false, "written"},
        {"link to a device, the user", device, true, true, "written"},
        {"a device itself, the user", device, false, true, "written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The node lies in a folder of root's, which takes no temporary of the user's.
        testing::TempDir nodes, dir;
        ASSERT_EQ(::chmod(nodes.path().c_str(), 0755), 0);
        const Path node = nodes.path() / "node";
        if (std::string refused =
                testing::make_node(node, c.node == device ? testing::Node::null_device : testing::Node::pipe);
            !refused.empty()) {
            ASSERT_EQ(c.node, device) << refused;
            GTEST_SKIP() << "this machine makes or opens no device node of the test's own (" << refused << ")";
        }
        int reader = -1;
        if (c.node == pipe_with_reader)
            reader = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const Path link = dir.path() / "a.json";
        if (c.through_link)
            fs::create_symlink(node, link);
        testing::give_to_unprivileged_user(dir.path());
        struct stat before {};
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);

        const Path target = c.through_link ? link : node;
        auto save = [&] { return testing::outcome_of(write_file_atomic(target, "new")); };
        EXPECT_EQ(c.by_the_user ? testing::run_unprivileged(save) : testing::run_in_child(save), c.outcome);
        struct stat after {};
        ASSERT_EQ(::lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(names_in(nodes.path()), std::vector<std::string>{"node"});
        if (c.through_link) {
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.json"});
        }
        if (reader >= 0) {
            char got[8] = {};
            EXPECT_EQ(::read(reader, got, sizeof got), 3);
            EXPECT_EQ(std::string(got), "new");
            ::close(reader);
        }
    }
}

}  // namespace
}  // namespace orvane::platform
