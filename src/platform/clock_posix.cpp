/*
 * Formats the current local time, read through localtime_r, as strftime text or as an RFC 3339
 * timestamp.
 */
#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "platform/clock.h"

namespace orvane::platform {

std::string local_time_text(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[256];
    // strftime answers 0 when the text overflows 256 bytes, which gives an empty string.
    std::size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

std::string local_time_rfc3339() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff counts seconds east of UTC: -19800 gives '-', 19800 / 3600 = 5 hours and 1800 / 60
    // = 30 minutes, printed as -05:30.
    long offset = local.tm_gmtoff;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0)
        offset = -offset;
    char out[128];
    std::snprintf(out, sizeof out, "%s.%06ld%c%02ld:%02ld", date, static_cast<long>(tv.tv_usec), sign, offset / 3600,
                  (offset % 3600) / 60);
    return out;
}

}  // namespace orvane::platform
