/*
 * Wraps text in double quotes for JSON; json_string_literal builds a fresh string with
 * append_json_string.
 */
#include "base/json_writer.h"

namespace orvane {

void append_json_string(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Converting to unsigned char makes bytes 0x80 and above compare as large values, so UTF-8
        // bytes pass through unescaped instead of landing in the below-0x20 branch.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string json_string_literal(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

}  // namespace orvane
