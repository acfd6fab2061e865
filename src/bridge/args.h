#pragma once
// The five argument kinds of the bridge and their decoding from the call's argument object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace orvane {

enum class ArgKind { Text, Boolean, UnsignedInteger, OptionalText, JsonValue };

struct ArgSpec {
    const char* key;
    ArgKind kind;
};

using ArgValue = std::variant<std::string, bool, std::uint64_t, std::optional<std::string>, Json>;

// Decodes one argument; the error is the reason only ("command x missing required key y", ...).
Expected<ArgValue> decode_arg(const Json& args, std::string_view command, const ArgSpec& spec);

class DecodedArgs {
public:
    explicit DecodedArgs(std::vector<ArgValue> values) : values_(std::move(values)) {}
    const std::string& text(std::size_t i) const { return std::get<std::string>(values_.at(i)); }
    bool boolean(std::size_t i) const { return std::get<bool>(values_.at(i)); }
    std::uint64_t unsigned_integer(std::size_t i) const { return std::get<std::uint64_t>(values_.at(i)); }
    const std::optional<std::string>& optional_text(std::size_t i) const {
        return std::get<std::optional<std::string>>(values_.at(i));
    }
    const Json& json(std::size_t i) const { return std::get<Json>(values_.at(i)); }
    template <class T>
    const T& get(std::size_t i) const {
        return std::get<T>(values_.at(i));
    }

private:
    std::vector<ArgValue> values_;
};

}  // namespace orvane
