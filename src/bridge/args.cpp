/*
 * Decodes one named argument from a call's JSON arguments, following an ArgSpec's key and kind.
 * The key is looked up first, and then each kind checks two things in turn: whether the key is
 * present, and whether the JSON type fits. Errors carry only the reason text.
 */
#include "bridge/args.h"

namespace orvane {
namespace {

std::string missing(std::string_view command, const char* key) {
    return "command " + std::string(command) + " missing required key " + key;
}

std::string wrong_type(const Json& value, const char* expected) {
    return "invalid type: " + describe_unexpected(value) + ", expected " + expected;
}

}  // namespace

Expected<ArgValue> decode_arg(const Json& args, std::string_view command, const ArgSpec& spec) {
    // value stays null when args is not an object or lacks the key, so a non-object args reports
    // every required key as missing.
    const Json* value = nullptr;
    if (args.is_object()) {
        auto it = args.find(spec.key);
        if (it != args.end())
            value = &*it;
    }
    switch (spec.kind) {
        case ArgKind::Text:
            if (!value)
                return Error{missing(command, spec.key)};
            if (!value->is_string())
                return Error{wrong_type(*value, "a string")};
            return ArgValue{value->get<std::string>()};
        case ArgKind::Boolean:
            if (!value)
                return Error{missing(command, spec.key)};
            if (!value->is_boolean())
                return Error{wrong_type(*value, "a boolean")};
            return ArgValue{value->get<bool>()};
        case ArgKind::UnsignedInteger:
            if (!value)
                return Error{missing(command, spec.key)};
            // An unsigned number is taken as it is. A signed integer passes only if it is
            // non-negative, so 5 becomes 5 and -3 gives "invalid value … expected u64". Floats,
            // strings and other types fall through to the type error.
            if (value->is_number_unsigned())
                return ArgValue{value->get<std::uint64_t>()};
            if (value->is_number_integer()) {
                if (value->get<std::int64_t>() >= 0)
                    return ArgValue{static_cast<std::uint64_t>(value->get<std::int64_t>())};
                return Error{"invalid value: " + describe_unexpected(*value) + ", expected u64"};
            }
            return Error{wrong_type(*value, "u64")};
        case ArgKind::OptionalText:
            // Absence and an explicit null both decode to an empty optional. This is the only kind
            // that tolerates a missing key.
            if (!value || value->is_null())
                return ArgValue{std::optional<std::string>{}};
            if (!value->is_string())
                return Error{wrong_type(*value, "a string")};
            return ArgValue{std::optional<std::string>{value->get<std::string>()}};
        case ArgKind::JsonValue:
            if (!value)
                return Error{missing(command, spec.key)};
            // Any JSON type is accepted here, null included, but the key itself must be present.
            return ArgValue{*value};
    }
    // Reached only when spec.kind holds a value outside the enumerators.
    return Error{"unknown argument kind"};
}

}  // namespace orvane
