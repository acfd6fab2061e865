#include "base/json_reader.h"

#include "base/ascii_text.h"
#include "base/json_writer.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <deque>
#include <vector>

namespace orvane {
namespace {

constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kExpectedValue = "expected value";
constexpr const char* kExpectedIdent = "expected ident";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kRecursionLimit = "recursion limit exceeded";

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_digit(std::optional<unsigned char> c) { return c && *c >= '0' && *c <= '9'; }

// Members of an object being read, appended in O(1) each. A repeated key keeps the place it first
// took and takes the later value. Small objects are searched directly; larger ones keep an open
// hash table of member positions (4 bytes a slot), so a reply with many members is not read in
// quadratic time. The members wait in a deque, which never moves them, and go into the object once
// at its final size, each freed as it moves: the object's own vector copies every value whenever
// it grows, as its keys are const.
class ObjectMembers {
public:
    void put(std::string key, Json value) {
        if (auto found = find(key); found != kNone) {
            members_[found].second = std::move(value);
            return;
        }
        members_.emplace_back(std::move(key), std::move(value));
        if (!slots_.empty()) insert(members_.size() - 1);
        else if (members_.size() > kDirectSearchLimit) rebuild(64);
    }

    Json take() {
        std::vector<std::uint32_t>().swap(slots_);
        Json object = Json::object();
        object.get_ref<Json::object_t&>().reserve(members_.size());
        while (!members_.empty()) {
            append_new_member(object, std::move(members_.front().first), std::move(members_.front().second));
            members_.pop_front();
        }
        return object;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kDirectSearchLimit = 16;

    static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    std::size_t find(const std::string& key) const {
        if (slots_.empty()) {
            for (std::size_t i = 0; i < members_.size(); ++i)
                if (members_[i].first == key) return i;
            return kNone;
        }
        std::size_t mask = slots_.size() - 1;
        for (std::size_t s = hash(key) & mask;; s = (s + 1) & mask) {
            if (slots_[s] == 0) return kNone;
            if (members_[slots_[s] - 1].first == key) return slots_[s] - 1;
        }
    }

    // Slots hold position + 1; 0 is empty. At most half of them are in use.
    void insert(std::size_t position) {
        if ((members_.size()) * 2 > slots_.size()) {
            rebuild(slots_.size() * 2);
            return;
        }
        place(position);
    }

    void place(std::size_t position) {
        std::size_t mask = slots_.size() - 1;
        std::size_t s = hash(members_[position].first) & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(position + 1);
    }

    void rebuild(std::size_t size) {
        while (size < members_.size() * 2) size *= 2;
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < members_.size(); ++i) place(i);
    }

    std::deque<std::pair<std::string, Json>> members_;
    std::vector<std::uint32_t> slots_;
};

// Hashes of the keys an object has shown so far. A repeated hash (a repeated key, or, very rarely,
// two keys with one hash) sends the text down the tree path, which decides exactly.
class KeyHashes {
public:
    // False when the key's hash was seen before.
    bool insert(std::string_view key) {
        std::uint64_t h = std::hash<std::string_view>{}(key);
        if (h == 0) h = 1;  // 0 marks an empty slot
        if (slots_.empty()) {
            for (std::size_t i = 0; i < count_; ++i)
                if (few_[i] == h) return false;
            if (count_ < few_.size()) {
                few_[count_++] = h;
                return true;
            }
            grow(64);
            for (std::uint64_t seen : few_) place(seen);
        }
        if (!place(h)) return false;
        if (++count_ * 2 > slots_.size()) {
            std::vector<std::uint64_t> old = std::move(slots_);
            grow(old.size() * 2);
            for (std::uint64_t seen : old)
                if (seen != 0) place(seen);
        }
        return true;
    }

private:
    void grow(std::size_t size) { slots_.assign(size, 0); }

    bool place(std::uint64_t h) {
        std::size_t mask = slots_.size() - 1;
        for (std::size_t s = h & mask;; s = (s + 1) & mask) {
            if (slots_[s] == h) return false;
            if (slots_[s] == 0) {
                slots_[s] = h;
                return true;
            }
        }
    }

