// The tree parser: a whole value read into a Json tree.
#include "base/json_tree_parser.h"

#include <deque>
#include <vector>

#include "base/json_reader.h"
#include "base/json_reader_detail.h"

namespace orvane {
namespace {

// Members of an object being read, appended in O(1) each. A repeated key keeps the place it first
// took and takes the later value. Small objects are searched directly; larger ones keep an open
// hash table of member positions (4 bytes a slot), so a reply with many members is not read in
// quadratic time. The members wait in a deque, which never moves them, and go into the object once
// at its final size, each freed as it moves: the object's own vector copies every value whenever
// it grows, as its keys are const.
class ObjectMembers {
public:
    void put(std::string key, Json value) {
        if (auto found = find(key); found != kNone) {
            members_[found].second = std::move(value);
            return;
        }
        members_.emplace_back(std::move(key), std::move(value));
        if (!slots_.empty())
            insert(members_.size() - 1);
        else if (members_.size() > kDirectSearchLimit)
            rebuild(64);
    }

    Json take() {
        std::vector<std::uint32_t>().swap(slots_);
        Json object = Json::object();
        object.get_ref<Json::object_t&>().reserve(members_.size());
        while (!members_.empty()) {
            append_new_member(object, std::move(members_.front().first), std::move(members_.front().second));
            members_.pop_front();
        }
        return object;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kDirectSearchLimit = 16;

    static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    std::size_t find(const std::string& key) const {
        if (slots_.empty()) {
            for (std::size_t i = 0; i < members_.size(); ++i)
                if (members_[i].first == key)
                    return i;
            return kNone;
        }
        std::size_t mask = slots_.size() - 1;
        for (std::size_t s = hash(key) & mask;; s = (s + 1) & mask) {
            if (slots_[s] == 0)
                return kNone;
            if (members_[slots_[s] - 1].first == key)
                return slots_[s] - 1;
        }
    }

    // Slots hold position + 1; 0 is empty. At most half of them are in use.
    void insert(std::size_t position) {
        if ((members_.size()) * 2 > slots_.size()) {
            rebuild(slots_.size() * 2);
            return;
        }
        place(position);
    }

    void place(std::size_t position) {
        std::size_t mask = slots_.size() - 1;
        std::size_t s = hash(members_[position].first) & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(position + 1);
    }

    void rebuild(std::size_t size) {
        while (size < members_.size() * 2) size *= 2;
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < members_.size(); ++i) place(i);
    }

    std::deque<std::pair<std::string, Json>> members_;
    std::vector<std::uint32_t> slots_;
};

}  // namespace

using namespace json_reader_detail;

std::optional<Expected<Json>> JsonReader::parse_scalar(unsigned char c) {
    if (c == 'n') {
        eat();
        if (auto s = parse_ident("ull"); !s)
            return Expected<Json>(Error{s.error()});
        return Expected<Json>(Json(nullptr));
    }
    if (c == 't' || c == 'f') {
        eat();
        if (auto s = parse_ident(c == 't' ? "rue" : "alse"); !s)
            return Expected<Json>(Error{s.error()});
        return Expected<Json>(Json(c == 't'));
    }
    if (c != '-' && !is_ascii_digit(c))
        return std::nullopt;
    auto n = parse_number();
    if (!n)
        return Expected<Json>(Error{n.error()});
    switch (n->kind) {
        case Number::Unsigned: return Expected<Json>(Json(n->u));
        case Number::Signed: return Expected<Json>(Json(n->i));
        case Number::Float: break;
    }
    return Expected<Json>(Json(n->f));
}

Expected<Json> JsonReader::parse_value(int) {
    auto c = skip_whitespace();
    if (!c)
        return peek_error(kEofValue);
    switch (*c) {
        case '"': {
            eat();
            ORVANE_TRY_LET(s, parse_string_body());
            return Json(std::move(s));
        }
        case '[': {
            Json array = Json::array();
            ORVANE_TRY(read_seq([&](JsonReader& r) -> Status {
                ORVANE_TRY_LET(v, r.parse_value(0));
                array.push_back(std::move(v));
                return ok_status();
            }));
            return array;
        }
        case '{': {
            ObjectMembers members;
            ORVANE_TRY(read_map([&](JsonReader& r, const std::string& key) -> Status {
                ORVANE_TRY_LET(v, r.parse_value(0));
                members.put(key, std::move(v));
                return ok_status();
            }));
            return members.take();
        }
        default:
            if (auto scalar = parse_scalar(*c))
                return std::move(*scalar);
            return peek_error(kExpectedValue);
    }
}

Expected<Json> JsonReader::read_value() { return parse_value(0); }

Expected<Json> parse_json_text(std::string_view text) {
    JsonReader reader(BorrowedText{text});
    auto value = reader.read_value();
    if (!value)
        return value;
    ORVANE_TRY(reader.finish());
    return value;
}

}  // namespace orvane
