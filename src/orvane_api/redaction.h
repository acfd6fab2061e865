#pragma once
// Redaction of secrets in JSON values and a description of their shape, for developer tools.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace orvane {

// The deepest level that the shape summary describes; a value below it reads as truncated.
inline constexpr std::size_t kShapeMaxDepth = 5;

bool is_sensitive_key(const std::string& name);

// Redaction in two forms, both the product's: the tree form for orvane_redact_json, whose value
// arrives from the page as a tree, and the written form for the contract capture, whose reply
// stays text. The written form answers write_json of the tree form at depth 0, without a tree of
// the value. Redaction.ValuesAndShapes and Redaction.WrittenFormsMatchTheTree
// (tests/unit/redaction_test.cpp) and the fuzz target orvane-fuzz-web-reply hold the two equal: a
// change to a redaction rule goes into both.
//
// A copy with sensitive members hidden, e-mail values masked, arrays cut to three elements and
// everything below depth 6 cut off.
Json redact_json_value(const Json& value, std::size_t depth);
std::string redact_written_json(std::string_view text);

// Types, member names (sorted bytewise) and the first element of each array, down to depth
// kShapeMaxDepth, for a value in its written form, answered written. Its tree form, the tests'
// reference, is testing::summarize_json_shape (tests/support/reference_forms.h); the same tests
// hold the two equal.
std::string written_json_shape(std::string_view text);

Expected<Json> orvane_redact_json(const Json& value);

}  // namespace orvane
