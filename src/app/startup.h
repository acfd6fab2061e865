#pragma once
// Start-up steps shared by the window program and the bridge harness: settings, HTTP client,
// session hint, application state. A failure is the fatal message for standard error.
#include <memory>

#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

inline constexpr int kFatalExitCode = 101;

Expected<std::unique_ptr<AppState>> start_up();

}  // namespace orvane
