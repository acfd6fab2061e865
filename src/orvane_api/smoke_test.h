#pragma once
// Developer diagnostics that probe the web service directly, past the envelope.
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

// Per-request limits of the smoke test; tests shorten them.
struct SmokeTestTimeouts {
    long base_ms = 8000;
    long bootstrap_ms = 10000;
    long me_ms = 10000;
};

Expected<Json> orvane_api_smoke_test(AppState& state, const SmokeTestTimeouts& timeouts = {});
// "API status: 200 OK", "API status: 299 <unknown status code>" or "API unreachable: ...".
Expected<Json> api_health_check(AppState& state);

// "200 OK"; a code without a standard reason phrase is followed by "<unknown status code>".
std::string status_line_text(std::uint16_t status);

}  // namespace orvane
