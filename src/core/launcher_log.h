#pragma once
// The launcher log, logs/launcher.log under the launcher root; one line per entry.
#include <optional>
#include <string>

#include "base/result.h"

namespace orvane {

// "[time] [LEVEL] [area] message" plus " | details" when details are given and not empty.
std::string format_launcher_log_line(const std::string& time, const std::string& level, const std::string& area,
                                     const std::string& message, const std::optional<std::string>& details);

Status write_launcher_log_level(const std::string& level, const std::string& area, const std::string& message,
                                const std::optional<std::string>& details);
Status write_launcher_log(const std::string& message);
Status clear_launcher_log();

}  // namespace orvane
