#include "orvane_api/api_client.h"

#include "platform/text.h"

#include "base/text.h"
#include "core/guarded.h"
#include "core/settings_access.h"
#include "deployment.h"
#include "platform/fs.h"
#include "platform/json_reader.h"

namespace orvane {
namespace {

constexpr const char* kServiceFailed = "Orvane API request failed";

Json error_envelope_for_failure(const platform::HttpFailure& failure) {
    if (failure.timed_out) return make_error_envelope("Timeout", "Request timed out", std::nullopt, std::nullopt);
    if (failure.connect_failed)
        return make_error_envelope("Unreachable", "Orvane API unreachable", std::nullopt, std::nullopt);
    return make_error_envelope("NetworkError", "Request failed due to network error", std::nullopt, std::nullopt);
}

Json error_envelope_for_status(std::uint16_t status) {
    if (status == 401) return make_error_envelope("Unauthorized", "Authentication is required", status, std::nullopt);
    if (status == 403) return make_error_envelope("Forbidden", "Access denied for current session", status, std::nullopt);
    if (status == 404) return make_error_envelope("NotFound", "Endpoint not found", status, std::nullopt);
    if (status >= 500 && status <= 599)
        return make_error_envelope("ServerError", "Orvane API server error", status, std::nullopt);
    return make_error_envelope("HttpError", "HTTP " + std::to_string(status), status, std::nullopt);
}

const char* service_failure_kind(std::uint16_t status) {
    if (status == 404) return "NotFound";
    if (status == 403) return "Forbidden";
    if (status == 401) return "Unauthorized";
    if (status >= 500) return "ServerError";
    return "ApiError";
}

}  // namespace

std::string join_api_url(const std::string& base, const std::string& path) {
    std::string b(without_trailing_slashes(platform::trim_unicode_white_space(base)));
    const std::string production = deployment::kProductionHost;
    const std::string www = "www." + production;
    if (b == "http://" + production) b = "https://" + production;
    else if (b == "http://" + www) b = "https://" + www;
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

Json make_error_envelope(const std::string& kind, const std::string& message,
                         std::optional<std::uint16_t> status, const std::optional<std::string>& details) {
    Json error = Json::object();
    error["kind"] = kind;
    error["message"] = message;
    error["status"] = status ? Json(*status) : Json(nullptr);
    error["details"] = details ? Json(*details) : Json(nullptr);
    Json envelope = Json::object();
    envelope["ok"] = false;
    envelope["error"] = std::move(error);
    return envelope;
}

Json interpret_api_body(Json body, std::uint16_t status) {
    if (!body.is_object()) return make_success_envelope(std::move(body), status);
    auto ok = body.find("ok");
    if (ok == body.end() || !ok->is_boolean()) return make_success_envelope(std::move(body), status);

    if (ok->get<bool>()) {
        if (auto data = body.find("data"); data != body.end()) return make_success_envelope(std::move(*data), status);
        // The body without `ok`: its last member takes the place that `ok` held.
        Json data = object_with_room(body.size() - 1);
        auto last = std::prev(body.end());
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it == ok) {
                if (ok != last) append_new_member(data, last.key(), std::move(last.value()));
                continue;
            }
            if (it == last) continue;  // already moved into the place of `ok`
            append_new_member(data, it.key(), std::move(it.value()));
        }
        return make_success_envelope(std::move(data), status);
    }

    std::string message = kServiceFailed;
    if (auto e = body.find("error"); e != body.end() && e->is_string()) message = e->get<std::string>();
    else if (auto m = body.find("message"); m != body.end() && m->is_string()) message = m->get<std::string>();
    Json error = Json::object();
    error["kind"] = service_failure_kind(status);
    error["message"] = message;
    error["status"] = status;
    if (auto two = body.find("twoFactorRequired"); two != body.end() && two->is_boolean() && two->get<bool>())
        error["twoFactorRequired"] = true;
    Json envelope = Json::object();
    envelope["ok"] = false;
    envelope["error"] = std::move(error);
    return envelope;
}

Json envelope_from_reply(std::uint16_t status, const std::string& body_bytes) {
    // Replies are cleaned only when they need it: a valid UTF-8 body is read where it lies.
    auto parsed = platform::is_valid_utf8(body_bytes) ? platform::parse_json_text(body_bytes)
                                                      : platform::parse_json_text(platform::utf8_lossy(body_bytes));
    bool success = status >= 200 && status <= 299;
    if (parsed) return interpret_api_body(std::move(*parsed), status);
    if (success) return make_error_envelope("InvalidJson", "API returned non-JSON response", status, "Expected JSON body");
    return error_envelope_for_status(status);
}

Expected<Json> execute_api_request(AppState& state, const std::string& method, const std::string& path,
                                  const std::optional<Json>& body, const std::optional<std::string>& game,
                                  const ApiRequestOptions& options) {
    auto config = snapshot_launcher_config(state);
    ORVANE_TRY(config);

    ORVANE_TRY_LET(client, state.http_client.lock_or_error());

    platform::HttpRequest request;
    request.method = method;
    request.url = join_api_url(config->apiBaseUrl, path);
    request.timeout_ms = options.timeout_ms;
    request.max_body_bytes = options.max_body_bytes;
    request.headers = {
        {"X-Orvane-Launcher-Version", kLauncherVersion},
        {"X-Orvane-Launcher-Environment", config->environment},
        {"X-Orvane-Launcher-Platform", kLauncherPlatform},
    };
    if (game) request.headers.push_back({"X-Orvane-Launcher-Game", *game});
    if (body) request.json_body = body->dump(-1, ' ', false, Json::error_handler_t::replace);

    if (!*client) return error_envelope_for_failure(platform::HttpFailure{});
    auto outcome = platform::send_http_request(**client, request);
    if (auto* failure = std::get_if<platform::HttpFailure>(&outcome)) return error_envelope_for_failure(*failure);
    const auto& response = std::get<platform::HttpResponse>(outcome);
    return envelope_from_reply(response.status, response.body);
}

}  // namespace orvane
