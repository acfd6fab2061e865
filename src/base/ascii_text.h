#pragma once
// Byte-level text helpers that need no library: ASCII character classes and ASCII case.
#include <string>
#include <string_view>

namespace orvane {

// The value of an ASCII hex digit in either case, or -1 for any other byte or code point.
constexpr int hex_value(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}
constexpr bool is_ascii_hex(char32_t c) { return hex_value(c) >= 0; }
constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alnum(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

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
