#pragma once
// A member of the application state behind its own mutex with a broken mark: a command that fails
// unexpectedly (an exception unwinding) while holding the lock marks it, and later holders see it.
#include <exception>
#include <mutex>
#include <utility>

#include "base/result.h"

namespace orvane {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class Guarded {
public:
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    class Lock {
    public:
        explicit Lock(Guarded& owner) : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
        Lock(Lock&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              exceptions_(other.exceptions_) {}
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (owner_ && std::uncaught_exceptions() > exceptions_)
                owner_->broken_ = true;
        }
        // A broken member must not be touched; callers answer kPoisonedLock instead.
        bool broken() const { return owner_->broken_; }
        T& operator*() { return owner_->value_; }
        T* operator->() { return &owner_->value_; }

    private:
        Guarded* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    Lock lock() { return Lock(*this); }
    // The lock, or kPoisonedLock when the member is broken.
    Expected<Lock> lock_or_error() {
        Lock held(*this);
        if (held.broken())
            return Error{kPoisonedLock};
        return Expected<Lock>(std::move(held));
    }

    // For tests of the broken mark.
    bool is_broken() {
        std::lock_guard<std::mutex> g(mutex_);
        return broken_;
    }

private:
    std::mutex mutex_;
    bool broken_ = false;
    T value_;
};

}  // namespace orvane
