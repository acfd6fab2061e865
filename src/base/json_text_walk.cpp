/*
 * Finds value boundaries in compact JSON and reflows it by scanning bytes alone. string_end jumps
 * over quoted text, and written_value_end uses it when matching brackets, so braces inside strings
 * do not count. The indenting walk recurses through for_each_written_member and
 * for_each_written_element. written_with_room runs it twice, once into a byte counter and once
 * into the reserved string, so both passes must append the same bytes.
 */
#include "base/json_text_walk.h"

#include "base/json_reader.h"

namespace orvane {
namespace {

std::size_t string_end(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    while (text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return i + 1;
}

template <class Out>
void append_indent(Out& out, std::size_t width) {
    static constexpr std::string_view spaces = "                                ";
    // Spaces are appended in 32-byte chunks: a width of 70 appends 32, 32, then 6.
    for (; width > spaces.size(); width -= spaces.size()) out += spaces;
    out += spaces.substr(0, width);
}

template <class Out>
void append_indented(Out& out, std::string_view value, std::size_t indent) {
    const char open = value[0];
    // In compact text a container of size 2 can only be {} or []; a scalar is copied as it stands.
    if ((open != '{' && open != '[') || value.size() == 2) {
        out += value;  // a scalar, {} or []
        return;
    }
    const std::size_t inner = indent + 2;
    out += open;
    out += '\n';
    bool first = true;
    auto separate = [&] {
        if (!first)
            out += ",\n";
        first = false;
        append_indent(out, inner);
    };
    if (open == '{') {
        for_each_written_member(value, [&](const WrittenMember& member) {
            separate();
            out += member.key;
            out += ": ";
            append_indented(out, member.value, inner);
        });
    } else {
        for_each_written_element(value, [&](std::string_view element) {
            separate();
            append_indented(out, element, inner);
        });
    }
    out += '\n';
    append_indent(out, indent);
    out += open == '{' ? '}' : ']';
}

}  // namespace

std::size_t written_value_end(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == '"')
        return string_end(text, at);
    if (c == '{' || c == '[') {
        // Braces and brackets are counted alike, since well-formed compact text always closes them
        // in matching order.
        std::size_t depth = 0;
        std::size_t i = at;
        while (true) {
            const char d = text[i];
            if (d == '"') {
                i = string_end(text, i);
                continue;
            }
            if (d == '{' || d == '[')
                ++depth;
            else if ((d == '}' || d == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
    }
    // A number, true, false or null ends at the first comma, closing bracket, colon or the end of
    // the text.
    std::size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != ':') ++i;
    return i;
}

std::string written_string_text(std::string_view quoted) {
    // Rare (escaped keys, e-mail values): the reader's own decoding serves.
    JsonReader reader(BorrowedText{quoted}, false);
    auto text = reader.read_string();
    // A string that fails to decode gives an empty text.
    return text ? std::move(*text) : std::string();
}

std::string indented_written_json(std::string_view text) {
    // The generic lambda lets the same walk write into WrittenSize on the measuring pass and into
    // std::string on the second.
    return written_with_room([&](auto& out) { append_indented(out, text, 0); });
}

}  // namespace orvane
