#pragma once
// The window shell: one window with the embedded page, the command bridge, the new-window rule.
#include "core/app_state.h"
#include "core/result.h"

namespace orvane::platform {

// Builds the window and runs the event loop on this thread until the window closes.
Status run_shell(AppState& state, int argc, char** argv);

}  // namespace orvane::platform
