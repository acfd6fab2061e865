#include <unicase.h>
#include <unistr.h>

#include <cstdlib>

#include "base/unicode_text.h"

namespace orvane {

std::string to_upper_unicode(std::string_view utf8) {
    std::size_t length = 0;
    uint8_t* mapped = u8_toupper(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), nullptr,
                                 nullptr, nullptr, &length);
    if (!mapped) return std::string(utf8);
    std::string out(reinterpret_cast<const char*>(mapped), length);
    std::free(mapped);
    return out;
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    // First and one past the last byte of the characters that are not white space.
    std::size_t begin = utf8.size(), end = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        ucs4_t c = 0;
        int len = u8_mbtouc(&c, s + i, utf8.size() - i);  // a malformed sequence gives U+FFFD
        if (len <= 0) len = 1;
        if (!is_unicode_white_space(c)) {
            if (begin == utf8.size()) begin = i;
            end = i + static_cast<std::size_t>(len);
        }
        i += static_cast<std::size_t>(len);
    }
    if (begin >= end) return {};
    return utf8.substr(begin, end - begin);
}

}  // namespace orvane
