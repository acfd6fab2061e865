// In the window tests a fatal failure ends the test, also where it comes from a helper: a journey
// that could not sign in would otherwise go on, each later step waiting out its own bound.
#include <gtest/gtest.h>

namespace orvane::e2e {
namespace {

class EndOnFatalFailure : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        // The test framework takes this for a failure already reported and ends the test there.
        if (result.fatally_failed())
            throw ::testing::AssertionException(result);
    }
};

// Added when the tests start, after the framework's own listeners, which see the failure first.
class Installer : public ::testing::Environment {
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new EndOnFatalFailure); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Installer);

}  // namespace
}  // namespace orvane::e2e
