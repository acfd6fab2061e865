#pragma once
// A command's outcome and the JSON forms its values take across the bridge.
#include <string>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace orvane {

using CommandResult = Expected<Json>;

// What a body answers: a value, or a value already written (a web reply passed on as it came).
using CommandValue = std::variant<Json, WrittenJson>;
using CommandAnswer = Expected<CommandValue>;

inline CommandAnswer to_command_answer(CommandResult result) {
    ORVANE_TRY_LET(value, std::move(result));
    return CommandValue(std::move(value));
}
inline CommandAnswer to_command_answer(Expected<WrittenJson> result) {
    ORVANE_TRY_LET(value, std::move(result));
    return CommandValue(std::move(value));
}

inline Json to_json_value(Unit) { return nullptr; }
inline Json to_json_value(const std::string& text) { return text; }
inline Json to_json_value(const Json& value) { return value; }
// A result handed over whole moves its texts instead of copying them (a log can be large).
inline Json to_json_value(std::string&& text) { return Json(std::move(text)); }
inline Json to_json_value(Json&& value) { return std::move(value); }

template <class T>
Json to_json_value(const std::vector<T>& items) {
    Json array = Json::array();
    for (const auto& item : items) array.push_back(to_json_value(item));
    return array;
}

template <class T>
Json to_json_value(std::vector<T>&& items) {
    Json array = Json::array();
    for (auto& item : items) array.push_back(to_json_value(std::move(item)));
    return array;
}

// Whether a value type has its JSON form: a `to_json_value` overload declared beside the type, in its
// namespace, where argument lookup finds it; a vector's items need theirs.
template <class T>
inline constexpr bool kHasJsonValue = requires(T&& value) {
    to_json_value(std::move(value));
};
template <class T>
inline constexpr bool kHasJsonValue<std::vector<T>> = kHasJsonValue<T>;

template <class T>
CommandResult to_command_result(Expected<T> result) {
    static_assert(kHasJsonValue<T>, "a command's value type needs Json to_json_value(const T&) beside the type");
    if constexpr (kHasJsonValue<T>) {
        ORVANE_TRY_LET(value, std::move(result));
        return to_json_value(std::move(value));
    } else {
        return Error{"no JSON form"};  // not reached: the assertion above fails the build
    }
}

}  // namespace orvane
