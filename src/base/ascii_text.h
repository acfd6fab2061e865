#pragma once
// Byte-level text helpers that need no library: UTF-8 encoding and ASCII case.
#include <string>
#include <string_view>

namespace orvane {

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

// ASCII case only: every other byte or code point stays as it is.
constexpr char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
// True when `text` holds `lower_needle` (given in lower case) in any ASCII case, without a copy.
bool contains_ascii_case_insensitive(std::string_view text, std::string_view lower_needle);

// The text without any '/' at its end (base addresses of the web service).
constexpr std::string_view without_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

}  // namespace orvane
