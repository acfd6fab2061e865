/*
 * Sends HTTP requests to the configured API and turns every outcome into one JSON envelope, either
 * {"ok":true,"data":…,"meta":{"status":…}} or {"ok":false,"error":{…}}. Two paths exist.
 * envelope_from_reply parses the body into a tree and rewrites it with interpret_api_body.
 * envelope_text_from_reply works on the compacted body text and splices the envelope around it,
 * and it falls back to the tree path when a watched key repeats. Both paths read the same
 * top-level members: ok, data, error, message and twoFactorRequired.
 */
#include "orvane_api/api_client.h"

#include <variant>

#include "base/ascii_text.h"
#include "base/json_compact_writer.h"
#include "base/json_text_walk.h"
#include "base/json_tree_parser.h"
#include "base/unicode_text.h"
#include "core/guarded.h"
#include "core/settings_access.h"
#include "deployment.h"
#include "platform/fs.h"

namespace orvane {
namespace {

constexpr const char* kServiceFailed = "Orvane API request failed";

// Example: 503 gives ServerError, and 418 gives HttpError with the message "HTTP 418"; details is
// always null here.
Json error_envelope_for_status(std::uint16_t status) {
    if (status == 401)
        return make_error_envelope("Unauthorized", "Authentication is required", status, std::nullopt);
    if (status == 403)
        return make_error_envelope("Forbidden", "Access denied for current session", status, std::nullopt);
    if (status == 404)
        return make_error_envelope("NotFound", "Endpoint not found", status, std::nullopt);
    if (status >= 500 && status <= 599)
        return make_error_envelope("ServerError", "Orvane API server error", status, std::nullopt);
    return make_error_envelope("HttpError", "HTTP " + std::to_string(status), status, std::nullopt);
}

// Unlike error_envelope_for_status, every status of 500 and above counts as ServerError, and the
// rest fall to ApiError; for example, a 200 reply carrying ok:false gives ApiError.
const char* service_failure_kind(std::uint16_t status) {
    if (status == 404)
        return "NotFound";
    if (status == 403)
        return "Forbidden";
    if (status == 401)
        return "Unauthorized";
    if (status >= 500)
        return "ServerError";
    return "ApiError";
}

// The envelope of a reply whose result says `ok: false`.
Json service_failure_envelope(std::uint16_t status, const std::string& message, bool two_factor_required) {
    // This error has no details member, and it carries twoFactorRequired only when that is true.
    Json error = Json::object();
    error["kind"] = service_failure_kind(status);
    error["message"] = message;
    error["status"] = status;
    if (two_factor_required)
        error["twoFactorRequired"] = true;
    Json envelope = Json::object();
    envelope["ok"] = false;
    envelope["error"] = std::move(error);
    return envelope;
}

Json unreadable_reply_envelope(std::uint16_t status) {
    // A 2xx reply whose body is not JSON is an InvalidJson error; other statuses get the
    // status-based envelope, so a 502 page of HTML gives ServerError.
    if (status >= 200 && status <= 299)
        return make_error_envelope("InvalidJson", "API returned non-JSON response", status, "Expected JSON body");
    return error_envelope_for_status(status);
}

// {"ok":true,"data":DATA,"meta":{"status":S}} around the data's text, which has room for it.
WrittenJson success_envelope_text(std::string data, std::uint16_t status) {
    // Example: data "[1]" with status 200 gives {"ok":true,"data":[1],"meta":{"status":200}}. The
    // text is spliced as is, so it must already be one compact JSON value.
    data.insert(0, R"({"ok":true,"data":)");
    data += R"(,"meta":{"status":)";
    data += std::to_string(status);
    data += "}}";
    return {std::move(data)};
}

// The top-level object without `ok`, its last member in the place `ok` held (as the tree does).
std::string object_without_ok(std::string text, const MemberSpan& ok, const MemberSpan& last) {
    // Example: the text {"ok":true,"a":1,"b":2} has ok at 1–10 and last at 17–22. The first 1
    // character, then 17–22, then the 6 characters from 10 are joined, giving {"b":2,"a":1}, the
    // same result as the tree path.
    if (ok.key == last.key) {
        // `ok` is last: it goes with the comma before it, or it was the only member.
        if (ok.key == 1)
            return "{}";
        text.erase(ok.key - 1, ok.end - ok.key + 1);
        return text;
    }
    std::string out;
    out.reserve(text.capacity());  // the same room for the envelope
    out.append(text, 0, ok.key);
    out.append(text, last.key, last.end - last.key);
    out.append(text, ok.end, last.key - 1 - ok.end);
    out += '}';
    return out;
}

// These are indices into reply.named, in the order of the key list passed to write_compact_json;
// the two orders must stay aligned.
enum TopKey { kOkKey, kDataKey, kErrorKey, kMessageKey, kTwoFactorKey };

}  // namespace

std::string join_api_url(const std::string& base, const std::string& path) {
    std::string b(without_trailing_slashes(trim_unicode_white_space(base)));
    const std::string production = deployment::kProductionHost;
    const std::string www = "www." + production;
    if (b == "http://" + production)
        b = "https://" + production;
    else if (b == "http://" + www)
        b = "https://" + www;
    std::size_t skip = path.find_first_not_of('/');
    std::string p = skip == std::string::npos ? std::string() : path.substr(skip);
    return b + "/" + p;
}

Json make_success_envelope(Json data, std::uint16_t status) {
    Json envelope = object_with_room(3);
    envelope["ok"] = true;
    envelope["data"] = std::move(data);
    envelope["meta"] = Json{{"status", status}};
    return envelope;
}

Json make_error_envelope(const std::string& kind, const std::string& message, std::optional<std::uint16_t> status,
                         const std::optional<std::string>& details) {
    Json error = Json::object();
    error["kind"] = kind;
    error["message"] = message;
    // An absent status or details becomes null, so the error object always has these four members.
    error["status"] = status ? Json(*status) : Json(nullptr);
    error["details"] = details ? Json(*details) : Json(nullptr);
    Json envelope = Json::object();
    envelope["ok"] = false;
    envelope["error"] = std::move(error);
    return envelope;
}

// A body that is not an object, or an object whose ok is not a boolean (such as [1,2] or
// {"ok":"yes"}), is success data as it stands.
Json interpret_api_body(Json body, std::uint16_t status) {
    if (!body.is_object())
        return make_success_envelope(std::move(body), status);
    auto ok = body.find("ok");
    if (ok == body.end() || !ok->is_boolean())
        return make_success_envelope(std::move(body), status);

    if (ok->get<bool>()) {
        if (auto data = body.find("data"); data != body.end())
            return make_success_envelope(std::move(*data), status);
        // The body without `ok`: its last member takes the place that `ok` held.
        Json data = object_with_room(body.size() - 1);
        // `last` is taken before the loop: its value moves into ok's slot and is skipped later, so
        // each member is appended once.
        auto last = std::prev(body.end());
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it == ok) {
                if (ok != last)
                    append_new_member(data, last.key(), std::move(last.value()));
                continue;
            }
            if (it == last)
                continue;  // already moved into the place of `ok`
            append_new_member(data, it.key(), std::move(it.value()));
        }
        return make_success_envelope(std::move(data), status);
    }

    // An error string is preferred over a message string, members that are not strings are
    // ignored, and kServiceFailed is used when neither applies.
    std::string message = kServiceFailed;
    if (auto e = body.find("error"); e != body.end() && e->is_string())
        message = e->get<std::string>();
    else if (auto m = body.find("message"); m != body.end() && m->is_string())
        message = m->get<std::string>();
    auto two = body.find("twoFactorRequired");
    return service_failure_envelope(status, message, two != body.end() && two->is_boolean() && two->get<bool>());
}

