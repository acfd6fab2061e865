// The ports the tests hand to programs they start: tests run side by side, and a port one of them
// picks must still be free when its program binds it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "support/test_support.h"

namespace orvane::testing {
namespace {

constexpr int kPicks = 500;

// A child process picks while this one does: with this many picks each, two programs drawing from
// the same range without telling each other would share a port almost always.
TEST(FreeLoopbackPort, NeverHandsOutAPortOfAnotherTestProgramOrOfTheEphemeralRange) {
    int picked[2], go_on[2];
    ASSERT_EQ(::pipe(picked), 0);
    ASSERT_EQ(::pipe(go_on), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(picked[0]);
        ::close(go_on[1]);
        for (int i = 0; i < kPicks; ++i) {
            int port = free_loopback_port();
            if (::write(picked[1], &port, sizeof port) != sizeof port)
                ::_exit(1);
        }
        ::close(picked[1]);
        char ignored;
        // It holds its ports until the parent has picked its own.
        while (::read(go_on[0], &ignored, 1) > 0) {}
        ::_exit(0);
    }
    ::close(picked[1]);
    ::close(go_on[0]);
    std::set<int> childs;
    int port = 0;
    while (::read(picked[0], &port, sizeof port) == sizeof port) childs.insert(port);
    ::close(picked[0]);

    std::set<int> own;
    const int ephemeral = ephemeral_range_start();
    for (int i = 0; i < kPicks; ++i) {
        port = free_loopback_port();
        EXPECT_LT(port, ephemeral);
        EXPECT_EQ(childs.count(port), 0u) << port << " went to both programs";
        EXPECT_TRUE(own.insert(port).second) << port << " came twice";
    }
    ::close(go_on[1]);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(childs.size(), static_cast<std::size_t>(kPicks));
}

}  // namespace
}  // namespace orvane::testing
