#include "orvane_api/contract_capture.h"

#include "core/launcher_root.h"
#include "core/settings_access.h"
#include "deployment.h"
#include "orvane_api/redaction.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace orvane {
namespace {

constexpr const char* kCaptureGameId = deployment::kConnectedGameId;

Json unsupported_key_result(const std::string& key) {
    Json result = Json::object();
    result["ok"] = false;
    result["endpoint"] = key;
    result["error"] = Json{{"kind", "unknown"}, {"message", "Unsupported endpoint key"}, {"status", nullptr}};
    return result;
}

std::uint64_t envelope_status(const Json& envelope) {
    auto meta = envelope.find("meta");
    if (meta == envelope.end() || !meta->is_object()) return 200;
    auto status = meta->find("status");
    if (status == meta->end()) return 200;
    if (status->is_number_unsigned()) return status->get<std::uint64_t>();
    if (status->is_number_integer() && status->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(status->get<std::int64_t>());
    return 200;
}

std::string slashes_forward(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

std::string text_cell(const Json& result, const char* key) {
    if (!result.is_object()) return "-";
    auto it = result.find(key);
    if (it == result.end() || !it->is_string()) return "-";
    return it->get<std::string>();
}

}  // namespace

const std::vector<ContractEndpoint>& contract_capture_endpoints() {
    static const std::vector<ContractEndpoint> rows = {
        {"me", "GET", "/api/me", false, "me.sample.redacted.json"},
        {"bootstrap", "GET", "/api/launcher/bootstrap", false, "bootstrap.sample.redacted.json"},
        {"gameLinkStatus", "GET", "/api/game-link/status", false, "game-link-status.sample.redacted.json"},
        {"achievements", "GET", "/api/me/achievements", false, "achievements.sample.redacted.json"},
        {"rewards", "GET", "/api/me/rewards", false, "rewards.sample.redacted.json"},
        {"customization", "GET", "/api/me/customization", false, "customization.sample.redacted.json"},
        {"stats", "GET", "/api/me/stats", false, "stats.sample.redacted.json"},
        {"launchToken", "POST", "/api/launcher/create-launch-token", true, "launch-token.sample.redacted.json"},
    };
    return rows;
}

std::string rfc3339_with_trimmed_fraction(const std::string& text) {
    // text: YYYY-MM-DDTHH:MM:SS[.digits](+|-)HH:MM
    std::size_t dot = text.find('.', 19);
    if (dot == std::string::npos || dot != 19) return text;
    std::size_t end = text.find_first_not_of("0123456789", dot + 1);
    if (end == std::string::npos) return text;
    std::string digits = text.substr(dot + 1, end - dot - 1);
    digits.resize(9, '0');
    std::string kept;
    if (digits.find_first_not_of('0') == std::string::npos) kept = "";
    else if (digits.compare(3, 6, "000000") == 0) kept = "." + digits.substr(0, 3);
    else if (digits.compare(6, 3, "000") == 0) kept = "." + digits.substr(0, 6);
    else kept = "." + digits;
    return text.substr(0, dot) + kept + text.substr(end);
}

std::string encode_sample_json(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

Expected<Json> capture_contract_sample(AppState& state, const std::string& endpoint_key,
                                       const ApiRequestOptions& options) {
    const ContractEndpoint* row = nullptr;
    for (const auto& candidate : contract_capture_endpoints())
        if (endpoint_key == candidate.key) row = &candidate;
    if (!row) return unsupported_key_result(endpoint_key);

    std::optional<Json> body;
    if (row->has_body) body = Json{{"gameId", kCaptureGameId}};
    auto envelope = execute_api_request(state, row->method, row->path, body, std::string(kCaptureGameId), options);
    ORVANE_TRY(envelope);

    auto ok = envelope->find("ok");
    if (ok == envelope->end() || !ok->is_boolean() || !ok->get<bool>()) {
        Json result = Json::object();
        result["ok"] = false;
        result["endpoint"] = endpoint_key;
        auto error = envelope->find("error");
        result["error"] = error != envelope->end() ? *error : Json{{"kind", "unknown"}, {"message", "capture failed"}};
        return result;
    }

    auto data_it = envelope->find("data");
    Json redacted = redact_json_value(data_it != envelope->end() ? *data_it : Json::object(), 0);
    if (data_it != envelope->end()) *data_it = nullptr;  // the reply is no longer needed whole
    Json shape = summarize_json_shape(redacted, 0);

    Path dir = contract_samples_dir_path();
    ORVANE_TRY(platform::create_dir_all(dir));
    Path file = dir / row->sample_file;
    if (auto written = platform::write_file_atomic(file, encode_sample_json(redacted)); !written)
        return Error{written.error()};

    Json result = object_with_room(8);
    result["ok"] = true;
    result["endpoint"] = endpoint_key;
    result["status"] = envelope_status(*envelope);
    result["capturedAt"] = rfc3339_with_trimmed_fraction(platform::local_time_rfc3339());
    result["shapeSummary"] = std::move(shape);
    result["redactedSamplePath"] = platform::path_text_lossy(file);
    result["warnings"] = Json::array();
    return result;
}

std::string build_capture_block(const std::vector<Json>& results, const std::string& root_text) {
    std::string root_prefix = slashes_forward(root_text) + "/";
    std::string block = std::string(kCaptureStartMarker) + "\n";
    block += "| endpoint | sample file | last captured | contract confidence | mismatches |\n";
    block += "|---|---|---|---|---|\n";
    for (const auto& result : results) {
        bool ok = result.is_object() && result.contains("ok") && result["ok"].is_boolean() && result["ok"].get<bool>();
        std::string sample = text_cell(result, "redactedSamplePath");
        if (sample != "-") {
            sample = slashes_forward(sample);
            if (sample.rfind(root_prefix, 0) == 0) sample = sample.substr(root_prefix.size());
        }
        std::string mismatches;
        if (!ok) {
            mismatches = "error";
            if (result.is_object()) {
                auto error = result.find("error");
                if (error != result.end() && error->is_object()) {
                    auto kind = error->find("kind");
                    if (kind != error->end() && kind->is_string()) mismatches = kind->get<std::string>();
                }
            }
        }
        block += "| " + text_cell(result, "endpoint") + " | " + sample + " | " + text_cell(result, "capturedAt") +
                 " | " + (ok ? "partial" : "unknown") + " | " + mismatches + " |\n";
    }
    block += kCaptureEndMarker;
    return block;
}

void update_contract_audit(const std::vector<Json>& results) {
    Path root = resolve_launcher_root();
    Path document = root / kContractAuditFileName;
    auto text = platform::read_text_file(document);
    if (!text) return;  // never created here

    std::string block = build_capture_block(results, platform::path_text_lossy(root));
    std::string updated;
    std::size_t start = text->find(kCaptureStartMarker);
    std::size_t end = start == std::string::npos ? std::string::npos : text->find(kCaptureEndMarker);
    // An END marker standing before the first START marker does not close it: look for one after it.
    if (end != std::string::npos && end < start) end = text->find(kCaptureEndMarker, start);
    if (start != std::string::npos && end != std::string::npos) {
        std::size_t stop = end + std::string(kCaptureEndMarker).size();
        updated = text->substr(0, start) + block + text->substr(stop);
    } else {
        updated = *text + "\n\n## Captured samples\n\n" + block;
    }
    (void)platform::write_file_atomic(document, updated);
}

Expected<Json> orvane_capture_contract(AppState& state, const std::string& endpoint_key) {
    return capture_contract_sample(state, endpoint_key);
}

Expected<Json> orvane_capture_all_contracts(AppState& state, const ApiRequestOptions& options) {
    std::vector<Json> results;
    for (const auto& row : contract_capture_endpoints()) {
        auto result = capture_contract_sample(state, row.key, options);
        ORVANE_TRY(result);
        results.push_back(std::move(*result));
    }
    update_contract_audit(results);
    Json data = Json::array();
    for (auto& result : results) data.push_back(std::move(result));
    return Json{{"ok", true}, {"data", std::move(data)}};
}

}  // namespace orvane
