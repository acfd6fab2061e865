// The value skipper: a value a record does not keep, checked for well-formed JSON alone.
#include <vector>

#include "base/ascii_text.h"
#include "base/json_reader.h"
#include "base/json_reader_detail.h"

namespace orvane {

using namespace json_reader_detail;

Status JsonReader::skip_string_body() {
    while (true) {
        auto c = peek();
        if (!c)
            return error(kEofString);
        if (*c == '"') {
            eat();
            return ok_status();
        }
        // Raw bytes below 0x20, tab included, are refused; no UTF-8 check is made on higher bytes.
        if (*c < 0x20)
            return error(kControlCharacter);
        eat();
        if (*c != '\\')
            continue;
        auto e = next();
        if (!e)
            return error(kEofString);
        switch (*e) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't': break;
            case 'u':
                // With fewer than four bytes left, the index moves to the end so the EOF error is
                // reported at the end of the text.
                if (index_ + 4 > text_.size()) {
                    index_ = text_.size();
                    return error(kEofString);
                }
                // Each digit is consumed before it is tested, so an invalid escape points just
                // past the bad digit; surrogate pairing is not checked here.
                for (int k = 0; k < 4; ++k) {
                    int h = hex_value(static_cast<unsigned char>(text_[index_]));
                    ++index_;
                    if (h < 0)
                        return error(kInvalidEscape);
                }
                break;
            default: return error(kInvalidEscape);
        }
    }
}

Status JsonReader::skip_number() {
    // The first character is taken only when there is one.
    auto first = peek();
    if (first)
        eat();
    // A leading zero may not be followed by a digit: "01" fails at the '1', while "0" and "0.5"
    // pass.
    if (first == '0') {
        if (is_digit(peek()))
            return peek_error(kInvalidNumber);
    } else if (first && *first >= '1' && *first <= '9') {
        while (is_digit(peek())) eat();
    } else {
        // No first character, or one that is not a digit, as in "-" at the end of the text or
        // "-x".
        return error(kInvalidNumber);
    }
    if (peek() == '.') {
        eat();
        if (!is_digit(peek()))
            return peek_error(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-')
            eat();
        // The first exponent digit is taken before it is tested, so for "1ex" the error lies after
        // the 'x'.
        auto d = peek();
        if (d)
            eat();
        if (!is_digit(d))
            return error(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    return ok_status();
}

// Iterative, with the open brackets on a stack of its own.
Status JsonReader::skip_value() {
    // outer holds the bracket of each container around the current one; enclosing is the container
    // the value about to be read sits in. No recursion, so deep nesting costs heap, not stack.
    std::vector<unsigned char> outer;
    std::optional<unsigned char> enclosing;
    while (true) {
        auto c = skip_whitespace();
        if (!c)
            return peek_error(kEofValue);
        std::optional<unsigned char> opened;
        switch (*c) {
            case 'n':
            case 't':
            case 'f': {
                eat();
                auto s = parse_ident(*c == 'n' ? "ull" : *c == 't' ? "rue" : "alse");
                if (!s)
                    return s;
                break;
            }
            // The sign is consumed here, so skip_number starts at the first digit.
            case '-':
                eat();
                if (auto s = skip_number(); !s)
                    return s;
                break;
            case '"':
                eat();
                if (auto s = skip_string_body(); !s)
                    return s;
                break;
            case '[':
            case '{':
                if (enclosing)
                    outer.push_back(*enclosing);
                enclosing.reset();
                eat();
                opened = *c;
                break;
            default:
                if (*c < '0' || *c > '9')
                    return peek_error(kExpectedValue);
                if (auto s = skip_number(); !s)
                    return s;
        }

        // Right after an opening bracket no comma is accepted: the first thing must be the close
        // or a value. So "[,1]" fails with expected value at the comma.
        bool accept_comma;
        unsigned char frame;
        if (opened) {
            accept_comma = false;
            frame = *opened;
        } else if (enclosing) {
            accept_comma = true;
            frame = *enclosing;
            enclosing.reset();
        } else if (!outer.empty()) {
            accept_comma = true;
            frame = outer.back();
            outer.pop_back();
        } else {
            return ok_status();
        }

        while (true) {
            auto d = skip_whitespace();
            if (!d)
                return peek_error(frame == '[' ? kEofList : kEofObject);
            // After a comma the loop goes on to read the next value, so "[1,]" fails with expected
            // value at the closing bracket.
            if (*d == ',' && accept_comma) {
                eat();
                break;
            }
            // Closing the outermost container ends the skip; otherwise the container around it
            // resumes, expecting a comma or its own close.
            if ((*d == ']' && frame == '[') || (*d == '}' && frame == '{')) {
                eat();
                if (outer.empty())
                    return ok_status();
                frame = outer.back();
                outer.pop_back();
                accept_comma = true;
                continue;
            }
            // A closing bracket of the wrong kind right after an opening one, as in "[}", falls
            // through and fails as expected value when read as a value.
            if (accept_comma)
                return peek_error(frame == '[' ? kListCommaOrEnd : kObjectCommaOrEnd);
            break;
        }

        // After an opening brace or a comma, an object needs a key and a colon before its value;
        // the key is checked but not decoded.
        if (frame == '{') {
            auto k = skip_whitespace();
            if (!k)
                return peek_error(kEofObject);
            if (*k != '"')
                return peek_error(kKeyMustBeString);
            eat();
            if (auto s = skip_string_body(); !s)
                return s;
            auto colon = skip_whitespace();
            if (!colon)
                return peek_error(kEofObject);
            if (*colon != ':')
                return peek_error(kExpectedColon);
            eat();
        }
        // The next pass reads the element or member value, which then comes back to this frame for
        // its comma or close.
        enclosing = frame;
    }
}

}  // namespace orvane
