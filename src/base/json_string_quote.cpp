/*
 * Escapes a text into a double-quoted literal in one of two styles. append_quoted chooses the
 * style once per call, and the template fixes it at compile time, so the per-byte loop never tests
 * it. Bytes are handled one by one, so bytes of 0x80 and above, and with them multibyte UTF-8, are
 * copied unchanged in both styles.
 */
#include "base/json_string_quote.h"

namespace orvane {
namespace {

constexpr const char* kHex = "0123456789abcdef";

template <QuoteStyle style>
void append_quoted_as(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            default: break;
        }
        if constexpr (style == QuoteStyle::Json) {
            if (c == '\b') {
                out += "\\b";
            } else if (c == '\f') {
                out += "\\f";
            } else if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        } else {
            if (c == '\0') {
                out += "\\0";
            } else if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 0x10)
                    out += kHex[c >> 4];
                out += kHex[c & 15];
                out += '}';
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

}  // namespace

void append_quoted(std::string& out, std::string_view text, QuoteStyle style) {
    if (style == QuoteStyle::Json)
        append_quoted_as<QuoteStyle::Json>(out, text);
    else
        append_quoted_as<QuoteStyle::ErrorMessage>(out, text);
}

std::string json_string_literal(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

}  // namespace orvane
