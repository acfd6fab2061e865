#pragma once
// A command's outcome and the JSON forms its values take across the bridge.
#include <string>
#include <vector>

#include "base/result.h"
#include "base/json.h"

namespace orvane {

using CommandResult = Expected<Json>;

inline Json to_json_value(Unit) { return nullptr; }
inline Json to_json_value(const std::string& text) { return text; }
inline Json to_json_value(const Json& value) { return value; }

template <class T>
Json to_json_value(const std::vector<T>& items) {
    Json array = Json::array();
    for (const auto& item : items) array.push_back(to_json_value(item));
    return array;
}

template <class T>
CommandResult to_command_result(Expected<T> result) {
    ORVANE_TRY(result);
    return to_json_value(*result);
}

}  // namespace orvane
