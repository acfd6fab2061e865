#pragma once
// Unicode text helpers.
#include <string>
#include <string_view>

namespace orvane::platform {

// Full Unicode upper-case mapping (one character may become several: "ß" -> "SS").
std::string to_upper_unicode(std::string_view utf8);

}  // namespace orvane::platform