    std::array<std::uint64_t, 16> few_{};
    std::size_t count_ = 0;
    std::vector<std::uint64_t> slots_;
};

// Room left after a compact text for the envelope that usually goes around it.
constexpr std::size_t kCompactRoom = 64;

}  // namespace

struct CompactState {
    CompactJson& result;
    const std::vector<std::string_view>& top_keys;
    // Scalars are written by the library's own serializer, so numbers take Json::dump()'s forms.
    nlohmann::detail::serializer<Json> scalars;
    bool repeated_key = false;

    void note_top_member(std::string_view key, const MemberSpan& span) {
        for (std::size_t i = 0; i < top_keys.size(); ++i)
            if (key == top_keys[i]) result.named[i] = span;
        result.last = span;
    }
};

JsonReader::JsonReader(std::string_view text, bool report_positions)
    : owned_(text), text_(owned_), report_positions_(report_positions) {}

JsonReader::JsonReader(BorrowedText text, bool report_positions)
    : text_(text.text), report_positions_(report_positions) {}

std::optional<unsigned char> JsonReader::peek() const {
    if (index_ >= text_.size()) return std::nullopt;
    return static_cast<unsigned char>(text_[index_]);
}

std::optional<unsigned char> JsonReader::next() {
    auto c = peek();
    if (c) ++index_;
    return c;
}

std::optional<unsigned char> JsonReader::skip_whitespace() {
    while (auto c = peek()) {
        if (*c == ' ' || *c == '\n' || *c == '\t' || *c == '\r') {
            ++index_;
        } else {
            return c;
        }
    }
    return std::nullopt;
}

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
    if (!report_positions_) return Error{message};
    return Error{message + position_suffix(index)};
}

Error JsonReader::peek_error(const std::string& message) const {
    return error_at(std::min(text_.size(), index_ + 1), message);
}

Status JsonReader::parse_ident(const char* rest) {
    for (const char* p = rest; *p; ++p) {
        auto c = next();
        if (!c) return error(kEofValue);
        if (*c != static_cast<unsigned char>(*p)) return error(kExpectedIdent);
    }
    return ok_status();
}

