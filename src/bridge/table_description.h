#pragma once
// The command table as data, for tools that check a caller against it (the page's tests).
#include "base/json.h"

namespace orvane {

// [{"name": ..., "args": [{"key": ..., "kind": "text" | "boolean" | "unsignedInteger" |
// "optionalText" | "json"}], "devOnlyRefusal": null | TEXT}] in table order, arguments in decode
// order; the refusal is the text a dev-only command gives outside mode dev.
Json describe_command_table();

}  // namespace orvane
