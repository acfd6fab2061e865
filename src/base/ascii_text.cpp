/*
 * ASCII-only case folding and comparison over bytes; bytes outside 'A'..'Z', including every byte
 * above 0x7F, are left as they are.
 */
#include "base/ascii_text.h"

#include <algorithm>

namespace orvane {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // The cast through unsigned char keeps bytes above 0x7F at 128..255 rather than negative code
    // points.
    for (char& c : out) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool contains_ascii_case_insensitive(std::string_view text, std::string_view lower_needle) {
    auto found = std::search(text.begin(), text.end(), lower_needle.begin(), lower_needle.end(), [](char a, char b) {
        // Only the text side is folded, so a needle holding an upper-case letter can never match.
        return ascii_lower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
    return found != text.end();
}

}  // namespace orvane