Expected<std::string> JsonReader::parse_string_body() {
    std::string out;
    while (true) {
        auto c = peek();
        if (!c) return error(kEofString);
        if (*c == '"') {
            eat();
            return out;
        }
        if (*c < 0x20) {
            eat();
            return error(kControlCharacter);
        }
        if (*c != '\\') {
            // Plain characters go over in one run, not one append each.
            std::size_t end = index_ + 1;
            while (end < text_.size()) {
                auto b = static_cast<unsigned char>(text_[end]);
                if (b == '"' || b == '\\' || b < 0x20) break;
                ++end;
            }
            out.append(text_.data() + index_, end - index_);
            index_ = end;
            continue;
        }
        eat();
        auto e = next();
        if (!e) return error(kEofString);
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
                auto hex4 = [&]() -> Expected<std::uint32_t> {
                    if (index_ + 4 > text_.size()) {
                        index_ = text_.size();
                        return error(kEofString);
                    }
                    std::uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        int h = hex_value(static_cast<unsigned char>(text_[index_]));
                        ++index_;
                        if (h < 0) return error(kInvalidEscape);
                        v = v * 16 + static_cast<std::uint32_t>(h);
                    }
                    return v;
                };
                auto first = hex4();
                ORVANE_TRY(first);
                std::uint32_t cp = *first;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return error(kLoneSurrogate);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A leading surrogate needs a trailing one in a second \u escape; a character
                    // that does not start one is consumed first, so the position follows it.
                    if (!peek()) return error(kEofString);
                    if (peek() != '\\') {
                        eat();
                        return error(kUnexpectedEndOfHexEscape);
                    }
                    eat();
                    if (!peek()) return error(kEofString);
                    if (peek() != 'u') {
                        eat();
                        return error(kUnexpectedEndOfHexEscape);
                    }
                    eat();
                    auto second = hex4();
                    ORVANE_TRY(second);
                    if (*second < 0xDC00 || *second > 0xDFFF) return error(kLoneSurrogate);
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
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
    if (!first) return error(kEofValue);
    bool overflow = false;
    std::uint64_t significand = 0;
    if (*first == '0') {
        if (is_digit(peek())) return peek_error(kInvalidNumber);
    } else if (*first >= '1' && *first <= '9') {
        significand = *first - '0';
        while (is_digit(peek())) {
            std::uint64_t digit = *peek() - '0';
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
            else significand = significand * 10 + digit;
            eat();
        }
    } else {
        return error(kInvalidNumber);
    }
    bool is_float = overflow;
    if (peek() == '.') {
        is_float = true;
        eat();
        if (!is_digit(peek())) return peek() ? peek_error(kInvalidNumber) : peek_error(kEofValue);
        while (is_digit(peek())) eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        is_float = true;
        eat();
        if (peek() == '+' || peek() == '-') eat();
        auto d = next();
        if (!d) return error(kEofValue);
        if (*d < '0' || *d > '9') return error(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    Number n;
    if (!is_float) {
        if (!negative) {
            n.kind = Number::Unsigned;
            n.u = significand;
            return n;
        }
        if (significand != 0 && significand <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
            n.kind = Number::Signed;
            n.i = static_cast<std::int64_t>(0 - significand);
            return n;
        }
    }
    std::string lexeme(text_.substr(start, index_ - start));
    errno = 0;
    double value = std::strtod(lexeme.c_str(), nullptr);
    if (std::isinf(value)) return error(kNumberOutOfRange);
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

Error JsonReader::invalid_type(const std::string& expected) {
    auto c = peek();
    std::string found;
    if (!c) return peek_error(kEofValue);
    switch (*c) {
        case 'n': {
            eat();
            auto s = parse_ident("ull");
            ORVANE_TRY(s);
            found = "null";
            break;
        }
        case 't':
        case 'f': {
            eat();
            auto s = parse_ident(*c == 't' ? "rue" : "alse");
            ORVANE_TRY(s);
            found = *c == 't' ? "boolean `true`" : "boolean `false`";
            break;
        }
        case '"': {
            eat();
            auto s = parse_string_body();
            ORVANE_TRY(s);
            found = "string " + debug_quote(*s);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (*c == '-' || (*c >= '0' && *c <= '9')) {
                auto n = parse_number();
                ORVANE_TRY(n);
                found = describe_number(*n);
            } else {
                return peek_error(kExpectedValue);
            }
    }
    return error("invalid type: " + found + ", expected " + expected);
}

Status JsonReader::enter() {
    if (--remaining_depth_ == 0) return peek_error(kRecursionLimit);
    return ok_status();
}

Status JsonReader::end_map() {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofObject);
    if (*c == '}') {
        eat();
        return ok_status();
    }
    if (*c == ',') return peek_error(kTrailingComma);
    return peek_error(kTrailingCharacters);
}

Status JsonReader::end_seq() {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofList);
    if (*c == ']') {
        eat();
        return ok_status();
    }
    if (*c == ',') {
        eat();
        auto after = skip_whitespace();
        if (after == ']') return peek_error(kTrailingComma);
        return peek_error(kTrailingCharacters);
    }
    return peek_error(kListCommaOrEnd);
}

Status JsonReader::object_colon() {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofObject);
    if (*c != ':') return peek_error(kExpectedColon);
    eat();
    return ok_status();
}

Expected<std::optional<std::string>> JsonReader::next_key(bool& first) {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofObject);
    if (*c == '}') return std::optional<std::string>{};
    if (*c == ',' && !first) {
        eat();
        c = skip_whitespace();
    } else if (first) {
        first = false;
    } else {
        return peek_error(kObjectCommaOrEnd);
    }
    if (!c) return peek_error(kEofValue);
    if (*c == '}') return peek_error(kTrailingComma);
    if (*c != '"') return peek_error(kKeyMustBeString);
    eat();
    auto key = parse_string_body();
    ORVANE_TRY(key);
    return std::optional<std::string>{std::move(*key)};
}

Expected<bool> JsonReader::next_element(bool& first) {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofList);
    if (*c == ']') return false;
    if (*c == ',' && !first) {
        eat();
        c = skip_whitespace();
    } else if (first) {
        first = false;
    } else {
        return peek_error(kListCommaOrEnd);
    }
    if (!c) return peek_error(kEofValue);
    if (*c == ']') return peek_error(kTrailingComma);
    return true;
}

Expected<std::string> JsonReader::read_string() {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    if (*c != '"') return invalid_type("a string");
    eat();
    return parse_string_body();
}

