/*
 * Runs developer probes of the configured web service and reports them as JSON or as a single text
 * line. The smoke test snapshots the launcher settings and holds the locked HTTP client for the
 * whole run. It then sends three GETs in a fixed order: the base URL, the bootstrap endpoint and
 * the Me endpoint. Each probe adds one check object, built by failure_check when no response came
 * and by response_check otherwise. The health check sends one bootstrap request and turns its
 * outcome into a sentence.
 */
#include "orvane_api/smoke_test.h"

#include "base/ascii_text.h"
#include "base/json_tree_parser.h"
#include "base/unicode_text.h"
#include "core/settings_access.h"
#include "orvane_api/api_client.h"
#include "orvane_api/endpoints.h"
#include "platform/fs.h"
#include "platform/http.h"

namespace orvane {
namespace {

// Connect failure is tested before timeout, so a failure flagged as both reports unreachable; any
// other failure is a generic network error.
Json failure_check(const char* name, const platform::HttpFailure& failure) {
    Json check = Json::object();
    check["name"] = name;
    if (failure.connect_failed) {
        check["status"] = "unreachable";
        check["message"] = "API unreachable";
    } else if (failure.timed_out) {
        check["status"] = "timeout";
        check["message"] = "Request timed out";
    } else {
        check["status"] = "error";
        check["message"] = "Network error";
    }
    return check;
}

Json response_check(const char* name, const char* status, std::uint16_t http_status) {
    Json check = Json::object();
    check["name"] = name;
    check["status"] = status;
    check["httpStatus"] = http_status;
    return check;
}

platform::HttpRequest plain_get(const std::string& url, std::optional<long> timeout_ms, bool read_body) {
    platform::HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout_ms = timeout_ms;
    request.read_body = read_body;
    return request;
}

}  // namespace

std::string status_line_text(std::uint16_t status) {
    auto phrase = platform::http_reason_phrase(status);
    return std::to_string(status) + " " + (phrase ? *phrase : std::string("<unknown status code>"));
}

Expected<Json> orvane_api_smoke_test(AppState& state, const SmokeTestTimeouts& timeouts) {
    ORVANE_TRY_LET(config, snapshot_launcher_config(state));

    ORVANE_TRY_LET(client, state.http_client.lock_or_error());
    const std::string& base = config.apiBaseUrl;

    // A missing client is answered as a failure without sending anything, so each check still
    // appears in the report.
    auto send = [&](const platform::HttpRequest& request) -> platform::HttpOutcome {
        if (!*client)
            return platform::HttpFailure{};
        return platform::send_http_request(**client, request);
    };

    Json checks = Json::array();
    {
        // Only reachability matters here, so the body is not read and any status, even 404, counts
        // as ok.
        auto outcome = send(plain_get(std::string(without_trailing_slashes(base)), timeouts.base_ms, false));
        if (auto* f = std::get_if<platform::HttpFailure>(&outcome))
            checks.push_back(failure_check("apiBaseUrlReachable", *f));
        else
            checks.push_back(
                response_check("apiBaseUrlReachable", "ok", std::get<platform::HttpResponse>(outcome).status));
    }
    {
        const char* path = api_endpoint(ApiEndpointId::Bootstrap).path;
        auto outcome = send(plain_get(join_api_url(base, path), timeouts.bootstrap_ms, true));
        if (auto* f = std::get_if<platform::HttpFailure>(&outcome)) {
            checks.push_back(failure_check("bootstrap", *f));
        } else {
            const auto& response = std::get<platform::HttpResponse>(outcome);
            std::string text = utf8_lossy(response.body);
            const char* status = "ok";
            // A blank body is tested before parsing, so an empty reply reads contract-mismatch
            // rather than invalid-json; the lossy UTF-8 conversion keeps invalid bytes from
            // failing the check by themselves.
            if (is_blank_text(text))
                status = "contract-mismatch";
            else if (!parse_json_text(text))
                status = "invalid-json";
            checks.push_back(response_check("bootstrap", status, response.status));
        }
    }
    {
        const char* path = api_endpoint(ApiEndpointId::Me).path;
        auto outcome = send(plain_get(join_api_url(base, path), timeouts.me_ms, false));
        if (auto* f = std::get_if<platform::HttpFailure>(&outcome)) {
            checks.push_back(failure_check("meUnauthorizedExpectation", *f));
        } else {
            auto status = std::get<platform::HttpResponse>(outcome).status;
            // Sent without credentials; any status below 500 counts as ok, the expected 401 but
            // also 200.
            checks.push_back(
                response_check("meUnauthorizedExpectation", status >= 500 ? "server-error" : "ok", status));
        }
    }

    Json report = Json::object();
    report["apiBaseUrl"] = base;
    report["checks"] = std::move(checks);
    // ok is true whenever the settings and the client could be had; the result of each probe lives
    // only in its check's status.
    return Json{{"ok", true}, {"data", std::move(report)}};
}

Expected<Json> api_health_check(AppState& state) {
    ORVANE_TRY_LET(config, snapshot_launcher_config(state));

    ORVANE_TRY_LET(client, state.http_client.lock_or_error());
    // The stored base without its trailing '/', not join_api_url: no trimming, no https for the
    // production host.
    std::string url =
        std::string(without_trailing_slashes(config.apiBaseUrl)) + api_endpoint(ApiEndpointId::Bootstrap).path;
    // Preset to a failure, so a missing client yields "API unreachable: no HTTP client".
    platform::HttpOutcome outcome = platform::HttpFailure{false, false, "no HTTP client"};
    if (*client)
        outcome = platform::send_http_request(**client, plain_get(url, std::nullopt, false));
    if (auto* f = std::get_if<platform::HttpFailure>(&outcome))
        return Json("API unreachable: " + f->description);
    return Json("API status: " + status_line_text(std::get<platform::HttpResponse>(outcome).status));
}

}  // namespace orvane
