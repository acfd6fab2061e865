/*
 * Reads and writes the session hint file and builds the JSON object that the commands return.
 * save_session_hint encodes the state with encode_session_hint, which checks both optional texts
 * for UTF-8 first, and then replaces the file. load_session_hint reads the file with
 * read_text_file_locked and parses it with session_state_from_text. It falls back to the default
 * state on any failure. The encoder and the parser use the same five keys, so a saved file reads
 * back as the same state.
 */
#include "core/session_hint.h"

#include "base/json_reader.h"
#include "base/json_string_quote.h"
#include "base/unicode_text.h"
#include "core/launcher_root.h"
#include "platform/fs.h"

namespace orvane {
namespace {

void append_optional(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_json_string(out, *text);
    else
        out += "null";
}

Status read_bool_into(JsonReader& reader, bool& out) {
    ORVANE_TRY_LET(value, reader.read_bool());
    out = value;
    return ok_status();
}

Status read_optional_into(JsonReader& reader, std::optional<std::string>& out) {
    ORVANE_TRY_LET(value, reader.read_optional_string());
    out = std::move(value);
    return ok_status();
}

}  // namespace

// Every other field keeps SessionState's defaults: all three flags false and no login hint.
SessionState default_session_state() {
    SessionState state;
    state.warning = kSessionLoadWarning;
    return state;
}

Json to_json_value(const SessionState& state) {
    auto optional = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
    Json object = Json::object();
    object["rememberMe"] = state.rememberMe;
    object["lastLoginHint"] = optional(state.lastLoginHint);
    object["secureStorageAvailable"] = state.secureStorageAvailable;
    object["restored"] = state.restored;
    object["warning"] = optional(state.warning);
    return object;
}

Expected<std::string> encode_session_hint(const SessionState& state) {
    // Both texts are checked before any output is built, so a bad hint or warning fails the whole
    // encode.
    for (const auto* text : {&state.lastLoginHint, &state.warning}) {
        if (*text && !is_valid_utf8(**text))
            return Error{"invalid UTF-8 in a session text"};
    }
    std::string out = "{\n  \"rememberMe\": ";
    out += state.rememberMe ? "true" : "false";
    out += ",\n  \"lastLoginHint\": ";
    append_optional(out, state.lastLoginHint);
    out += ",\n  \"secureStorageAvailable\": ";
    out += state.secureStorageAvailable ? "true" : "false";
    out += ",\n  \"restored\": ";
    out += state.restored ? "true" : "false";
    out += ",\n  \"warning\": ";
    append_optional(out, state.warning);
    out += "\n}";
    return out;
}

Expected<SessionState> session_state_from_text(std::string_view text) {
    SessionState state;
    JsonReader reader(text);
    // The two texts are read as optionals, which matches the null that encode_session_hint writes
    // for an absent text. The three flags are read as booleans.
    ORVANE_TRY(reader.read_struct(
        "SessionState",
        {
            {"rememberMe", [&](JsonReader& r) { return read_bool_into(r, state.rememberMe); }},
            {"lastLoginHint", [&](JsonReader& r) { return read_optional_into(r, state.lastLoginHint); }, false},
            {"secureStorageAvailable", [&](JsonReader& r) { return read_bool_into(r, state.secureStorageAvailable); }},
            {"restored", [&](JsonReader& r) { return read_bool_into(r, state.restored); }},
            {"warning", [&](JsonReader& r) { return read_optional_into(r, state.warning); }, false},
        }));
    // finish must succeed as well, so a well-formed struct alone does not give a result.
    ORVANE_TRY(reader.finish());
    return state;
}

SessionState load_session_hint() {
    auto text = platform::read_text_file_locked(session_hint_file_path());
    // A missing file and an unparsable file both give the default state. Its warning is what the
    // page sees, and the parse error itself is dropped.
    if (!text)
        return default_session_state();
    auto state = session_state_from_text(*text);
    if (!state)
        return default_session_state();
    return std::move(*state);
}

// Encoding comes first, so a UTF-8 failure returns before the file is touched.
Status save_session_hint(const SessionState& state) {
    ORVANE_TRY_LET(text, encode_session_hint(state));
    return platform::write_file_atomic(session_hint_file_path(), text);
}

}  // namespace orvane
