// The compact writer: a text's value rewritten in Json::dump()'s form without building a tree.
#include "base/json_compact_writer.h"

#include <array>
#include <vector>

#include "base/json_reader.h"
#include "base/json_reader_detail.h"
#include "base/json_string_quote.h"

namespace orvane {
namespace {

// Hashes of the keys an object has shown so far. A repeated hash (a repeated key, or, very rarely,
// two keys with one hash) sends the text down the tree path, which decides exactly.
class KeyHashes {
public:
    // False when the key's hash was seen before.
    bool insert(std::string_view key) {
        std::uint64_t h = std::hash<std::string_view>{}(key);
        if (h == 0)
            h = 1;  // 0 marks an empty slot
        if (slots_.empty()) {
            for (std::size_t i = 0; i < count_; ++i)
                if (few_[i] == h)
                    return false;
            if (count_ < few_.size()) {
                few_[count_++] = h;
                return true;
            }
            grow(64);
            for (std::uint64_t seen : few_) place(seen);
        }
        if (!place(h))
            return false;
        if (++count_ * 2 > slots_.size()) {
            std::vector<std::uint64_t> old = std::move(slots_);
            grow(old.size() * 2);
            for (std::uint64_t seen : old)
                if (seen != 0)
                    place(seen);
        }
        return true;
    }

private:
    void grow(std::size_t size) { slots_.assign(size, 0); }

    bool place(std::uint64_t h) {
        std::size_t mask = slots_.size() - 1;
        for (std::size_t s = h & mask;; s = (s + 1) & mask) {
            if (slots_[s] == h)
                return false;
            if (slots_[s] == 0) {
                slots_[s] = h;
                return true;
            }
        }
    }

    std::array<std::uint64_t, 16> few_{};
    std::size_t count_ = 0;
    std::vector<std::uint64_t> slots_;
};

// Room left after a compact text for the envelope that usually goes around it.
constexpr std::size_t kCompactRoom = 64;

}  // namespace

struct CompactState {
    CompactJson& result;
    const std::vector<std::string_view>& top_keys;
    // Scalars are written by the library's own serializer, so numbers take Json::dump()'s forms.
    nlohmann::detail::serializer<Json> scalars;
    bool repeated_key = false;

    void note_top_member(std::string_view key, const MemberSpan& span) {
        for (std::size_t i = 0; i < top_keys.size(); ++i)
            if (key == top_keys[i])
                result.named[i] = span;
        result.last = span;
    }
};

using namespace json_reader_detail;

// The same grammar, limits and errors as parse_value; strings as append_json_string writes them,
// which for the valid UTF-8 the reader yields is what Json::dump() writes.
Status JsonReader::write_value(CompactState& state, int level) {
    std::string& out = state.result.text;
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    switch (*c) {
        case '"': {
            eat();
            ORVANE_TRY_LET(s, parse_string_body());
            append_json_string(out, s);
            return ok_status();
        }
        case '[': {
            out += '[';
            bool first = true;
            ORVANE_TRY(read_seq([&](JsonReader& r) -> Status {
                if (!first)
                    out += ',';
                first = false;
                return r.write_value(state, level + 1);
            }));
            out += ']';
            return ok_status();
        }
        case '{': {
            out += '{';
            KeyHashes keys;
            bool first = true;
            ORVANE_TRY(read_map([&](JsonReader& r, const std::string& key) -> Status {
                if (!keys.insert(key)) {
                    state.repeated_key = true;
                    return Error{"repeated key"};
                }
                if (!first)
                    out += ',';
                first = false;
                MemberSpan span;
                span.key = out.size();
                append_json_string(out, key);
                out += ':';
                span.value = out.size();
                ORVANE_TRY(r.write_value(state, level + 1));
                span.end = out.size();
                if (level == 0)
                    state.note_top_member(key, span);
                return ok_status();
            }));
            out += '}';
            return ok_status();
        }
        default:
            if (auto scalar = parse_scalar(*c)) {
                ORVANE_TRY(*scalar);
                state.scalars.dump(**scalar, false, false, 0);
                return ok_status();
            }
            return peek_error(kExpectedValue);
    }
}

Expected<std::optional<CompactJson>> write_compact_json(std::string_view text,
                                                        const std::vector<std::string_view>& top_keys) {
    CompactJson result;
    result.text.reserve(text.size() + kCompactRoom);
    result.named.assign(top_keys.size(), std::nullopt);
    CompactState state{result, top_keys,
                       nlohmann::detail::serializer<Json>(nlohmann::detail::output_adapter<char>(result.text), ' ',
                                                          Json::error_handler_t::replace)};
    JsonReader reader(BorrowedText{text});
    result.is_object = reader.skip_whitespace() == '{';
    auto written = reader.write_value(state, 0);
    if (state.repeated_key)
        return std::optional<CompactJson>{};
    ORVANE_TRY(written);
    ORVANE_TRY(reader.finish());
    return std::optional<CompactJson>{std::move(result)};
}

}  // namespace orvane
