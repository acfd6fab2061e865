/*
 * Describes the command table as JSON, one row per CommandRow in table order. Each row carries its
 * argument keys with kind names, the expanded refusal text or null, and whether the row waits on
 * the outside world.
 */
#include "bridge/table_description.h"

#include "bridge/dispatcher.h"

namespace orvane {
namespace {

const char* kind_name(ArgKind kind) {
    switch (kind) {
        case ArgKind::Text: return "text";
        case ArgKind::Boolean: return "boolean";
        case ArgKind::UnsignedInteger: return "unsignedInteger";
        case ArgKind::OptionalText: return "optionalText";
        case ArgKind::JsonValue: return "json";
    }
    // This is reached only for a value outside the listed enumerators, since the switch has no
    // default.
    return "unknown";
}

}  // namespace

Json describe_command_table() {
    Json rows = Json::array();
    for (const CommandRow& row : command_table()) {
        Json args = Json::array();
        for (const ArgSpec& spec : row.args) args.push_back({{"key", spec.key}, {"kind", kind_name(spec.kind)}});
        auto text = refusal_of(row);
        Json refusal = text ? Json(std::move(*text)) : Json(nullptr);
        rows.push_back({{"name", row.name},
                        {"args", std::move(args)},
                        {"devOnlyRefusal", std::move(refusal)},
                        {"waitsOnOutside", row.pace == Pace::waits_on_outside}});
    }
    return rows;
}

}  // namespace orvane
