#pragma once
// Byte-level text helpers that need no library: UTF-8 encoding and ASCII case.
#include <string>
#include <string_view>

namespace orvane {

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

}  // namespace orvane
