/*
 * Helpers around the insertion-ordered Json type: appending members and reserving room without the
 * type's per-key search, writing a value compactly with invalid UTF-8 replaced, and naming values
 * in the wording of type errors. format_float_with_point gives describe_unexpected its float text
 * and debug_quote its string text.
 */
#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/json_string_quote.h"

namespace orvane {

void append_new_member(Json& object, std::string key, Json value) {
    auto& members = object.get_ref<Json::object_t&>();
    // Goes straight to the underlying vector, skipping the ordered map's key search; the caller
    // must make sure the key is new, as nothing here checks it.
    members.Json::object_t::Container::emplace_back(std::move(key), std::move(value));
}

Json object_with_room(std::size_t members) {
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(members);
    return object;
}

// The shortest digits that read back as the value, laid out without exponent: 2^64 is
// "18446744073709552000.0", not its exact expansion.
std::string format_float_with_point(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buf[64];
    // Scientific form gives the shortest round-trip digits with one digit before the point: 2^64
    // comes out as "1.8446744073709552e+19".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    auto e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    std::string text;
    // With "1.8446744073709552e+19", digits is "18446744073709552" (17) and point is 20, so three
    // zeros and ".0" follow; "1.5e-3" gives point -2 and "0.0015"; "1.25e+0" gives point 1 and
    // "1.25".
    int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        text = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        text = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
        text = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    return sign + text;
}

std::string debug_quote(std::string_view text) {
    std::string out;
    append_quoted(out, text, QuoteStyle::ErrorMessage);
    return out;
}

// Indent -1 writes compact text, and false leaves non-ASCII characters unescaped.
WrittenJson write_json(const Json& value) { return {value.dump(-1, ' ', false, Json::error_handler_t::replace)}; }

std::string describe_unexpected(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Json::value_t::number_float:
            return "floating point `" + format_float_with_point(value.get<double>()) + "`";
        case Json::value_t::string: return "string " + debug_quote(value.get_ref<const std::string&>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

}  // namespace orvane
