/*
 * Answers where the process stands from the standard filesystem library, the /proc link to the
 * running executable and the environment, turning each failure into an empty optional rather than
 * an exception.
 */
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/system_paths.h"

namespace orvane::platform {

std::optional<Path> current_dir() {
    std::error_code ec;
    Path cwd = std::filesystem::current_path(ec);
    if (ec)
        return std::nullopt;
    return cwd;
}

std::optional<Path> executable_path() {
    std::error_code ec;
    Path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return exe;
}

std::optional<std::string> env_var(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

Path temp_dir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset and falls back to /tmp.
    if (tmp && *tmp)
        return Path(tmp);
    return Path("/tmp");
}

}  // namespace orvane::platform
