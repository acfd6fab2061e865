/*
 * Implements the Unicode helpers. UTF-8 validation and lossy repair share one sequence checker,
 * while upper-casing and decoding for trimming go to libunistring's u8_toupper and u8_mbtouc.
 * utf8_sequence_length reports either a valid length or, for lossy reading, how many bytes one
 * U+FFFD replaces. is_valid_utf8 and utf8_lossy walk the text with it. append_utf8 encodes one
 * code point without checks.
 */
#include "base/unicode_text.h"

#include <unicase.h>
#include <unistr.h>

#include <cstdlib>

namespace orvane {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not valid. `invalid_prefix`
// then receives the length of the bytes that one replacement character stands for: the lead
// byte and the continuation bytes that still fitted it (Unicode's maximal subpart, as every
// standard lossy decoder replaces them), at least 1.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i, std::size_t* invalid_prefix = nullptr) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    auto invalid = [&](std::size_t prefix) -> std::size_t {
        if (invalid_prefix)
            *invalid_prefix = prefix;
        return 0;
    };
    unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t len;
    // lo and hi narrow only the second byte's range: after E0 it must be A0..BF (no overlong
    // form), after ED 80..9F (no surrogates), after F0 90..BF, and after F4 80..8F (nothing past
    // U+10FFFF).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0) {
        len = 3;
        lo = 0xA0;
    } else if (c >= 0xE1 && c <= 0xEC)
        len = 3;
    else if (c == 0xED) {
        len = 3;
        hi = 0x9F;
    } else if (c >= 0xEE && c <= 0xEF)
        len = 3;
    else if (c == 0xF0) {
        len = 4;
        lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    else if (c == 0xF4) {
        len = 4;
        hi = 0x8F;
    } else
        return invalid(1);
    // When the second byte fails, only the lead byte is replaced. For E0 80 the prefix is 1, so 80
    // is examined again as its own invalid byte.
    if (i + 1 >= text.size() || byte(i + 1) < lo || byte(i + 1) > hi)
        return invalid(1);
    for (std::size_t k = 2; k < len; ++k) {
        // Later bytes need only be continuation bytes. Failing at position k means the k bytes
        // before it fitted, e.g. E2 82 41 gives prefix 2 and 41 stays a character.
        if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80)
            return invalid(k);
    }
    return len;
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
    // The lead byte holds the top bits and each continuation byte six more, e.g. U+00E9 gives C3
    // A9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string to_upper_unicode(std::string_view utf8) {
    std::size_t length = 0;
    uint8_t* mapped =
        u8_toupper(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), nullptr, nullptr, nullptr, &length);
    // A null result from u8_toupper returns the input unchanged. Since no result buffer was
    // passed, the mapped text is malloc-allocated, so it is copied and released with free.
    if (!mapped)
        return std::string(utf8);
    std::string out(reinterpret_cast<const char*>(mapped), length);
    std::free(mapped);
    return out;
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    // First and one past the last byte of the characters that are not white space.
    std::size_t begin = utf8.size(), end = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        ucs4_t c = 0;
        int len = u8_mbtouc(&c, s + i, utf8.size() - i);  // a malformed sequence gives U+FFFD
        // A non-positive length counts as one byte so the loop always advances.
        if (len <= 0)
            len = 1;
        if (!is_unicode_white_space(c)) {
            if (begin == utf8.size())
                begin = i;
            end = i + static_cast<std::size_t>(len);
        }
        i += static_cast<std::size_t>(len);
    }
    // begin stays at size when every character is white space, so begin >= end and the view is
    // empty.
    if (begin >= end)
        return {};
    return utf8.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8_sequence_length(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t invalid_prefix = 1;
        std::size_t len = utf8_sequence_length(bytes, i, &invalid_prefix);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            i += invalid_prefix;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace orvane