Expected<bool> JsonReader::read_bool() {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    if (*c == 't' || *c == 'f') {
        eat();
        auto s = parse_ident(*c == 't' ? "rue" : "alse");
        ORVANE_TRY(s);
        return *c == 't';
    }
    return invalid_type("a boolean");
}

Expected<std::uint64_t> JsonReader::read_unsigned(const char* type_name, std::uint64_t max) {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    if (*c != '-' && !(*c >= '0' && *c <= '9')) return invalid_type(type_name);
    auto n = parse_number();
    ORVANE_TRY(n);
    std::string expected = type_name;
    switch (n->kind) {
        case Number::Unsigned:
            if (n->u > max) return error("invalid value: " + describe_number(*n) + ", expected " + expected);
            return n->u;
        case Number::Signed:
            return error("invalid value: " + describe_number(*n) + ", expected " + expected);
        case Number::Float:
            return error("invalid type: " + describe_number(*n) + ", expected " + expected);
    }
    return error("invalid number");
}

Expected<std::optional<std::string>> JsonReader::read_optional_string() {
    std::optional<std::string> result;
    auto present = read_null_or([&](JsonReader& r) -> Status {
        auto s = r.read_string();
        ORVANE_TRY(s);
        result = std::move(*s);
        return ok_status();
    });
    ORVANE_TRY(present);
    return result;
}

Expected<bool> JsonReader::read_null_or(const std::function<Status(JsonReader&)>& inner) {
    if (skip_whitespace() == 'n') {
        eat();
        auto s = parse_ident("ull");
        ORVANE_TRY(s);
        return false;
    }
    auto s = inner(*this);
    ORVANE_TRY(s);
    return true;
}

Status JsonReader::read_seq(const std::function<Status(JsonReader&)>& element) {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    if (*c != '[') return invalid_type("a sequence");
    if (auto s = enter(); !s) return s;
    eat();
    bool first = true;
    while (true) {
        auto more = next_element(first);
        ORVANE_TRY(more);
        if (!*more) break;
        if (auto s = element(*this); !s) return s;
    }
    leave();
    return end_seq();
}

Status JsonReader::read_map(const std::function<Status(JsonReader&, const std::string& key)>& value) {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    if (*c != '{') return invalid_type("a map");
    if (auto s = enter(); !s) return s;
    eat();
    bool first = true;
    while (true) {
        auto key = next_key(first);
        ORVANE_TRY(key);
        if (!*key) break;
        if (auto s = object_colon(); !s) return s;
        if (auto s = value(*this, **key); !s) return s;
    }
    leave();
    return end_map();
}

Status JsonReader::read_struct(const char* struct_name, const std::vector<StructField>& fields, bool accept_seq) {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    std::string name = struct_name;
    if (*c == '[' && accept_seq) {
        if (auto s = enter(); !s) return s;
        eat();
        bool first = true;
        std::size_t count = 0;
        while (true) {
            auto more = next_element(first);
            ORVANE_TRY(more);
            if (!*more) break;
            Status s = count < fields.size() ? fields[count].read(*this) : skip_value();
            if (!s) return s;
            ++count;
        }
        leave();
        auto end = end_seq();
        if (count != fields.size()) {
            return error("invalid length " + std::to_string(count) + ", expected struct " + name + " with " +
                         std::to_string(fields.size()) + " elements");
        }
        return end;
    }
    if (*c != '{') return invalid_type("struct " + name);
    if (auto s = enter(); !s) return s;
    eat();
    std::vector<bool> seen(fields.size(), false);
    bool first = true;
    while (true) {
        auto key = next_key(first);
        ORVANE_TRY(key);
        if (!*key) break;
        std::size_t found = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (**key == fields[i].name) {
                found = i;
                break;
            }
        }
        if (found < fields.size() && seen[found]) {
            (void)end_map();  // the reported position is where the reader stands after it
            return error("duplicate field `" + **key + "`");
        }
        if (auto s = object_colon(); !s) return s;
        if (found == fields.size()) {
            if (auto s = skip_value(); !s) return s;
            continue;
        }
        seen[found] = true;
        if (auto s = fields[found].read(*this); !s) return s;
    }
    leave();
    auto end = end_map();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && fields[i].required) return error("missing field `" + std::string(fields[i].name) + "`");
    }
    return end;
}

