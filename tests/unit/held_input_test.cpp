// Which input the window drops after a command held its thread, decided without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/held_input.h"

namespace orvane::platform {
namespace {

// One step of the queue: the drain beginning or ending, or an event with what should become of it.
struct Step {
    // drain opens the window in which queued input arrives after a command held the thread,
    // drained closes it, and only event steps carry an input to check.
    enum { drain, drained, event } what;
    // Left zeroed for drain and drained steps, which the loop never hands to drops.
    InputEvent input{};
    bool dropped = false;
};
Step drain() { return {Step::drain}; }
Step drained() { return {Step::drained}; }
// The id defaults to 0 for kinds the cases give no id, such as scroll, gesture and other.
Step passes(InputKind kind, std::uint64_t id = 0) { return {Step::event, {kind, id}, false}; }
Step dropped(InputKind kind, std::uint64_t id = 0) { return {Step::event, {kind, id}, true}; }

// The cases show the rule. A press or touch begun inside a drain is dropped together with what
// follows it under the same kind and id, even after the drain, until a new press or touch begins.
// One begun before the drain keeps its release or end. Scrolls and gestures are dropped only while
// draining, and other input passes in the queue.
TEST(HeldInput, DropsWhatQueuedWhileACommandRanAndTheRestOfIt) {
    using K = InputKind;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a click outside a drain", {passes(K::button_press, 1), passes(K::button_release, 1)}},
        {"a queued click", {drain(), dropped(K::button_press, 1), dropped(K::button_release, 1), drained()}},
        {"a queued press released after the drain",
         {drain(), dropped(K::button_press, 1), drained(), dropped(K::button_release, 1), passes(K::button_press, 1),
          passes(K::button_release, 1)}},
        {"a press made before, released in the queue",
         {passes(K::button_press, 1), drain(), passes(K::button_release, 1), drained()}},
        {"the release of another button than the dropped one",
         {passes(K::button_press, 3), drain(), dropped(K::button_press, 1), passes(K::button_release, 3),
          dropped(K::button_release, 1), drained()}},
        {"a queued key press and its release later",
         {drain(), dropped(K::key_press, 36), drained(), dropped(K::key_release, 36)}},
        {"a key held past the drain repeats and is then released",
         {drain(), dropped(K::key_press, 36), drained(), passes(K::key_press, 36), passes(K::key_release, 36)}},
        {"a key pressed before, released in the queue",
         {passes(K::key_press, 50), drain(), passes(K::key_release, 50), drained()}},
        {"scrolls and gestures in the queue only",
         {drain(), dropped(K::scroll), dropped(K::gesture), drained(), passes(K::scroll), passes(K::gesture)}},
        {"a touch begun in the queue, ended after it",
         {drain(), dropped(K::touch_begin, 7), drained(), dropped(K::touch_update, 7), dropped(K::touch_end, 7),
          passes(K::touch_begin, 7), passes(K::touch_update, 7), passes(K::touch_end, 7)}},
        {"a touch begun before goes on in the queue",
         {passes(K::touch_begin, 8), drain(), passes(K::touch_update, 8), passes(K::touch_end, 8), drained()}},
        {"motion and the rest in the queue", {drain(), passes(K::other), drained()}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh HeldInput because drops must remember dropped presses between
        // calls: a release after the drain is dropped only when its press was.
        HeldInput held;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (step.what == Step::drain) {
                // Drain steps only set the flag; the event steps that follow see it through held.
                held.draining = true;
            } else if (step.what == Step::drained) {
                held.draining = false;
            } else {
                // The case name and step index locate a wrong answer in the table.
                EXPECT_EQ(drops(held, step.input), step.dropped) << c.name << ", step " << i;
            }
        }
    }
}

}  // namespace
}  // namespace orvane::platform
