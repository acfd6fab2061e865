#pragma once
// Local date and time formats.
#include <string>

namespace orvane::platform {

// The local time now in a strftime format.
std::string local_time_text(const char* format);
// The local time now in RFC 3339 with the local offset, e.g. 2026-12-15T19:21:53.123+01:00.
std::string local_time_rfc3339();

}  // namespace orvane::platform
