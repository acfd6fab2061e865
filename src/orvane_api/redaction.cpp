#include "orvane_api/redaction.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/text.h"

namespace orvane {
namespace {

constexpr const char* kSensitiveFragments[] = {"password", "token", "session", "cookie",
                                               "authorization", "secret", "auth"};
constexpr std::size_t kRedactMaxDepth = 6;
constexpr std::size_t kShapeMaxDepth = 5;
constexpr std::size_t kRedactArrayLimit = 3;

// Length in bytes of the UTF-8 character that begins text (1 for a stray byte).
std::size_t first_char_length(const std::string& text) {
    auto b = static_cast<unsigned char>(text[0]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    return std::min(len, text.size());
}

Json mask_email(const Json& value) {
    if (!value.is_string()) return "<redacted>";
    const std::string& text = value.get_ref<const std::string&>();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find('@', start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (parts.size() != 2) return "***";
    std::string first = parts[0].empty() ? "*" : parts[0].substr(0, first_char_length(parts[0]));
    return first + "***@" + parts[1];
}

}  // namespace

bool is_sensitive_key(const std::string& name) {
    std::string lower = ascii_lower(name);
    for (const char* fragment : kSensitiveFragments)
        if (lower.find(fragment) != std::string::npos) return true;
    return false;
}

Json redact_json_value(const Json& value, std::size_t depth) {
    if (depth > kRedactMaxDepth) return "<truncated>";
    if (value.is_array()) {
        Json out = Json::array();
        std::size_t n = std::min(value.size(), kRedactArrayLimit);
        for (std::size_t i = 0; i < n; ++i) out.push_back(redact_json_value(value[i], depth + 1));
        return out;
    }
    if (value.is_object()) {
        Json out = object_with_room(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& name = it.key();
            // The source's keys are unique, so every member is appended.
            if (is_sensitive_key(name)) append_new_member(out, name, "<redacted>");
            else if (name.size() == 5 && ascii_lower(name) == "email") append_new_member(out, name, mask_email(it.value()));
            else append_new_member(out, name, redact_json_value(it.value(), depth + 1));
        }
        return out;
    }
    return value;
}

Json summarize_json_shape(const Json& value, std::size_t depth) {
    if (depth > kShapeMaxDepth) return Json{{"type", "truncated"}};
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "boolean";
    if (value.is_number()) return "number";
    if (value.is_string()) return "string";
    if (value.is_array()) {
        Json out = Json::object();
        out["type"] = "array";
        out["sample"] = value.empty() ? Json("empty") : summarize_json_shape(value[0], depth + 1);
        return out;
    }
    std::vector<std::pair<std::string, Json>> keys;
    for (auto it = value.begin(); it != value.end(); ++it) {
        keys.emplace_back(it.key(), is_sensitive_key(it.key()) ? Json("string:redacted")
                                                                : summarize_json_shape(it.value(), depth + 1));
    }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json key_object = object_with_room(keys.size());
    for (auto& [name, shape] : keys) append_new_member(key_object, std::move(name), std::move(shape));
    Json out = object_with_room(2);
    out["type"] = "object";
    out["keys"] = std::move(key_object);
    return out;
}

Expected<Json> orvane_redact_json(const Json& value) {
    return redact_json_value(value, 0);
}

}  // namespace orvane
