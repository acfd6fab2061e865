#pragma once
// One call of the launcher's own page, read and not yet run: what the codec hands the window shell.
#include <functional>
#include <string>

namespace orvane::platform {

struct PageCall {
    // The body waits on the outside world: the window first shows what the page drew before sending
    // it, and input that arrives while it runs is dropped.
    bool waits_on_outside = false;
    // Runs the call, once, and gives the reply text. Never throws.
    std::function<std::string()> answer;
};

}  // namespace orvane::platform
