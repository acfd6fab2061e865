/*
 * Redacts secrets from JSON in two forms that must give the same result, and describes a value's
 * shape. The tree form, redact_json_value, recurses over a Json value. The written form,
 * append_redacted, walks JSON text member by member, copies what it keeps as written, and applies
 * the same member_rule. append_shape also works on text and sorts an object's keys by their
 * unescaped text. Both templates write into Out, which is either text or WrittenSize.
 */
#include "orvane_api/redaction.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/json_string_quote.h"
#include "base/json_text_walk.h"

namespace orvane {
namespace {

// Fragments match as lowercase substrings anywhere in a key, so "sessionId", "X-Auth-Token" and
// "author" are all hidden.
constexpr const char* kSensitiveFragments[] = {"password",      "token",  "session", "cookie",
                                               "authorization", "secret", "auth"};
// Values deeper than 6 become "<truncated>", and arrays keep only their first 3 elements.
constexpr std::size_t kRedactMaxDepth = 6;
constexpr std::size_t kRedactArrayLimit = 3;

// Length in bytes of the UTF-8 character that begins text (1 for a stray byte).
std::size_t first_char_length(const std::string& text) {
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start 2-, 3- and 4-byte characters; any other
    // byte counts as 1. The length is capped at the text's size so a cut-off character cannot
    // overrun. The text must not be empty.
    auto b = static_cast<unsigned char>(text[0]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    return std::min(len, text.size());
}

// The text of an e-mail address with all but the first character of its local part hidden.
std::string masked_email_text(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find('@', start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    if (parts.size() != 2)
        return "***";
    std::string first = parts[0].empty() ? "*" : parts[0].substr(0, first_char_length(parts[0]));
    return first + "***@" + parts[1];
}

enum class MemberRule { Keep, Hide, MaskEmail };

// What redaction does with a member's value, by its key; the tree and the written form share it.
MemberRule member_rule(const std::string& name) {
    // Hiding wins over masking. Masking needs the whole key to be "email" in any letter case, so
    // "userEmail" is kept.
    if (is_sensitive_key(name))
        return MemberRule::Hide;
    if (name.size() == 5 && ascii_lower(name) == "email")
        return MemberRule::MaskEmail;
    return MemberRule::Keep;
}

Json mask_email(const Json& value) {
    // A non-string e-mail value is hidden like a sensitive one, as in the written form.
    if (!value.is_string())
        return "<redacted>";
    return masked_email_text(value.get_ref<const std::string&>());
}

// The text of a written key (quotes included); most keys hold no escape to undo.
std::string written_key_text(std::string_view key) {
    // The key arrives quoted; when it has no backslash, the text between the quotes is already the
    // key.
    if (key.find('\\') == std::string_view::npos)
        return std::string(key.substr(1, key.size() - 2));
    return written_string_text(key);
}

template <class Out>
void append_redacted(Out& out, std::string_view value, std::size_t depth) {
    // The depth test comes first, so even a scalar below depth 6 becomes "<truncated>", as in the
    // tree form.
    if (depth > kRedactMaxDepth) {
        out += R"("<truncated>")";
        return;
    }
    if (value[0] == '[') {
        out += '[';
        std::size_t kept = 0;
        for_each_written_element(value, [&](std::string_view element) {
            // Elements after the third are still walked but write nothing.
            if (kept == kRedactArrayLimit)
                return;
            if (kept++ > 0)
                out += ',';
            append_redacted(out, element, depth + 1);
        });
        out += ']';
        return;
    }
    if (value[0] != '{') {
        // Numbers, strings and literals are copied exactly as written.
        out += value;
        return;
    }
    out += '{';
    bool first = true;
    for_each_written_member(value, [&](const WrittenMember& member) {
        if (!first)
            out += ',';
        first = false;
        // The key is copied as written, escapes kept, while its rule is judged on its unescaped
        // text.
        out += member.key;
        out += ':';
        switch (member_rule(written_key_text(member.key))) {
            case MemberRule::Hide: out += R"("<redacted>")"; break;
            case MemberRule::MaskEmail:
                // A string value is unescaped, masked and then quoted again.
                if (member.value[0] == '"')
                    out += json_string_literal(masked_email_text(written_string_text(member.value)));
                else
                    out += R"("<redacted>")";
                break;
            case MemberRule::Keep: append_redacted(out, member.value, depth + 1); break;
        }
    });
    out += '}';
}

template <class Out>
void append_shape(Out& out, std::string_view value, std::size_t depth) {
    if (depth > kShapeMaxDepth) {
        out += R"({"type":"truncated"})";
        return;
    }
    switch (value[0]) {
        case 'n': out += R"("null")"; return;
        case 't':
        case 'f': out += R"("boolean")"; return;
        case '"': out += R"("string")"; return;
        case '[':
            out += R"({"type":"array","sample":)";
            // This relies on compact text: an empty array is exactly "[]" and its first element
            // starts right after '['. Only that first element's shape is given.
            if (value.size() == 2)
                out += R"("empty")";
            else
                append_shape(out, value.substr(1, written_value_end(value, 1) - 1), depth + 1);
            out += '}';
            return;
        case '{': break;
        default: out += R"("number")"; return;
    }
    out += R"({"type":"object","keys":{)";
    bool first = true;
    auto member_shape = [&](std::string_view key, std::string_view member_value) {
        if (!first)
            out += ',';
        first = false;
        out += key;
        out += ':';
        // A sensitive key's shape is "string:redacted" whatever its value is.
        if (is_sensitive_key(written_key_text(key)))
            out += R"("string:redacted")";
        else
            append_shape(out, member_value, depth + 1);
    };
    // WrittenSize only counts, so the sorting that fixes member order is skipped there.
    if constexpr (std::is_same_v<Out, WrittenSize>) {
        // The order of the members does not change the size.
        for_each_written_member(value, [&](const WrittenMember& member) { member_shape(member.key, member.value); });
    } else {
        std::size_t count = 0;
        for_each_written_member(value, [&](const WrittenMember&) { ++count; });
        std::vector<std::string_view> keys;
        keys.reserve(count);
        for_each_written_member(value, [&](const WrittenMember& member) { keys.push_back(member.key); });
        // Keys sort by their unescaped text, bytewise. Two keys without escapes compare the bytes
        // between their quotes directly.
        std::sort(keys.begin(), keys.end(), [](std::string_view a, std::string_view b) {
            if (a.find('\\') == std::string_view::npos && b.find('\\') == std::string_view::npos)
                return a.substr(1, a.size() - 2) < b.substr(1, b.size() - 2);
            return written_key_text(a) < written_key_text(b);
        });
        for (std::string_view key : keys) {
            // The key lies in `value`, and its value follows the colon after it.
            std::size_t colon = static_cast<std::size_t>(key.data() - value.data()) + key.size();
            std::size_t end = written_value_end(value, colon + 1);
            member_shape(key, value.substr(colon + 1, end - colon - 1));
        }
    }
    out += "}}";
}

}  // namespace

bool is_sensitive_key(const std::string& name) {
    std::string lower = ascii_lower(name);
    for (const char* fragment : kSensitiveFragments)
        if (lower.find(fragment) != std::string::npos)
            return true;
    return false;
}

Json redact_json_value(const Json& value, std::size_t depth) {
    if (depth > kRedactMaxDepth)
        return "<truncated>";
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
            switch (member_rule(name)) {
                case MemberRule::Hide: append_new_member(out, name, "<redacted>"); break;
                case MemberRule::MaskEmail: append_new_member(out, name, mask_email(it.value())); break;
                case MemberRule::Keep: append_new_member(out, name, redact_json_value(it.value(), depth + 1)); break;
            }
        }
        return out;
    }
    // Strings, numbers, booleans and null are returned unchanged.
    return value;
}

std::string redact_written_json(std::string_view text) {
    return written_with_room([&](auto& out) { append_redacted(out, text, 0); });
}

std::string written_json_shape(std::string_view text) {
    return written_with_room([&](auto& out) { append_shape(out, text, 0); });
}

Expected<Json> orvane_redact_json(const Json& value) { return redact_json_value(value, 0); }

}  // namespace orvane
