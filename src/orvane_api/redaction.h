#pragma once
// Redaction of secrets in JSON values and a description of their shape, for developer tools.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace orvane {

bool is_sensitive_key(const std::string& name);
// A copy with sensitive members hidden, e-mail values masked, arrays cut to three elements and
// everything below depth 6 cut off.
Json redact_json_value(const Json& value, std::size_t depth);
// Types, member names (sorted bytewise) and the first element of each array, down to depth 5.
Json summarize_json_shape(const Json& value, std::size_t depth);

// The same two for a value in its written form, answered written: write_json of the tree
// functions' result at depth 0, without a tree of the value.
std::string redact_written_json(std::string_view text);
std::string written_json_shape(std::string_view text);

Expected<Json> orvane_redact_json(const Json& value);

}  // namespace orvane
