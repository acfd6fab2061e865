// The reader's ground that every reading stands on: the text, positions and errors, and the
// tokens (literals, strings, numbers, punctuation) with their serde_json errors.
#include "base/json_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/ascii_text.h"
#include "base/json_reader_detail.h"
#include "base/unicode_text.h"

namespace orvane {

using namespace json_reader_detail;

// Copies the text into owned_ and reads through text_, a view of that copy; the BorrowedText
// constructor below views the caller's text instead, which must then outlive the reader.
JsonReader::JsonReader(std::string_view text, bool report_positions)
    : owned_(text), text_(owned_), report_positions_(report_positions) {}

JsonReader::JsonReader(BorrowedText text, bool report_positions)
    : text_(text.text), report_positions_(report_positions) {}

// Lines start at 1 and the column counts bytes since the last newline; an index past the text
// counts only up to its end.
std::string JsonReader::position_suffix(std::size_t index) const {
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < index && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

Error JsonReader::error_at(std::size_t index, const std::string& message) const {
    if (!report_positions_)
        return Error{message};
    return Error{message + position_suffix(index)};
}

// Points at the byte after index_, the one a peek sees, capped at the text's size: with index_ at
// 0 the error names column 1.
Error JsonReader::peek_error(const std::string& message) const {
    return error_at(std::min(text_.size(), index_ + 1), message);
}

// Matches a literal's remaining letters, taking each byte with next(): "nul" then end gives the
// end-of-value error, "nulx" the identifier error.
Status JsonReader::parse_ident(const char* rest) {
    for (const char* p = rest; *p; ++p) {
        auto c = next();
        if (!c)
            return error(kEofValue);
        if (*c != static_cast<unsigned char>(*p))
            return error(kExpectedIdent);
    }
    return ok_status();
}

// Called after the opening quote has been eaten; returns the decoded bytes once the closing quote
// is eaten, with escapes resolved and other bytes copied as they are.
Expected<std::string> JsonReader::parse_string_body() {
    std::string out;
    while (true) {
        auto c = peek();
        if (!c)
            return error(kEofString);
        if (*c == '"') {
            eat();
            return out;
        }
        // A raw control byte (below 0x20) is not allowed in a string; it is consumed first so the
        // error's position includes it.
        if (*c < 0x20) {
            eat();
            return error(kControlCharacter);
        }
        if (*c != '\\') {
            // Plain characters go over in one run, not one append each.
            std::size_t end = index_ + 1;
            while (end < text_.size()) {
                auto b = static_cast<unsigned char>(text_[end]);
                if (b == '"' || b == '\\' || b < 0x20)
                    break;
                ++end;
            }
            out.append(text_.data() + index_, end - index_);
            index_ = end;
            continue;
        }
        eat();
        auto e = next();
        if (!e)
            return error(kEofString);
        switch (*e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                // With fewer than four bytes left it jumps to the end and reports an unterminated
                // string; each digit is consumed before it is checked.
                auto hex4 = [&]() -> Expected<std::uint32_t> {
                    if (index_ + 4 > text_.size()) {
                        index_ = text_.size();
                        return error(kEofString);
                    }
                    std::uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        int h = hex_value(static_cast<unsigned char>(text_[index_]));
                        ++index_;
                        if (h < 0)
                            return error(kInvalidEscape);
                        v = v * 16 + static_cast<std::uint32_t>(h);
                    }
                    return v;
                };
                ORVANE_TRY_LET(first, hex4());
                std::uint32_t cp = first;
                // A trailing surrogate with no leading one before it is refused.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return error(kLoneSurrogate);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A leading surrogate needs a trailing one in a second \u escape; a character
                    // that does not start one is consumed first, so the position follows it.
                    if (!peek())
                        return error(kEofString);
                    if (peek() != '\\') {
                        eat();
                        return error(kUnexpectedEndOfHexEscape);
                    }
                    eat();
                    if (!peek())
                        return error(kEofString);
                    if (peek() != 'u') {
                        eat();
                        return error(kUnexpectedEndOfHexEscape);
                    }
                    eat();
                    ORVANE_TRY_LET(second, hex4());
                    if (second < 0xDC00 || second > 0xDFFF)
                        return error(kLoneSurrogate);
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (second - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default: return error(kInvalidEscape);
        }
    }
}

// Numbers follow serde_json: non-negative integers that fit are unsigned, negative ones signed,
// everything else (fractions, exponents, overflow, "-0") a double.
Expected<JsonReader::Number> JsonReader::parse_number() {
    std::size_t start = index_;
    bool negative = false;
    if (peek() == '-') {
        negative = true;
        eat();
    }
    auto first = next();
    if (!first)
        return error(kEofValue);
    bool overflow = false;
    std::uint64_t significand = 0;
    // A leading zero may not be followed by another digit, so "01" is refused, while "0", "0.5"
    // and "0e1" go on.
    if (*first == '0') {
        if (is_digit(peek()))
            return peek_error(kInvalidNumber);
    } else if (*first >= '1' && *first <= '9') {
        significand = *first - '0';
        while (is_digit(peek())) {
            std::uint64_t digit = *peek() - '0';
            // Refuses to grow past 2^64 - 1: 18446744073709551615 still fits, while
            // 18446744073709551616 sets overflow, keeps consuming its digits, and becomes a
            // double.
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                overflow = true;
            else
                significand = significand * 10 + digit;
            eat();
        }
    } else {
        return error(kInvalidNumber);
    }
    bool is_float = overflow;
    if (peek() == '.') {
        is_float = true;
        eat();
        // A point needs a digit after it: "1." at the end of the text is an end-of-value error and
        // "1.x" an invalid number.
        if (!is_digit(peek()))
            return peek() ? peek_error(kInvalidNumber) : peek_error(kEofValue);
        while (is_digit(peek())) eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        is_float = true;
        eat();
        if (peek() == '+' || peek() == '-')
            eat();
        // An exponent, after an optional sign, needs at least one digit, so "1e" and "1e+" are
        // refused.
        auto d = next();
        if (!d)
            return error(kEofValue);
        if (*d < '0' || *d > '9')
            return error(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    Number n;
    if (!is_float) {
        if (!negative) {
            n.kind = Number::Unsigned;
            n.u = significand;
            return n;
        }
        // Negative integers down to -2^63 are signed; "-0" (significand 0) and anything below
        // -2^63 fall through to the double path.
        if (significand != 0 &&
            significand <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
            n.kind = Number::Signed;
            n.i = static_cast<std::int64_t>(0 - significand);
            return n;
        }
    }
    std::string lexeme(text_.substr(start, index_ - start));
    errno = 0;
    double value = std::strtod(lexeme.c_str(), nullptr);
    // A magnitude too large for a double, such as 1e400, is infinite and refused; one too small,
    // such as 1e-400, is accepted.
    if (std::isinf(value))
        return error(kNumberOutOfRange);
    n.kind = Number::Float;
    n.f = value;
    return n;
}

std::string JsonReader::describe_number(const Number& n) const {
    switch (n.kind) {
        case Number::Unsigned: return "integer `" + std::to_string(n.u) + "`";
        case Number::Signed: return "integer `" + std::to_string(n.i) + "`";
        case Number::Float: return "floating point `" + format_float_with_point(n.f) + "`";
    }
    return "number";
}

// Names what stands where the expected type was wanted: literals, strings and numbers are read
// whole so the position follows them, while arrays and objects are named from their first
// character. An error inside that token replaces the type error.
Error JsonReader::invalid_type(const std::string& expected) {
    auto c = peek();
    std::string found;
    if (!c)
        return peek_error(kEofValue);
    switch (*c) {
        case 'n': {
            eat();
            ORVANE_TRY(parse_ident("ull"));
            found = "null";
            break;
        }
        case 't':
        case 'f': {
            eat();
            ORVANE_TRY(parse_ident(*c == 't' ? "rue" : "alse"));
            found = *c == 't' ? "boolean `true`" : "boolean `false`";
            break;
        }
        case '"': {
            eat();
            ORVANE_TRY_LET(s, parse_string_body());
            found = "string " + debug_quote(s);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (*c == '-' || is_ascii_digit(*c)) {
                ORVANE_TRY_LET(n, parse_number());
                found = describe_number(n);
            } else {
                return peek_error(kExpectedValue);
            }
    }
    return error("invalid type: " + found + ", expected " + expected);
}

// Each nested container uses one unit of remaining_depth_; the one that brings it to zero is
// refused.
Status JsonReader::enter() {
    if (--remaining_depth_ == 0)
        return peek_error(kRecursionLimit);
    return ok_status();
}

// After an object's members only '}' may follow; a comma there is reported as a trailing comma,
// anything else as trailing characters.
Status JsonReader::end_map() {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofObject);
    if (*c == '}') {
        eat();
        return ok_status();
    }
    if (*c == ',')
        return peek_error(kTrailingComma);
    return peek_error(kTrailingCharacters);
}

Status JsonReader::end_seq() {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofList);
    if (*c == ']') {
        eat();
        return ok_status();
    }
    // A comma followed by ']' is a trailing comma; followed by anything else, it is reported as
    // trailing characters at that spot.
    if (*c == ',') {
        eat();
        auto after = skip_whitespace();
        if (after == ']')
            return peek_error(kTrailingComma);
        return peek_error(kTrailingCharacters);
    }
    return peek_error(kListCommaOrEnd);
}

Status JsonReader::object_colon() {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofObject);
    if (*c != ':')
        return peek_error(kExpectedColon);
    eat();
    return ok_status();
}

// Gives nullopt at '}' without eating it. first stays true until the first key; later keys need a
// comma, so {"a":1 "b":2} is refused at "b", {"a":1,} as a trailing comma, and {,} as a non-string
// key.
Expected<std::optional<std::string>> JsonReader::next_key(bool& first) {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofObject);
    if (*c == '}')
        return std::optional<std::string>{};
    if (*c == ',' && !first) {
        eat();
        c = skip_whitespace();
    } else if (first) {
        first = false;
    } else {
        return peek_error(kObjectCommaOrEnd);
    }
    if (!c)
        return peek_error(kEofValue);
    if (*c == '}')
        return peek_error(kTrailingComma);
    if (*c != '"')
        return peek_error(kKeyMustBeString);
    eat();
    ORVANE_TRY_LET(key, parse_string_body());
    return std::optional<std::string>{std::move(key)};
}

// Works as next_key does for sequences: false at ']' (not eaten), true with the reader at the
// element's first character, with the same comma checks.
Expected<bool> JsonReader::next_element(bool& first) {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofList);
    if (*c == ']')
        return false;
    if (*c == ',' && !first) {
        eat();
        c = skip_whitespace();
    } else if (first) {
        first = false;
    } else {
        return peek_error(kListCommaOrEnd);
    }
    if (!c)
        return peek_error(kEofValue);
    if (*c == ']')
        return peek_error(kTrailingComma);
    return true;
}

// Only whitespace may follow the top-level value; anything else is reported as trailing
// characters.
Status JsonReader::finish() {
    if (skip_whitespace())
        return peek_error(kTrailingCharacters);
    return ok_status();
}

}  // namespace orvane
