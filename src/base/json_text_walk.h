#pragma once
// Walking a value in its written form (compact, as `write_json` writes it). The text is trusted
// to be such a form, so nothing in it is checked: a large value is read where it lies.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Where a written text goes when it is only measured: the same writer then fills a string given
// exactly that room, so a large text is never copied while it grows.
struct WrittenSize {
    std::size_t bytes = 0;
    WrittenSize& operator+=(std::string_view text) {
        bytes += text.size();
        return *this;
    }
    WrittenSize& operator+=(char) {
        ++bytes;
        return *this;
    }
};

// Writes `write(out)` into a string of exactly the room it takes.
template <class Write>
std::string written_with_room(Write&& write) {
    WrittenSize size;
    write(size);
    std::string out;
    out.reserve(size.bytes);
    write(out);
    return out;
}

// One past the value that begins at `at`.
std::size_t written_value_end(std::string_view text, std::size_t at);

// A member of a written object: its key with the quotes, and its value.
struct WrittenMember {
    std::string_view key;
    std::string_view value;
};

// Each member of a written object, in order; `visit(const WrittenMember&)`.
template <class Visit>
void for_each_written_member(std::string_view object, Visit&& visit) {
    std::size_t at = 1;
    while (object[at] != '}') {
        std::size_t colon = written_value_end(object, at);
        std::size_t end = written_value_end(object, colon + 1);
        visit(WrittenMember{object.substr(at, colon - at), object.substr(colon + 1, end - colon - 1)});
        at = object[end] == ',' ? end + 1 : end;
    }
}

// Each element of a written array, in order; `visit(std::string_view)`.
template <class Visit>
void for_each_written_element(std::string_view array, Visit&& visit) {
    std::size_t at = 1;
    while (array[at] != ']') {
        std::size_t end = written_value_end(array, at);
        visit(array.substr(at, end - at));
        at = array[end] == ',' ? end + 1 : end;
    }
}

// The text a written string (quotes included) stands for.
std::string written_string_text(std::string_view quoted);

// The written value laid out as `Json::dump(2)` lays it out.
std::string indented_written_json(std::string_view text);

}  // namespace orvane
