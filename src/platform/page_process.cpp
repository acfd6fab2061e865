/*
 * Counts recent endings of the page's web process and turns them into a decision and a log line.
 * note_page_process_end updates the caller's PageProcessEnds in place, and its result then picks
 * the ending of the line that page_process_end_log_line builds.
 */
#include "platform/page_process.h"

#include <algorithm>

namespace orvane::platform {
namespace {

constexpr std::string_view kEndedPrefix = "Page process ended (";
constexpr std::string_view kReloadingSuffix = "); loading the page again";
constexpr std::string_view kGivingUpSuffix = ") 3 times within a minute; the page is not loaded again";
static_assert(kPageProcessEndLimit == 3 && kPageProcessEndWindow == std::chrono::minutes(1),
              "the giving-up line names the limit");

}  // namespace

AfterPageProcessEnd note_page_process_end(PageProcessEnds& ends, ShellClock::time_point now) {
    // Only endings less than a window ago count; the list never outgrows the limit.
    std::erase_if(ends.recent, [&](ShellClock::time_point t) { return now - t >= kPageProcessEndWindow; });
    ends.recent.push_back(now);
    if (ends.recent.size() > static_cast<std::size_t>(kPageProcessEndLimit))
        ends.recent.erase(ends.recent.begin());
    // Endings at 0 s, 20 s and 50 s give give_up on the third. Endings at 0 s, 20 s and 70 s drop
    // the first (70 ≥ 60), leave two and give reload.
    return ends.recent.size() >= static_cast<std::size_t>(kPageProcessEndLimit) ? AfterPageProcessEnd::give_up
                                                                                : AfterPageProcessEnd::reload;
}

std::string page_process_end_log_line(std::string_view reason, AfterPageProcessEnd next) {
    std::string line(kEndedPrefix);
    line += reason;
    line += next == AfterPageProcessEnd::reload ? kReloadingSuffix : kGivingUpSuffix;
    return line;
}

}  // namespace orvane::platform
