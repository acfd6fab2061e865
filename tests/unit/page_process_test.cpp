// What the window does when the page's web process ends.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/page_process.h"

namespace orvane::platform {
namespace {

// note_page_process_end gives up when this ending is the third in less than a minute, measured
// from the oldest of the last three; at exactly 60000 ms it still reloads. Only the last three
// count, so after four quick endings one at 70000 ms reloads again: the last three span 2 to 70000
// ms.
TEST(PageProcessEnd, ReloadsUntilTheThirdEndingWithinAMinute) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::vector<milliseconds> ends;  // since the first one
        std::vector<AfterPageProcessEnd> next;
    };
    constexpr auto R = AfterPageProcessEnd::reload;
    constexpr auto G = AfterPageProcessEnd::give_up;
    const Case cases[] = {
        {"one ending", {milliseconds(0)}, {R}},
        {"three quick ones", {milliseconds(0), milliseconds(1), milliseconds(2)}, {R, R, G}},
        {"the third just inside the minute", {milliseconds(0), milliseconds(30'000), milliseconds(59'999)}, {R, R, G}},
        {"the first a minute before the third",
         {milliseconds(0), milliseconds(30'000), milliseconds(60'000)},
         {R, R, R}},
        {"spread out",
         {milliseconds(0), milliseconds(40'000), milliseconds(80'000), milliseconds(120'000)},
         {R, R, R, R}},
        {"a quiet minute after giving up",
         {milliseconds(0), milliseconds(1), milliseconds(2), milliseconds(3), milliseconds(70'000)},
         {R, R, G, G, R}},
        {"the count starts again after a quiet minute",
         {milliseconds(0), milliseconds(1), milliseconds(61'000), milliseconds(61'001), milliseconds(61'002)},
         {R, R, R, R, G}},
    };
    const ShellClock::time_point start{std::chrono::hours(1)};
    for (const auto& c : cases) {
        // Each case starts from an empty PageProcessEnds, so no history leaks between cases.
        PageProcessEnds ends;
        std::vector<AfterPageProcessEnd> got;
        for (auto at : c.ends) got.push_back(note_page_process_end(ends, start + at));
        EXPECT_EQ(got, c.next) << c.name;
        // recent never holds more than three times, however many endings are noted.
        EXPECT_LE(ends.recent.size(), 3u) << c.name;
    }
}

}  // namespace
}  // namespace orvane::platform