// timed_out is tested before connect_failed. A failure with neither flag set becomes NetworkError,
// and that includes the default failure that send_api_request returns when there is no client.
Json envelope_for_failure(const platform::HttpFailure& failure) {
    if (failure.timed_out)
        return make_error_envelope("Timeout", "Request timed out", std::nullopt, std::nullopt);
    if (failure.connect_failed)
        return make_error_envelope("Unreachable", "Orvane API unreachable", std::nullopt, std::nullopt);
    return make_error_envelope("NetworkError", "Request failed due to network error", std::nullopt, std::nullopt);
}

Json envelope_from_reply(std::uint16_t status, const std::string& body_bytes) {
    // Replies are cleaned only when they need it: a valid UTF-8 body is read where it lies.
    auto parsed = is_valid_utf8(body_bytes) ? parse_json_text(body_bytes) : parse_json_text(utf8_lossy(body_bytes));
    if (parsed)
        return interpret_api_body(std::move(*parsed), status);
    return unreadable_reply_envelope(status);
}

WrittenJson envelope_text_from_reply(std::uint16_t status, const std::string& body_bytes) {
    std::string cleaned;
    // `cleaned` stays empty for valid input, so the raw bytes are compacted without a copy.
    if (!is_valid_utf8(body_bytes))
        cleaned = utf8_lossy(body_bytes);
    auto compact = write_compact_json(cleaned.empty() ? std::string_view(body_bytes) : cleaned,
                                      {"ok", "data", "error", "message", "twoFactorRequired"});
    if (!compact)
        return write_json(unreadable_reply_envelope(status));
    if (!*compact)
        return write_json(envelope_from_reply(status, body_bytes));  // a repeated key
    CompactJson& reply = **compact;
    auto value_text = [&](TopKey key) {
        const auto& span = reply.named[key];
        return span ? std::string_view(reply.text).substr(span->value, span->end - span->value) : std::string_view();
    };
    std::string_view ok = value_text(kOkKey);
    // In compact text ok must be the bare literal true or false; the string "true" starts with a
    // quote and so makes the whole body data.
    if (!reply.is_object || (ok != "true" && ok != "false"))
        return success_envelope_text(std::move(reply.text), status);

    if (ok == "true") {
        if (const auto& data = reply.named[kDataKey]) {
            // The tail is erased first so that data->value still marks the same offset;
            // {"ok":true,"data":[1]} shrinks to [1].
            reply.text.erase(data->end);
            reply.text.erase(0, data->value);
            return success_envelope_text(std::move(reply.text), status);
        }
        return success_envelope_text(object_without_ok(std::move(reply.text), *reply.named[kOkKey], *reply.last),
                                     status);
    }

    auto text_of = [&](TopKey key) -> std::optional<std::string> {
        std::string_view value = value_text(key);
        // Only a value that starts with a quote, that is a JSON string, counts, which matches the
        // is_string tests of the tree path.
        if (value.empty() || value.front() != '"')
            return std::nullopt;
        return written_string_text(value);
    };
    std::optional<std::string> message = text_of(kErrorKey);
    if (!message)
        message = text_of(kMessageKey);
    bool two_factor = value_text(kTwoFactorKey) == "true";
    return write_json(service_failure_envelope(status, message ? *message : kServiceFailed, two_factor));
}

