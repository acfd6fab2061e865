/*
 * Builds the tree forms that the tests compare the product's written output against. The executor
 * sends through send_api_request and turns either outcome into an envelope tree. The shape summary
 * walks a JSON tree recursively, cutting it off below kShapeMaxDepth and hiding the values of
 * sensitive keys.
 */
#include "support/reference_forms.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "orvane_api/redaction.h"
#include "platform/http.h"

namespace orvane::testing {

Expected<Json> execute_api_request(AppState& state, const std::string& method, const std::string& path,
                                   const std::optional<Json>& body, const std::optional<std::string>& game,
                                   const ApiRequestOptions& options) {
    ORVANE_TRY_LET(outcome, send_api_request(state, method, path, body, game, options));
    // A transport failure, not an HTTP status, takes the failure envelope; any reply that arrived,
    // whatever its status, goes through envelope_from_reply.
    if (auto* failure = std::get_if<platform::HttpFailure>(&outcome))
        return envelope_for_failure(*failure);
    const auto& response = std::get<platform::HttpResponse>(outcome);
    return envelope_from_reply(response.status, response.body);
}

Json summarize_json_shape(const Json& value, std::size_t depth) {
    if (depth > kShapeMaxDepth)
        return Json{{"type", "truncated"}};
    if (value.is_null())
        return "null";
    if (value.is_boolean())
        return "boolean";
    if (value.is_number())
        return "number";
    if (value.is_string())
        return "string";
    if (value.is_array()) {
        Json out = Json::object();
        out["type"] = "array";
        // Only the first element stands for the whole array: [1, "a"] summarises with a number
        // sample.
        out["sample"] = value.empty() ? Json("empty") : summarize_json_shape(value[0], depth + 1);
        return out;
    }
    std::vector<std::pair<std::string, Json>> keys;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // A sensitive key keeps its name, but its value is never walked, so nothing below it
        // reaches the summary.
        keys.emplace_back(it.key(), is_sensitive_key(it.key()) ? Json("string:redacted")
                                                               : summarize_json_shape(it.value(), depth + 1));
    }
    // Sorted by name, so the summary does not depend on the member order of the tree it came from.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json key_object = object_with_room(keys.size());
    for (auto& [name, shape] : keys) append_new_member(key_object, std::move(name), std::move(shape));
    Json out = object_with_room(2);
    out["type"] = "object";
    out["keys"] = std::move(key_object);
    return out;
}

}  // namespace orvane::testing
