#pragma once
// What the window shell does when the page's web process ends, decided without a window: load
// the page again, unless it keeps ending.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

using ShellClock = std::chrono::steady_clock;

// The third ending within this window stops the reloading.
inline constexpr int kPageProcessEndLimit = 3;
inline constexpr std::chrono::seconds kPageProcessEndWindow{60};

// The times of the page process's recent endings, oldest first.
struct PageProcessEnds {
    std::vector<ShellClock::time_point> recent;
};

enum class AfterPageProcessEnd { reload, give_up };

// Notes an ending at `now` and says what follows it.
AfterPageProcessEnd note_page_process_end(PageProcessEnds& ends, ShellClock::time_point now);

// The launcher log line for an ending with `reason` and what follows it.
std::string page_process_end_log_line(std::string_view reason, AfterPageProcessEnd next);

}  // namespace orvane::platform
