#pragma once
// The command table as data, for tools that check a caller against it (the page's tests).
#include "platform/json.h"

namespace orvane {

// [{"name": ..., "args": [{"key": ..., "kind": "text" | "boolean" | "unsignedInteger" |
// "optionalText" | "json"}]}] in table order, arguments in decode order.
Json describe_command_table();

}  // namespace orvane
