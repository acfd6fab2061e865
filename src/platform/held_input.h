#pragma once
// Which input the window drops after a command has held its thread, decided without a window.
// Presses, key presses, scrolls and touches that the window received while a command ran wait in
// its queue and would act once the command has returned, on a view the player did not see when
// making them: while that queue drains they are dropped, and so is the rest of what was dropped
// (the release of a dropped press, the rest of a dropped touch). Motion, focus and the like pass.
#include <cstdint>
#include <set>
#include <utility>

namespace orvane::platform {

enum class InputKind {
    button_press,
    button_release,
    key_press,
    key_release,
    scroll,
    touch_begin,
    touch_update,
    touch_end,
    gesture,  // a touchpad swipe or pinch
    other,
};

struct InputEvent {
    InputKind kind = InputKind::other;
    std::uint64_t id = 0;  // the button, the key's code, or the touch's sequence
};

struct HeldInput {
    bool draining = false;  // the input queued while a command ran is being taken out
    // Presses and touches dropped whose end has not come yet, by what they are and their id.
    std::set<std::pair<int, std::uint64_t>> unfinished;
};

// Decides one event in the order of the queue; true when it is dropped.
bool drops(HeldInput& held, const InputEvent& event);

}  // namespace orvane::platform
