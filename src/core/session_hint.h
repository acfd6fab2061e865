#pragma once
// The session hint file: the remembered sign-in state, never a secret.
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "core/session_state.h"

namespace orvane {

inline constexpr const char* kSessionLoadWarning = "Secure session persistence requires backend contract confirmation";

SessionState default_session_state();
// The object form the commands return: five keys in field order, null for an absent text.
Json to_json_value(const SessionState& state);
// The exact file text: two-space indent, no line break after the closing brace.
Expected<std::string> encode_session_hint(const SessionState& state);
// The file's reading rules; errors are the reader's texts with positions.
Expected<SessionState> session_state_from_text(std::string_view text);
// Never fails: a missing or unusable file gives the default state with its warning.
SessionState load_session_hint();
// Replaces the file; the config folder is not created. Errors are the system's message.
Status save_session_hint(const SessionState& state);

}  // namespace orvane