Expected<platform::HttpOutcome> send_api_request(AppState& state, const std::string& method, const std::string& path,
                                                 const std::optional<Json>& body,
                                                 const std::optional<std::string>& game,
                                                 const ApiRequestOptions& options) {
    ORVANE_TRY_LET(config, snapshot_launcher_config(state));

    // The returned guard lives until the function returns, so the request below is sent while it
    // is held.
    ORVANE_TRY_LET(client, state.http_client.lock_or_error());

    platform::HttpRequest request;
    request.method = method;
    request.url = join_api_url(config.apiBaseUrl, path);
    request.timeout_ms = options.timeout_ms;
    request.max_body_bytes = options.max_body_bytes;
    request.headers = {
        {"X-Orvane-Launcher-Version", kLauncherVersion},
        {"X-Orvane-Launcher-Environment", config.environment},
        {"X-Orvane-Launcher-Platform", kLauncherPlatform},
    };
    if (game)
        request.headers.push_back({"X-Orvane-Launcher-Game", *game});
    if (body)
        request.json_body = write_json(*body).text;

    // With no client, a default HttpFailure is returned, which envelope_for_failure turns into
    // NetworkError.
    if (!*client)
        return platform::HttpOutcome(platform::HttpFailure{});
    return platform::send_http_request(**client, request);
}

Expected<WrittenJson> execute_api_request_written(AppState& state, const std::string& method, const std::string& path,
                                                  const std::optional<Json>& body,
                                                  const std::optional<std::string>& game,
                                                  const ApiRequestOptions& options) {
    ORVANE_TRY_LET(outcome, send_api_request(state, method, path, body, game, options));
    // Transport failures become error envelopes, and HTTP replies of every status are passed on to
    // envelope_text_from_reply.
    if (auto* failure = std::get_if<platform::HttpFailure>(&outcome))
        return write_json(envelope_for_failure(*failure));
    const auto& response = std::get<platform::HttpResponse>(outcome);
    return envelope_text_from_reply(response.status, response.body);
}

}  // namespace orvane
