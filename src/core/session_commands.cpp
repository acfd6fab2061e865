/*
 * Each command holds the session lock for its whole run and returns a copy of the state as it
 * ends. A broken lock returns the lock's error before anything changes. Clearing and storing
 * change memory first, then write the hint file.
 */
#include "core/session_commands.h"

#include "core/session_hint.h"

namespace orvane {

Expected<SessionState> session_get_status(AppState& state) {
    ORVANE_TRY_LET(lock, state.session_state.lock_or_error());
    return *lock;
}

Expected<SessionState> session_restore(AppState& state) {
    ORVANE_TRY_LET(lock, state.session_state.lock_or_error());
    lock->restored = false;
    lock->warning = kSessionRestoreWarning;
    return *lock;
}

// The changes stay in memory when the write fails: the page shows what it was told.
Expected<SessionState> session_clear(AppState& state) {
    ORVANE_TRY_LET(lock, state.session_state.lock_or_error());
    lock->rememberMe = false;
    lock->lastLoginHint.reset();
    lock->restored = false;
    lock->warning.reset();
    ORVANE_TRY(save_session_hint(*lock));
    return *lock;
}

// secureStorageAvailable is set to false on every store, which agrees with the warning text stored
// alongside it.
Expected<SessionState> session_store_secure(AppState& state, bool remember_me,
                                            const std::optional<std::string>& login_hint) {
    ORVANE_TRY_LET(lock, state.session_state.lock_or_error());
    lock->rememberMe = remember_me;
    lock->lastLoginHint = login_hint;
    lock->secureStorageAvailable = false;
    lock->restored = false;
    lock->warning = kSessionStoreWarning;
    ORVANE_TRY(save_session_hint(*lock));
    return *lock;
}

}  // namespace orvane
