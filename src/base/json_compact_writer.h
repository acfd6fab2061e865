#pragma once
// The compact writer: a text's value in its written form, straight from the text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane {

// Where a member of the top-level object lies in a compact text.
struct MemberSpan {
    std::size_t key = 0;    // its key's opening quote
    std::size_t value = 0;  // the first character of its value
    std::size_t end = 0;    // one past its value
};

// A value in its written form, and where some members of the top-level object lie in it.
struct CompactJson {
    std::string text;  // with room for a short envelope around it
    bool is_object = false;
    std::vector<std::optional<MemberSpan>> named;  // one per top-level key asked for
    std::optional<MemberSpan> last;                // the top-level object's last member
};

// The text's value written compact, byte for byte as `Json::dump()` writes what parse_json_text
// reads from it, without building the value: a large reply costs its text, not a tree. An
// object that repeats a key gives nullopt (its first place takes the last value, which only the
// tree knows; callers read it as a tree then). Texts parse_json_text refuses are refused.
Expected<std::optional<CompactJson>> write_compact_json(std::string_view text,
                                                        const std::vector<std::string_view>& top_keys);

}  // namespace orvane
