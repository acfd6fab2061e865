#pragma once
#include <optional>
#include <string>

namespace orvane {

// The remembered sign-in state; never a password, token or cookie.
struct SessionState {
    bool rememberMe = false;
    std::optional<std::string> lastLoginHint;
    bool secureStorageAvailable = false;
    bool restored = false;
    std::optional<std::string> warning;
};

}  // namespace orvane
