#pragma once
// JSON values keep their keys in insertion order everywhere in the launcher.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace orvane {

using Json = nlohmann::ordered_json;

// A value in its written form: compact JSON text, byte for byte as `Json::dump()` (invalid UTF-8
// replaced) writes it. Web replies go to the page in this form, so a large one never becomes a tree.
struct WrittenJson {
    std::string text;
};

// The value's written form.
WrittenJson write_json(const Json& value);

// Appends a member whose key the object does not hold yet in O(1); Json's own operator[] and
// emplace first search the members one by one, which makes building a large object quadratic.
void append_new_member(Json& object, std::string key, Json value);

// An empty object with room for `members`. An object copies every value it holds each time it
// grows (its keys are const, so its vector cannot move them), so one that will hold a large
// value is given its room first.
Json object_with_room(std::size_t members);

// How a received value is named in type errors: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Json& value);

// Shortest round-trip decimal form without exponent, always with a decimal point ("200.0").
std::string format_float_with_point(double value);

// A quoted, escaped rendering of a text as it appears inside error messages.
std::string debug_quote(std::string_view text);

}  // namespace orvane
