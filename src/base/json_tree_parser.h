#pragma once
// The tree parser: a whole text read into a Json value by the reader, with its error texts.
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace orvane {

// A whole text as one JSON value; trailing characters and nesting beyond 127 levels are refused.
Expected<Json> parse_json_text(std::string_view text);

}  // namespace orvane