std::optional<Expected<Json>> JsonReader::parse_scalar(unsigned char c) {
    if (c == 'n') {
        eat();
        if (auto s = parse_ident("ull"); !s) return Expected<Json>(Error{s.error()});
        return Expected<Json>(Json(nullptr));
    }
    if (c == 't' || c == 'f') {
        eat();
        if (auto s = parse_ident(c == 't' ? "rue" : "alse"); !s) return Expected<Json>(Error{s.error()});
        return Expected<Json>(Json(c == 't'));
    }
    if (c != '-' && !(c >= '0' && c <= '9')) return std::nullopt;
    auto n = parse_number();
    if (!n) return Expected<Json>(Error{n.error()});
    switch (n->kind) {
        case Number::Unsigned: return Expected<Json>(Json(n->u));
        case Number::Signed: return Expected<Json>(Json(n->i));
        case Number::Float: break;
    }
    return Expected<Json>(Json(n->f));
}

Expected<Json> JsonReader::parse_value(int) {
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    switch (*c) {
        case '"': {
            eat();
            auto s = parse_string_body();
            ORVANE_TRY(s);
            return Json(std::move(*s));
        }
        case '[': {
            Json array = Json::array();
            auto s = read_seq([&](JsonReader& r) -> Status {
                auto v = r.parse_value(0);
                ORVANE_TRY(v);
                array.push_back(std::move(*v));
                return ok_status();
            });
            ORVANE_TRY(s);
            return array;
        }
        case '{': {
            ObjectMembers members;
            auto s = read_map([&](JsonReader& r, const std::string& key) -> Status {
                auto v = r.parse_value(0);
                ORVANE_TRY(v);
                members.put(key, std::move(*v));
                return ok_status();
            });
            ORVANE_TRY(s);
            return members.take();
        }
        default:
            if (auto scalar = parse_scalar(*c)) return std::move(*scalar);
            return peek_error(kExpectedValue);
    }
}

Expected<Json> JsonReader::read_value() { return parse_value(0); }

// The same grammar, limits and errors as parse_value; strings as append_json_string writes them,
// which for the valid UTF-8 the reader yields is what Json::dump() writes.
Status JsonReader::write_value(CompactState& state, int level) {
    std::string& out = state.result.text;
    auto c = skip_whitespace();
    if (!c) return peek_error(kEofValue);
    switch (*c) {
        case '"': {
            eat();
            auto s = parse_string_body();
            ORVANE_TRY(s);
            append_json_string(out, *s);
            return ok_status();
        }
        case '[': {
            out += '[';
            bool first = true;
            ORVANE_TRY(read_seq([&](JsonReader& r) -> Status {
                if (!first) out += ',';
                first = false;
                return r.write_value(state, level + 1);
            }));
            out += ']';
            return ok_status();
        }
        case '{': {
            out += '{';
            KeyHashes keys;
            bool first = true;
            ORVANE_TRY(read_map([&](JsonReader& r, const std::string& key) -> Status {
                if (!keys.insert(key)) {
                    state.repeated_key = true;
                    return Error{"repeated key"};
                }
                if (!first) out += ',';
                first = false;
                MemberSpan span;
                span.key = out.size();
                append_json_string(out, key);
                out += ':';
                span.value = out.size();
                ORVANE_TRY(r.write_value(state, level + 1));
                span.end = out.size();
                if (level == 0) state.note_top_member(key, span);
                return ok_status();
            }));
            out += '}';
            return ok_status();
        }
        default:
            if (auto scalar = parse_scalar(*c)) {
                ORVANE_TRY(*scalar);
                state.scalars.dump(**scalar, false, false, 0);
                return ok_status();
            }
            return peek_error(kExpectedValue);
    }
}

Status JsonReader::skip_string_body() {
    while (true) {
        auto c = peek();
        if (!c) return error(kEofString);
        if (*c == '"') {
            eat();
            return ok_status();
        }
        if (*c < 0x20) return error(kControlCharacter);
        eat();
        if (*c != '\\') continue;
        auto e = next();
        if (!e) return error(kEofString);
        switch (*e) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u':
                if (index_ + 4 > text_.size()) {
                    index_ = text_.size();
                    return error(kEofString);
                }
                for (int k = 0; k < 4; ++k) {
                    int h = hex_value(static_cast<unsigned char>(text_[index_]));
                    ++index_;
                    if (h < 0) return error(kInvalidEscape);
                }
                break;
            default: return error(kInvalidEscape);
        }
    }
}

