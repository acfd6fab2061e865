#pragma once
// Captures redacted samples of the service's replies and records a run in the audit document.
#include <optional>
#include <string>
#include <vector>

#include "orvane_api/api_client.h"
#include "orvane_api/endpoints.h"

namespace orvane {

inline constexpr const char* kContractAuditFileName = "API_CONTRACT_AUDIT.md";
inline constexpr const char* kCaptureStartMarker = "<!-- CONTRACT_CAPTURE_START -->";
inline constexpr const char* kCaptureEndMarker = "<!-- CONTRACT_CAPTURE_END -->";

struct ContractEndpoint {
    const char* key;
    ApiEndpointId endpoint;
    bool has_body;  // the one body is {"gameId": "aion35"}
    const char* sample_file;
};

const std::vector<ContractEndpoint>& contract_capture_endpoints();

// RFC 3339 local time: seconds, then the fraction only when not zero (3, 6 or 9 digits, the fewest
// that hold it exactly), then the offset as +HH:MM or -HH:MM.
std::string rfc3339_with_trimmed_fraction(const std::string& text);

// One endpoint's capture: its result, and for a captured sample the shape summary in written form
// (the result's "shapeSummary" holds its place), so a large reply's summary never becomes a tree.
struct ContractSample {
    Json result;
    std::optional<std::string> shape;
};

Expected<ContractSample> capture_contract_sample(AppState& state, const std::string& endpoint_key,
                                                 const ApiRequestOptions& options = {});
// The sample's result in written form, its shape summary in its place.
void append_written_sample(std::string& out, const ContractSample& sample);
// Rewrites the capture block of the audit document when the document exists; never fails.
void update_contract_audit(const std::vector<ContractSample>& samples);
// The capture block for these results, launcher root path text given.
std::string build_capture_block(const std::vector<Json>& results, const std::string& root_text);

Expected<WrittenJson> orvane_capture_contract(AppState& state, const std::string& endpoint_key);
Expected<WrittenJson> orvane_capture_all_contracts(AppState& state, const ApiRequestOptions& options = {});

}  // namespace orvane
