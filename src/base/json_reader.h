#pragma once
// A streaming JSON reader over UTF-8 text with serde_json's error texts and positions
// (" at line L column C": 1-based line, column = bytes consumed on that line). Typed records are
// read the way serde's derived readers do, so stored files keep their established error messages.
// Its members live by job: the text, tokens and errors in json_reader.cpp, the typed reads in
// json_record_reader.cpp, read_value in json_tree_parser.cpp, skip_value in json_value_skipper.cpp
// and the compact form in json_compact_writer.cpp.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace orvane {

class JsonReader;
struct CompactState;
struct CompactJson;

struct StructField {
    const char* name;
    std::function<Status(JsonReader&)> read;
    bool required = true;
};

// Text a reader reads in place; it must outlive the reader.
struct BorrowedText {
    std::string_view text;
};

class JsonReader {
public:
    // report_positions=false reads an already-parsed value: errors carry no position.
    // The reader keeps its own copy of the text, so `JsonReader r(value.dump(), false);` is safe.
    explicit JsonReader(std::string_view text, bool report_positions = true);
    explicit JsonReader(BorrowedText text, bool report_positions = true);
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    Expected<std::string> read_string();
    Expected<bool> read_bool();
    Expected<std::uint64_t> read_unsigned(const char* type_name, std::uint64_t max);
    Expected<std::optional<std::string>> read_optional_string();
    // null gives false; any other value is read by `inner` and gives true.
    Expected<bool> read_null_or(const std::function<Status(JsonReader&)>& inner);
    Status read_seq(const std::function<Status(JsonReader&)>& element);
    Status read_map(const std::function<Status(JsonReader&, const std::string& key)>& value);
    Status read_struct(const char* struct_name, const std::vector<StructField>& fields, bool accept_seq = true);
    Expected<Json> read_value();
    Status skip_value();
    Status finish();

private:
    enum class Unexpected { Null, Bool, Number, String, Seq, Map };

    struct Number {
        enum Kind { Unsigned, Signed, Float } kind = Unsigned;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double f = 0;
    };

    std::optional<unsigned char> peek() const;
    void eat() { ++index_; }
    std::optional<unsigned char> next();
    std::optional<unsigned char> skip_whitespace();

    std::string position_suffix(std::size_t index) const;
    Error error_at(std::size_t index, const std::string& message) const;
    Error error(const std::string& message) const { return error_at(index_, message); }
    Error peek_error(const std::string& message) const;

    Expected<std::string> parse_string_body();  // after the opening quote
    // Skipping a value the record does not keep: well-formed JSON is all that is checked, so a
    // dropped value neither decodes its escapes nor converts its numbers nor counts its depth.
    Status skip_string_body();  // after the opening quote
    Status skip_number();
    Status parse_ident(const char* rest);
    Expected<Number> parse_number();
    Expected<Json> parse_value(int depth);
    // null, true, false or a number beginning with `c`; nullopt when `c` begins none of them.
    std::optional<Expected<Json>> parse_scalar(unsigned char c);
    // The value written compact into the state's text; `level` 0 is the top-level value.
    Status write_value(CompactState& state, int level);
    friend Expected<std::optional<CompactJson>> write_compact_json(std::string_view,
                                                                   const std::vector<std::string_view>&);
    // Consumes a value of the wrong kind as serde_json does and names it for the error.
    Error invalid_type(const std::string& expected);
    std::string describe_number(const Number& n) const;

    Status enter();
    void leave() { ++remaining_depth_; }
    Status end_map();
    Status end_seq();
    Status object_colon();
    // Next key of an object, or nullopt at its end.
    Expected<std::optional<std::string>> next_key(bool& first);
    // True when another element follows in an array.
    Expected<bool> next_element(bool& first);

    std::string owned_;
    std::string_view text_;
    std::size_t index_ = 0;
    bool report_positions_;
    int remaining_depth_ = 128;
};

// Taken for every character, so inline in each of the reader's sources.
inline std::optional<unsigned char> JsonReader::peek() const {
    if (index_ >= text_.size())
        return std::nullopt;
    return static_cast<unsigned char>(text_[index_]);
}

inline std::optional<unsigned char> JsonReader::next() {
    auto c = peek();
    if (c)
        ++index_;
    return c;
}

inline std::optional<unsigned char> JsonReader::skip_whitespace() {
    while (auto c = peek()) {
        if (*c == ' ' || *c == '\n' || *c == '\t' || *c == '\r') {
            ++index_;
        } else {
            return c;
        }
    }
    return std::nullopt;
}

}  // namespace orvane
