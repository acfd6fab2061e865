#pragma once
// The session commands over the remembered sign-in state (never a password, token or cookie).
#include <optional>
#include <string>

#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

inline constexpr const char* kSessionRestoreWarning =
    "Session restore requires persisted auth contract (cookie/token) confirmation";
inline constexpr const char* kSessionStoreWarning =
    "Secure OS storage not enabled yet; using non-secret session hint only";

Expected<SessionState> session_get_status(AppState& state);
// Records that nothing was restored; memory only.
Expected<SessionState> session_restore(AppState& state);
// Forgets the sign-in and writes the hint file.
Expected<SessionState> session_clear(AppState& state);
// Remembers the choice and the login name (no secret) and writes the hint file.
Expected<SessionState> session_store_secure(AppState& state, bool remember_me,
                                            const std::optional<std::string>& login_hint);

}  // namespace orvane
