#include "platform/held_input.h"

namespace orvane::platform {
namespace {

enum Family { kButton, kKey, kTouch };

std::pair<int, std::uint64_t> key_of(Family family, const InputEvent& event) { return {family, event.id}; }

// A beginning: dropped while draining; one that passes ends an earlier dropped one of the same id
// (a key held past the drain repeats its press), so its end passes too.
bool drops_beginning(HeldInput& held, Family family, const InputEvent& event) {
    if (!held.draining) {
        held.unfinished.erase(key_of(family, event));
        return false;
    }
    held.unfinished.insert(key_of(family, event));
    return true;
}

}  // namespace

bool drops(HeldInput& held, const InputEvent& event) {
    switch (event.kind) {
        case InputKind::button_press: return drops_beginning(held, kButton, event);
        case InputKind::key_press: return drops_beginning(held, kKey, event);
        case InputKind::touch_begin: return drops_beginning(held, kTouch, event);
        case InputKind::button_release: return held.unfinished.erase(key_of(kButton, event)) > 0;
        case InputKind::key_release: return held.unfinished.erase(key_of(kKey, event)) > 0;
        case InputKind::touch_update: return held.unfinished.count(key_of(kTouch, event)) > 0;
        case InputKind::touch_end: return held.unfinished.erase(key_of(kTouch, event)) > 0;
        case InputKind::scroll:
        case InputKind::gesture: return held.draining;
        case InputKind::other: return false;
    }
    return false;
}

}  // namespace orvane::platform