Status JsonReader::skip_number() {
    // The first character is taken only when there is one.
    auto first = peek();
    if (first) eat();
    if (first == '0') {
        if (is_digit(peek())) return peek_error(kInvalidNumber);
    } else if (first && *first >= '1' && *first <= '9') {
        while (is_digit(peek())) eat();
    } else {
        return error(kInvalidNumber);
    }
    if (peek() == '.') {
        eat();
        if (!is_digit(peek())) return peek_error(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        auto d = peek();
        if (d) eat();
        if (!is_digit(d)) return error(kInvalidNumber);
        while (is_digit(peek())) eat();
    }
    return ok_status();
}

// Iterative, with the open brackets on a stack of its own.
Status JsonReader::skip_value() {
    std::vector<unsigned char> outer;
    std::optional<unsigned char> enclosing;
    while (true) {
        auto c = skip_whitespace();
        if (!c) return peek_error(kEofValue);
        std::optional<unsigned char> opened;
        switch (*c) {
            case 'n':
            case 't':
            case 'f': {
                eat();
                auto s = parse_ident(*c == 'n' ? "ull" : *c == 't' ? "rue" : "alse");
                if (!s) return s;
                break;
            }
            case '-':
                eat();
                if (auto s = skip_number(); !s) return s;
                break;
            case '"':
                eat();
                if (auto s = skip_string_body(); !s) return s;
                break;
            case '[':
            case '{':
                if (enclosing) outer.push_back(*enclosing);
                enclosing.reset();
                eat();
                opened = *c;
                break;
            default:
                if (*c < '0' || *c > '9') return peek_error(kExpectedValue);
                if (auto s = skip_number(); !s) return s;
        }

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
            if (!d) return peek_error(frame == '[' ? kEofList : kEofObject);
            if (*d == ',' && accept_comma) {
                eat();
                break;
            }
            if ((*d == ']' && frame == '[') || (*d == '}' && frame == '{')) {
                eat();
                if (outer.empty()) return ok_status();
                frame = outer.back();
                outer.pop_back();
                accept_comma = true;
                continue;
            }
            if (accept_comma) return peek_error(frame == '[' ? kListCommaOrEnd : kObjectCommaOrEnd);
            break;
        }

        if (frame == '{') {
            auto k = skip_whitespace();
            if (!k) return peek_error(kEofObject);
            if (*k != '"') return peek_error(kKeyMustBeString);
            eat();
            if (auto s = skip_string_body(); !s) return s;
            auto colon = skip_whitespace();
            if (!colon) return peek_error(kEofObject);
            if (*colon != ':') return peek_error(kExpectedColon);
            eat();
        }
        enclosing = frame;
    }
}

Status JsonReader::finish() {
    if (skip_whitespace()) return peek_error(kTrailingCharacters);
    return ok_status();
}

Expected<Json> parse_json_text(std::string_view text) {
    JsonReader reader(BorrowedText{text});
    auto value = reader.read_value();
    if (!value) return value;
    ORVANE_TRY(reader.finish());
    return value;
}

Expected<std::optional<CompactJson>> write_compact_json(std::string_view text,
                                                        const std::vector<std::string_view>& top_keys) {
    CompactJson result;
    result.text.reserve(text.size() + kCompactRoom);
    result.named.assign(top_keys.size(), std::nullopt);
    CompactState state{result, top_keys,
                       nlohmann::detail::serializer<Json>(nlohmann::detail::output_adapter<char>(result.text), ' ',
                                                          Json::error_handler_t::replace)};
    JsonReader reader(BorrowedText{text});
    result.is_object = reader.skip_whitespace() == '{';
    auto written = reader.write_value(state, 0);
    if (state.repeated_key) return std::optional<CompactJson>{};
    ORVANE_TRY(written);
    ORVANE_TRY(reader.finish());
    return std::optional<CompactJson>{std::move(result)};
}

}  // namespace orvane
