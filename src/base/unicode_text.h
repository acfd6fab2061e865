#pragma once
// Unicode text helpers: UTF-8 encoding, checks and lossy reading; upper case; white space.
#include <string>
#include <string_view>

namespace orvane {

// Full Unicode upper-case mapping (one character may become several: "ß" -> "SS").
std::string to_upper_unicode(std::string_view utf8);

// White space in the Unicode sense (White_Space property).
bool is_unicode_white_space(char32_t c);
// The text without Unicode white space at either end; a malformed byte sequence is not white space.
std::string_view trim_unicode_white_space(std::string_view utf8);
// Nothing but Unicode white space (the empty text included).
inline bool is_blank_text(std::string_view utf8) { return trim_unicode_white_space(utf8).empty(); }

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);
bool is_valid_utf8(std::string_view text);
// One U+FFFD for each maximal invalid subpart: a cut-off character is one replacement, not one
// per byte.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvane
