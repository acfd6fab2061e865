#pragma once
// The tree forms of the envelope and shape rules, kept as the tests' reference: the product sends
// and summarises in written form, and the tests and the fuzz target hold that form equal to these.
// No gtest here, so the fuzz targets link it as well.
#include <cstddef>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "core/app_state.h"
#include "orvane_api/api_client.h"

namespace orvane::testing {

// The executor with the envelope as a tree: the same request as execute_api_request_written, its
// reply read by envelope_from_reply.
Expected<Json> execute_api_request(AppState& state, const std::string& method, const std::string& path,
                                   const std::optional<Json>& body, const std::optional<std::string>& game,
                                   const ApiRequestOptions& options = {});

// The shape summary of a tree: what written_json_shape answers, as a tree.
Json summarize_json_shape(const Json& value, std::size_t depth);

}  // namespace orvane::testing
