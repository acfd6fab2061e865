#pragma once
// The session hint file: the remembered sign-in state, never a secret.
#include "core/result.h"
#include "core/session_state.h"
#include "platform/json.h"

namespace orvane {

inline constexpr const char* kSessionLoadWarning =
    "Secure session persistence requires backend contract confirmation";

SessionState default_session_state();
Json to_json_value(const SessionState& state);
SessionState load_session_hint();
Status save_session_hint(const SessionState& state);

}  // namespace orvane
