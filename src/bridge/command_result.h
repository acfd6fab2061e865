#pragma once
// A command's outcome and the JSON forms its values take across the bridge.
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace orvane {

using CommandResult = Expected<Json>;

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

// What a body may answer: a value whose type has its JSON form, or a value already written (a web reply
// passed on as it came), each bare or as an Expected that may hold an error text instead.
using CommandValue = std::variant<Json, WrittenJson>;
using CommandAnswer = Expected<CommandValue>;

template <class R>
struct BodyValue {
    using type = R;
};
template <class T>
struct BodyValue<Expected<T>> {
    using type = T;
};
template <class R>
using BodyValueOf = typename BodyValue<R>::type;
template <class R>
inline constexpr bool kIsBodyAnswer = std::is_same_v<BodyValueOf<R>, WrittenJson> || kHasJsonValue<BodyValueOf<R>>;

template <class R>
CommandAnswer to_command_answer(R result) requires kIsBodyAnswer<R> {
    if constexpr (!std::is_same_v<R, BodyValueOf<R>>) {
        ORVANE_TRY_LET(value, std::move(result));
        return to_command_answer(std::move(value));
    } else if constexpr (std::is_same_v<R, WrittenJson>) {
        return CommandValue(std::move(result));
    } else {
        return CommandValue(to_json_value(std::move(result)));
    }
}

// A result as a value tree, where a body must answer CommandResult itself (a row built by hand, not by
// `command`).
template <class T>
CommandResult to_command_result(Expected<T> result) requires kHasJsonValue<T> {
    ORVANE_TRY_LET(value, std::move(result));
    return to_json_value(std::move(value));
}

}  // namespace orvane
