/*
 * Formats launcher log lines and appends them to logs/launcher.log under the launcher root. The
 * root is looked up again on every call, and the logs folder is created first on each write or
 * clear.
 */
#include "core/launcher_log.h"

#include "base/unicode_text.h"
#include "core/launcher_root.h"
#include "platform/clock.h"

namespace orvane {

std::string format_launcher_log_line(const std::string& time, const std::string& level, const std::string& area,
                                     const std::string& message, const std::optional<std::string>& details) {
    // Only the level is upper-cased; for example, "info", "launcher" and "ok" give "[t] [INFO]
    // [launcher] ok".
    std::string line = "[" + time + "] [" + to_upper_unicode(level) + "] [" + area + "] " + message;
    if (details && !details->empty())
        line += " | " + *details;
    line += "\n";
    return line;
}

Status write_launcher_log_level(const std::string& level, const std::string& area, const std::string& message,
                                const std::optional<std::string>& details) {
    Path dir = resolve_launcher_root() / "logs";
    Status made = platform::create_dir_all(dir);
    if (!made)
        return made;
    std::string line =
        format_launcher_log_line(platform::local_time_text("%Y-%m-%d %H:%M:%S"), level, area, message, details);
    return platform::append_line_to_file(dir / "launcher.log", line);
}

Status write_launcher_log(const std::string& message) {
    return write_launcher_log_level("info", "launcher", message, std::nullopt);
}

Status clear_launcher_log() {
    Path dir = resolve_launcher_root() / "logs";
    Status made = platform::create_dir_all(dir);
    if (!made)
        return made;
    // Clearing writes an empty file rather than removing it, so the log exists afterwards even if
    // it did not before.
    return platform::write_file(dir / "launcher.log", "");
}

}  // namespace orvane
