// Placeholder until the session hint file lands.
#include "core/session_hint.h"

namespace orvane {

SessionState default_session_state() {
    SessionState state;
    state.warning = kSessionLoadWarning;
    return state;
}

SessionState load_session_hint() { return default_session_state(); }

}  // namespace orvane
