/*
 * Captures replies from a fixed list of service endpoints as redacted sample files and reports
 * each capture as a result object. Each capture sends its endpoint through
 * execute_api_request_written and picks ok, data, meta and error out of the written envelope
 * without parsing the whole envelope. It saves the redacted data indented and keeps the data's
 * shape summary as text beside the result; append_written_sample splices that text in at the
 * shapeSummary key. A run over all endpoints then rewrites the marked block of the audit document,
 * if that document exists.
 */
#include "orvane_api/contract_capture.h"

#include "base/json_string_quote.h"
#include "base/json_text_walk.h"
#include "base/json_tree_parser.h"
#include "core/launcher_root.h"
#include "core/settings_access.h"
#include "deployment.h"
#include "orvane_api/redaction.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace orvane {
namespace {

constexpr const char* kCaptureGameId = deployment::kConnectedGameId;

// The result for a key that is not in the capture table: ok is false, and the error's status is
// null. It has no shape, so it is written out whole.
Json unsupported_key_result(const std::string& key) {
    Json result = Json::object();
    result["ok"] = false;
    result["endpoint"] = key;
    result["error"] = Json{{"kind", "unknown"}, {"message", "Unsupported endpoint key"}, {"status", nullptr}};
    return result;
}

// The reply's status as the envelope's meta records it; 200 when it records none.
std::uint64_t meta_status(std::optional<std::string_view> meta_text) {
    if (!meta_text)
        return 200;
    // The status falls back to 200 when the meta is not an object, has no status, or holds a
    // status that is not an integer or is negative. For example, {"status":404} gives 404 and
    // {"status":-1} gives 200.
    auto meta = parse_json_text(*meta_text);
    if (!meta || !meta->is_object())
        return 200;
    auto status = meta->find("status");
    if (status == meta->end())
        return 200;
    if (status->is_number_unsigned())
        return status->get<std::uint64_t>();
    if (status->is_number_integer() && status->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(status->get<std::int64_t>());
    return 200;
}

// The members of the envelope a capture reads, as they lie in its written form.
struct EnvelopeParts {
    std::optional<std::string_view> ok, data, meta, error;
};

// Each part is a view into the envelope text, so that text must stay alive while the parts are
// read. Text that does not open with '{' leaves every part empty.
EnvelopeParts envelope_parts(std::string_view envelope) {
    EnvelopeParts parts;
    if (envelope.empty() || envelope[0] != '{')
        return parts;
    for_each_written_member(envelope, [&](const WrittenMember& member) {
        // Keys are compared as written, quotes included, so only the plain spelling of each key is
        // recognised.
        if (member.key == R"("ok")")
            parts.ok = member.value;
        else if (member.key == R"("data")")
            parts.data = member.value;
        else if (member.key == R"("meta")")
            parts.meta = member.value;
        else if (member.key == R"("error")")
            parts.error = member.value;
    });
    return parts;
}

std::string slashes_forward(std::string text) {
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

std::string text_cell(const Json& result, const char* key) {
    if (!result.is_object())
        return "-";
    auto it = result.find(key);
    if (it == result.end() || !it->is_string())
        return "-";
    return it->get<std::string>();
}

}  // namespace

const std::vector<ContractEndpoint>& contract_capture_endpoints() {
    // Captures run in this row order. Only the launch-token row sends a body, and each file name
    // is joined to the contract samples directory.
    static const std::vector<ContractEndpoint> rows = {
        {"me", ApiEndpointId::Me, false, "me.sample.redacted.json"},
        {"bootstrap", ApiEndpointId::Bootstrap, false, "bootstrap.sample.redacted.json"},
        {"gameLinkStatus", ApiEndpointId::GameLinkStatus, false, "game-link-status.sample.redacted.json"},
        {"achievements", ApiEndpointId::Achievements, false, "achievements.sample.redacted.json"},
        {"rewards", ApiEndpointId::Rewards, false, "rewards.sample.redacted.json"},
        {"customization", ApiEndpointId::Customization, false, "customization.sample.redacted.json"},
        {"stats", ApiEndpointId::Stats, false, "stats.sample.redacted.json"},
        {"launchToken", ApiEndpointId::CreateLaunchToken, true, "launch-token.sample.redacted.json"},
    };
    return rows;
}

std::string rfc3339_with_trimmed_fraction(const std::string& text) {
    // text: YYYY-MM-DDTHH:MM:SS[.digits](+|-)HH:MM
    std::size_t dot = text.find('.', 19);
    // Only a fraction whose dot stands right after the seconds, at index 19, is trimmed. Any other
    // text comes back unchanged, as does a fraction that runs to the end of the text with no
    // offset after it.
    if (dot == std::string::npos || dot != 19)
        return text;
    std::size_t end = text.find_first_not_of("0123456789", dot + 1);
    if (end == std::string::npos)
        return text;
    std::string digits = text.substr(dot + 1, end - dot - 1);
    // The digits are padded or cut to nine, then kept as 3, 6 or 9 of them: ".12" becomes
    // "120000000" and is written ".120", ".1234" is written ".123400", and ".000" is dropped along
    // with its dot.
    digits.resize(9, '0');
    std::string kept;
    if (digits.find_first_not_of('0') == std::string::npos)
        kept = "";
    else if (digits.compare(3, 6, "000000") == 0)
        kept = "." + digits.substr(0, 3);
    else if (digits.compare(6, 3, "000") == 0)
        kept = "." + digits.substr(0, 6);
    else
        kept = "." + digits;
    return text.substr(0, dot) + kept + text.substr(end);
}

Expected<ContractSample> capture_contract_sample(AppState& state, const std::string& endpoint_key,
                                                 const ApiRequestOptions& options) {
    // An unknown key answers an ok-false result, not an Expected error.
    const ContractEndpoint* row = nullptr;
    for (const auto& candidate : contract_capture_endpoints())
        if (endpoint_key == candidate.key)
            row = &candidate;
    if (!row)
        return ContractSample{unsupported_key_result(endpoint_key), std::nullopt};

    std::optional<Json> body;
    if (row->has_body)
        body = Json{{"gameId", kCaptureGameId}};
    // The reply stays written text throughout: a large one never becomes a tree here.
    const ApiEndpoint& endpoint = api_endpoint(row->endpoint);
    // Executor errors leave through ORVANE_TRY_LET. A failed reply still arrives here as an
    // envelope and is handled below.
    ORVANE_TRY_LET(envelope, execute_api_request_written(state, endpoint.method, endpoint.path, body,
                                                         std::string(kCaptureGameId), options));
    EnvelopeParts parts = envelope_parts(envelope.text);

    // Only the literal text true counts as success. Anything else gives an ok-false result that
    // carries the envelope's own error when that error parses, and a generic error otherwise.
    if (!parts.ok || *parts.ok != "true") {
        Json result = Json::object();
        result["ok"] = false;
        result["endpoint"] = endpoint_key;
        std::optional<Json> error;
        if (parts.error)
            if (auto parsed = parse_json_text(*parts.error))
                error = std::move(*parsed);
        result["error"] = error ? std::move(*error) : Json{{"kind", "unknown"}, {"message", "capture failed"}};
        return ContractSample{std::move(result), std::nullopt};
    }

    // Only the data member is redacted and saved; an envelope without data saves an empty object.
    std::string redacted = parts.data ? redact_written_json(*parts.data) : "{}";
    const std::uint64_t status = meta_status(parts.meta);
    // The parts are views into this text, so it is cleared only after data and meta have been read
    // from it.
    envelope.text = std::string();  // the reply is no longer needed whole

    Path dir = contract_samples_dir_path();
    ORVANE_TRY(platform::create_dir_all(dir));
    Path file = dir / row->sample_file;
    // A failure to create the directory or to write the file becomes the error of this capture.
    if (auto written = platform::write_file_atomic(file, indented_written_json(redacted)); !written)
        return Error{written.error()};
    // The shape is taken from the redacted text, so hidden members appear there as strings. The
    // redacted copy is freed once the shape is made.
    std::string shape = written_json_shape(redacted);
    redacted = std::string();

    Json result = object_with_room(8);
    result["ok"] = true;
    result["endpoint"] = endpoint_key;
    result["status"] = status;
    result["capturedAt"] = rfc3339_with_trimmed_fraction(platform::local_time_rfc3339());
    // The null only holds the key's place. append_written_sample writes the shape text there,
    // whereas write_json of this result alone would show null.
    result["shapeSummary"] = nullptr;  // written in from `shape`
    result["redactedSamplePath"] = platform::path_text_lossy(file);
    result["warnings"] = Json::array();
    return ContractSample{std::move(result), std::move(shape)};
}

void append_written_sample(std::string& out, const ContractSample& sample) {
    // A result without a shape (an unknown key or a failed reply) is written whole. Otherwise its
    // members are written one by one so the shape text goes in unparsed.
    if (!sample.shape) {
        out += write_json(sample.result).text;
        return;
    }
    out += '{';
    for (auto it = sample.result.begin(); it != sample.result.end(); ++it) {
        if (it != sample.result.begin())
            out += ',';
        append_json_string(out, it.key());
        out += ':';
        if (it.key() == "shapeSummary")
            out += *sample.shape;
        else
            out += write_json(it.value()).text;
    }
    out += '}';
}

std::string build_capture_block(const std::vector<Json>& results, const std::string& root_text) {
    // The root gets a trailing '/', so a sample path under it loses that prefix: root C:\L and
    // sample C:\L\s\me.json give s/me.json. A path outside the root stays whole, with forward
    // slashes.
    std::string root_prefix = slashes_forward(root_text) + "/";
    std::string block = std::string(kCaptureStartMarker) + "\n";
    block += "| endpoint | sample file | last captured | contract confidence | mismatches |\n";
    block += "|---|---|---|---|---|\n";
    for (const auto& result : results) {
        // Success means a boolean ok equal to true. Such rows read partial with no mismatches;
        // other rows read unknown with the error's kind, or "error" when no kind is given.
        bool ok = result.is_object() && result.contains("ok") && result["ok"].is_boolean() && result["ok"].get<bool>();
        std::string sample = text_cell(result, "redactedSamplePath");
        if (sample != "-") {
            sample = slashes_forward(sample);
            if (sample.rfind(root_prefix, 0) == 0)
                sample = sample.substr(root_prefix.size());
        }
        std::string mismatches;
        if (!ok) {
            mismatches = "error";
            if (result.is_object()) {
                auto error = result.find("error");
                if (error != result.end() && error->is_object()) {
                    auto kind = error->find("kind");
                    if (kind != error->end() && kind->is_string())
                        mismatches = kind->get<std::string>();
                }
            }
        }
        block += "| " + text_cell(result, "endpoint") + " | " + sample + " | " + text_cell(result, "capturedAt") +
                 " | " + (ok ? "partial" : "unknown") + " | " + mismatches + " |\n";
    }
    block += kCaptureEndMarker;
    return block;
}

void update_contract_audit(const std::vector<ContractSample>& samples) {
    Path root = resolve_launcher_root();
    Path document = root / kContractAuditFileName;
    auto text = platform::read_text_file(document);
    // A missing or unreadable document ends the update quietly, so the block is only written into
    // a document that already exists.
    if (!text)
        return;  // never created here

    std::vector<Json> results;
    for (const auto& sample : samples) results.push_back(sample.result);
    std::string block = build_capture_block(results, platform::path_text_lossy(root));
    std::string updated;
    std::size_t start = text->find(kCaptureStartMarker);
    std::size_t end = start == std::string::npos ? std::string::npos : text->find(kCaptureEndMarker);
    // An END marker standing before the first START marker does not close it: look for one after it.
    if (end != std::string::npos && end < start)
        end = text->find(kCaptureEndMarker, start);
    // With both markers present, the old block from START through END is replaced in place.
    // Otherwise a heading and the block are appended to the end.
    if (start != std::string::npos && end != std::string::npos) {
        std::size_t stop = end + std::string(kCaptureEndMarker).size();
        updated = text->substr(0, start) + block + text->substr(stop);
    } else {
        updated = *text + "\n\n## Captured samples\n\n" + block;
    }
    (void)platform::write_file_atomic(document, updated);
}

Expected<WrittenJson> orvane_capture_contract(AppState& state, const std::string& endpoint_key) {
    // Uses the default request limits, unlike the run over all endpoints.
    ORVANE_TRY_LET(sample, capture_contract_sample(state, endpoint_key));
    WrittenJson answer;
    append_written_sample(answer.text, sample);
    return answer;
}

Expected<WrittenJson> orvane_capture_all_contracts(AppState& state, const ApiRequestOptions& options) {
    std::vector<ContractSample> samples;
    // Endpoints are captured one after another in table order. An error passed on by
    // ORVANE_TRY_LET ends the run before the audit document is touched.
    for (const auto& row : contract_capture_endpoints()) {
        ORVANE_TRY_LET(sample, capture_contract_sample(state, row.key, options));
        samples.push_back(std::move(sample));
    }
    update_contract_audit(samples);
    WrittenJson answer{R"({"ok":true,"data":[)"};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i > 0)
            answer.text += ',';
        append_written_sample(answer.text, samples[i]);
    }
    answer.text += "]}";
    return answer;
}

}  // namespace orvane
