// Typed reads of records, as serde's derived readers read them: strings, booleans, unsigned
// numbers, optional values, sequences, maps and structs (by name or by position).
#include "base/json_reader.h"
#include "base/json_reader_detail.h"

namespace orvane {

using namespace json_reader_detail;

Expected<std::string> JsonReader::read_string() {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    // The first byte is checked before it is consumed, so invalid_type sees the whole wrong value,
    // e.g. 42 read as a string.
    if (*c != '"')
        return invalid_type("a string");
    eat();
    return parse_string_body();
}

Expected<bool> JsonReader::read_bool() {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    if (*c == 't' || *c == 'f') {
        eat();
        // c is a copy taken before eat(), so it still holds the first letter that picks "rue" or
        // "alse" and the result.
        ORVANE_TRY(parse_ident(*c == 't' ? "rue" : "alse"));
        return *c == 't';
    }
    return invalid_type("a boolean");
}

Expected<std::uint64_t> JsonReader::read_unsigned(const char* type_name, std::uint64_t max) {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    // A leading '-' is let through to parse_number, so a negative number is refused by value below
    // rather than by type.
    if (*c != '-' && !is_ascii_digit(*c))
        return invalid_type(type_name);
    ORVANE_TRY_LET(n, parse_number());
    std::string expected = type_name;
    // With max 255: 300 parses Unsigned and fails as an invalid value; -1 parses Signed and fails
    // the same way; 1.5 parses Float and fails as an invalid type. Each error takes the position
    // after the number.
    switch (n.kind) {
        case Number::Unsigned:
            if (n.u > max)
                return error("invalid value: " + describe_number(n) + ", expected " + expected);
            return n.u;
        case Number::Signed: return error("invalid value: " + describe_number(n) + ", expected " + expected);
        case Number::Float: return error("invalid type: " + describe_number(n) + ", expected " + expected);
    }
    // Reached only if kind holds none of the three enumerators.
    return error("invalid number");
}

Expected<std::optional<std::string>> JsonReader::read_optional_string() {
    std::optional<std::string> result;
    ORVANE_TRY(read_null_or([&](JsonReader& r) -> Status {
        ORVANE_TRY_LET(s, r.read_string());
        result = std::move(s);
        return ok_status();
    }));
    return result;
}

Expected<bool> JsonReader::read_null_or(const std::function<Status(JsonReader&)>& inner) {
    // At the end of the text the optional is empty and compares unequal to 'n', so `inner` runs
    // and reports the EOF itself.
    if (skip_whitespace() == 'n') {
        eat();
        ORVANE_TRY(parse_ident("ull"));
        return false;
    }
    ORVANE_TRY(inner(*this));
    return true;
}

Status JsonReader::read_seq(const std::function<Status(JsonReader&)>& element) {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    if (*c != '[')
        return invalid_type("a sequence");
    // enter() guards the depth before the bracket is consumed; leave() gives the level back only
    // after every element is read.
    if (auto s = enter(); !s)
        return s;
    eat();
    bool first = true;
    while (true) {
        ORVANE_TRY_LET(more, next_element(first));
        if (!more)
            break;
        if (auto s = element(*this); !s)
            return s;
    }
    leave();
    return end_seq();
}

Status JsonReader::read_map(const std::function<Status(JsonReader&, const std::string& key)>& value) {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    if (*c != '{')
        return invalid_type("a map");
    if (auto s = enter(); !s)
        return s;
    eat();
    bool first = true;
    while (true) {
        ORVANE_TRY_LET(key, next_key(first));
        if (!key)
            break;
        if (auto s = object_colon(); !s)
            return s;
        if (auto s = value(*this, *key); !s)
            return s;
    }
    leave();
    return end_map();
}

Status JsonReader::read_struct(const char* struct_name, const std::vector<StructField>& fields, bool accept_seq) {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    std::string name = struct_name;
    if (*c == '[' && accept_seq) {
        if (auto s = enter(); !s)
            return s;
        eat();
        bool first = true;
        std::size_t count = 0;
        while (true) {
            ORVANE_TRY_LET(more, next_element(first));
            if (!more)
                break;
            // Elements past the declared fields are skipped but still counted, so [1,2,3] against
            // two fields fails with "invalid length 3, expected struct ... with 2 elements".
            Status s = count < fields.size() ? fields[count].read(*this) : skip_value();
            if (!s)
                return s;
            ++count;
        }
        leave();
        // The closing bracket is consumed first, so a length error is reported at the position
        // after it; when the length is wrong, that error takes the place of end_seq's result.
        auto end = end_seq();
        if (count != fields.size()) {
            return error("invalid length " + std::to_string(count) + ", expected struct " + name + " with " +
                         std::to_string(fields.size()) + " elements");
        }
        return end;
    }
    if (*c != '{')
        return invalid_type("struct " + name);
    if (auto s = enter(); !s)
        return s;
    eat();
    std::vector<bool> seen(fields.size(), false);
    bool first = true;
    while (true) {
        ORVANE_TRY_LET(key, next_key(first));
        if (!key)
            break;
        // A linear search by name; found equal to fields.size() marks a key that no field
        // declares.
        std::size_t found = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (*key == fields[i].name) {
                found = i;
                break;
            }
        }
        // Only declared fields are checked for repeats; an unknown key may occur any number of
        // times and is skipped each time.
        if (found < fields.size() && seen[found]) {
            (void)end_map();  // the reported position is where the reader stands after it
            return error("duplicate field `" + *key + "`");
        }
        if (auto s = object_colon(); !s)
            return s;
        if (found == fields.size()) {
            if (auto s = skip_value(); !s)
                return s;
            continue;
        }
        seen[found] = true;
        if (auto s = fields[found].read(*this); !s)
            return s;
    }
    leave();
    // The object is closed before the missing-field check, so that error also carries the position
    // past the closing brace; fields with required false may be absent.
    auto end = end_map();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && fields[i].required)
            return error("missing field `" + std::string(fields[i].name) + "`");
    }
    return end;
}

}  // namespace orvane
