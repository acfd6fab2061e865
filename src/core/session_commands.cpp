#include "core/session_commands.h"

#include "core/session_hint.h"

namespace orvane {

Expected<SessionState> session_get_status(AppState& state) {
    auto lock = state.session_state.lock();
    if (lock.broken()) return Error{kPoisonedLock};
    return *lock;
}

Expected<SessionState> session_restore(AppState& state) {
    auto lock = state.session_state.lock();
    if (lock.broken()) return Error{kPoisonedLock};
    lock->restored = false;
    lock->warning = kSessionRestoreWarning;
    return *lock;
}

// The changes stay in memory when the write fails: the page shows what it was told.
Expected<SessionState> session_clear(AppState& state) {
    auto lock = state.session_state.lock();
    if (lock.broken()) return Error{kPoisonedLock};
    lock->rememberMe = false;
    lock->lastLoginHint.reset();
    lock->restored = false;
    lock->warning.reset();
    if (auto s = save_session_hint(*lock); !s) return Error{s.error()};
    return *lock;
}

Expected<SessionState> session_store_secure(AppState& state, bool remember_me,
                                            const std::optional<std::string>& login_hint) {
    auto lock = state.session_state.lock();
    if (lock.broken()) return Error{kPoisonedLock};
    lock->rememberMe = remember_me;
    lock->lastLoginHint = login_hint;
    lock->secureStorageAvailable = false;
    lock->restored = false;
    lock->warning = kSessionStoreWarning;
    if (auto s = save_session_hint(*lock); !s) return Error{s.error()};
    return *lock;
}

}  // namespace orvane
