/*
 * Checks the JSON readers against each other and against fixed texts. parse_json_text builds a
 * tree, and write_compact_json rewrites a text into compact form while noting where chosen
 * top-level members sit. JsonReader reads a typed record field by field through handlers given to
 * read_struct, and then finish. Tree and compact writer must refuse bad text with the same error,
 * line and column. The compact writer must write what the tree would, or give no value when an
 * object repeats a key. The typed reader checks types, ranges, missing and repeated fields, while
 * a value under an unknown key is checked for syntax only.
 */
#include <gtest/gtest.h>

#include "base/json_compact_writer.h"
#include "base/json_reader.h"
#include "base/json_tree_parser.h"

namespace orvane {
namespace {

// An input and the exact error text it must give.
struct TextCase {
    std::string input;
    std::string error;
};

TEST(JsonReader, SyntaxErrorsCarryReaderTextsAndPositions) {
    const std::vector<TextCase> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   \n  ", "EOF while parsing a value at line 2 column 2"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\ud800", "EOF while parsing a string at line 1 column 7"},
        {"\"\\ud800\\", "EOF while parsing a string at line 1 column 8"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {std::string(200, '['), "recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_json_text(c.input);
        ASSERT_FALSE(parsed) << c.input;
        EXPECT_EQ(parsed.error(), c.error) << c.input;
        // The compact writer, asked for no named members, must fail the same way as the tree.
        auto compact = write_compact_json(c.input, {});
        ASSERT_FALSE(compact) << c.input;
        EXPECT_EQ(compact.error(), c.error) << c.input;
    }
}

TEST(JsonReader, ValuesKeepKeyOrderAndNumberKinds) {
    // z comes twice: it keeps its first place and takes its last value, 3. Escapes decode to
    // UTF-8, and the surrogate pair becomes one character.
    auto parsed = parse_json_text(R"({"z":1,"a":-2,"m":1.5,"s":"\u00e9\ud83d\ude00","n":null,"z":3})");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->dump(), "{\"z\":3,\"a\":-2,\"m\":1.5,\"s\":\"é😀\",\"n\":null}");
    // The positive integer is kept unsigned, and -2 reads as an integer.
    EXPECT_TRUE((*parsed)["z"].is_number_unsigned());
    EXPECT_TRUE((*parsed)["a"].is_number_integer());
    // 127 levels of nesting are read, one fewer than the depth refused above.
    auto nested = parse_json_text(std::string(127, '[') + std::string(127, ']'));
    EXPECT_TRUE(nested) << nested.error();
}

// Objects past the size at which members are found through an index read as small ones do:
// the first place of a key, its last value.
TEST(JsonReader, LargeObjectsKeepOrderAndTakeTheLastOfRepeatedKeys) {
    struct Case {
        int members;
        std::vector<int> repeated;  // keys written again, in this order, after all members
    } cases[] = {{16, {0, 15}}, {17, {16, 0}}, {40, {3, 39, 3}}, {5000, {4999, 0, 2500}}};
    for (const auto& c : cases) {
        std::string text = "{", expected = "{";
        std::vector<std::string> values;
        // Members are written from k(members-1) down to k0, so key i sits at place members-1-i.
        for (int i = c.members - 1; i >= 0; --i)
            values.push_back("\"k" + std::to_string(i) + "\":" + std::to_string(i));
        for (std::size_t n = 0; n < c.repeated.size(); ++n) {
            int key = c.repeated[n];
            // A repeat keeps the key's place and replaces its value, and a later repeat of the
            // same key wins. For 40 members with repeats 3, 39, 3, k3 at place 36 ends as again2
            // and k39 at place 0 as again1.
            values[static_cast<std::size_t>(c.members - 1 - key)] =
                "\"k" + std::to_string(key) + "\":\"again" + std::to_string(n) + "\"";
        }
        for (int i = c.members - 1; i >= 0; --i)
            text += (i == c.members - 1 ? "\"k" : ",\"k") + std::to_string(i) + "\":" + std::to_string(i);
        // The text lists every member once, then appends the repeats after them.
        for (std::size_t n = 0; n < c.repeated.size(); ++n)
            text += ",\"k" + std::to_string(c.repeated[n]) + "\":\"again" + std::to_string(n) + "\"";
        text += "}";
        for (std::size_t n = 0; n < values.size(); ++n) expected += (n ? "," : "") + values[n];
        expected += "}";
        auto parsed = parse_json_text(text);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->dump(), expected) << c.members;
        // Repeats add no members.
        EXPECT_EQ(parsed->size(), static_cast<std::size_t>(c.members));
    }
}

std::string dump_of_tree(std::string_view text) {
    auto parsed = parse_json_text(text);
    // Indent -1 gives the tree's compact form. A refused text yields "refused: " with its error,
    // which no compact JSON text can equal.
    return parsed ? parsed->dump(-1, ' ', false, Json::error_handler_t::replace) : "refused: " + parsed.error();
}

// The written form is what the tree would have written, whatever the text's spacing, escapes and
// number forms; an object that repeats a key, at any depth, is left to the tree.
TEST(CompactJson, WritesWhatTheTreeWrites) {
    // 5000 members, k0 to k4999, each holding a one-element array, cover a large object.
    std::string many = "{";
    for (int i = 0; i < 5000; ++i) many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[" + std::to_string(i) + "]";
    many += "}";
    // Spacing of every kind, number forms at and beyond the 64-bit limits, escapes, an escaped
    // key, deep nesting and top-level scalars.
    const std::vector<std::string> texts = {
        " {\n\t\"a\" : [ 1 , 2 ] ,\r\"b\":{ } , \"c\" : [ ] } ",
        R"([0,-0,1.5,2.50,1E2,1e-7,-1e+300,0.1,123456789012345678901234567890])",
        R"([-9223372036854775808,-9223372036854775809,18446744073709551615,18446744073709551616])",
        R"(["\/\b\f\n\r\t\u0000\u001f\u007f\u00e9\ud83d\ude00","é\"\\",""])",
        R"({"\u0041":"key escaped","":null,"t":true,"f":false})",
        std::string(127, '[') + std::string(127, ']'),
        many,
        "\"top-level text\"",
        "42",
    };
    for (const auto& text : texts) {
        auto compact = write_compact_json(text, {});
        ASSERT_TRUE(compact) << compact.error();
        // The outer result holds the syntax check and the inner one the value; both must be set
        // for a text without repeated keys.
        ASSERT_TRUE(*compact) << text.substr(0, 60);
        EXPECT_EQ((*compact)->text, dump_of_tree(text)) << text.substr(0, 60);
    }
    const std::vector<std::string> repeated = {
        R"({"a":1,"a":2})",
        R"([{"b":{"x":1,"y":2,"x":3}}])",
        many.substr(0, many.size() - 1) + R"(,"k4999":0})",
    };
    for (const auto& text : repeated) {
        auto compact = write_compact_json(text, {});
        ASSERT_TRUE(compact) << compact.error();
        // A repeated key is no error: the writer succeeds but gives no value.
        EXPECT_FALSE(*compact) << text.substr(0, 60);
    }
}

TEST(CompactJson, FindsNamedMembersOfTheTopLevelObjectOnly) {
    auto compact =
        write_compact_json(R"( {"x":{"ok":1}, "ok" : true, "data":[1, 2], "last":"z"} )", {"ok", "data", "missing"});
    ASSERT_TRUE(compact && *compact);
    const CompactJson& c = **compact;
    auto value = [&](const std::optional<MemberSpan>& span) {
        return c.text.substr(span->value, span->end - span->value);
    };
    EXPECT_EQ(c.text, R"({"x":{"ok":1},"ok":true,"data":[1,2],"last":"z"})");
    EXPECT_TRUE(c.is_object);
    // named follows the order of the names asked for. The "ok" inside x is not found, because only
    // top-level members are.
    ASSERT_TRUE(c.named[0] && c.named[1]);
    EXPECT_EQ(value(c.named[0]), "true");
    EXPECT_EQ(c.text.substr(c.named[0]->key, 4), R"("ok")");
    EXPECT_EQ(value(c.named[1]), "[1,2]");
    // A name absent from the object leaves its slot empty.
    EXPECT_FALSE(c.named[2]);
    ASSERT_TRUE(c.last);
    // last spans the object's final member from its key to the end of its value.
    EXPECT_EQ(c.text.substr(c.last->key, c.last->end - c.last->key), R"("last":"z")");

    auto array = write_compact_json(R"([{"ok":true}])", {"ok"});
    ASSERT_TRUE(array && *array);
    // A top-level array has no members to find, even though an object inside it has an "ok".
    EXPECT_FALSE((*array)->is_object);
    EXPECT_FALSE((*array)->named[0]);
    EXPECT_FALSE((*array)->last);
}

// A record of one required text, one optional text and one 16-bit number.
struct Sample {
    std::string name;
    std::optional<std::string> note;
    // Held in 64 bits; read_unsigned keeps it within 65535.
    std::uint64_t port = 0;
};

Expected<Sample> read_sample(std::string_view text, bool positions = true) {
    Sample sample;
    // positions decides whether errors end with " at line L column C".
    JsonReader reader(text, positions);
    // Each handler reads its value through the reader it is given and stores it in sample, and
    // returning an Error ends the read with that error. The third entry, false, marks note as not
    // required, so only name and port can be reported missing.
    Status s = reader.read_struct("Sample", {
                                                {"name",
                                                 [&](JsonReader& r) -> Status {
                                                     auto v = r.read_string();
                                                     if (!v)
                                                         return Error{v.error()};
                                                     sample.name = *v;
                                                     return ok_status();
                                                 }},
                                                {"note",
                                                 [&](JsonReader& r) -> Status {
                                                     auto v = r.read_optional_string();
                                                     if (!v)
                                                         return Error{v.error()};
                                                     sample.note = *v;
                                                     return ok_status();
                                                 },
                                                 false},
                                                {"port",
                                                 [&](JsonReader& r) -> Status {
                                                     // "u16" names the expected type in errors and 65535
                                                     // is the bound. 70000 fails as "invalid value:
                                                     // integer `70000`, expected u16", and -1 fails the
                                                     // same way.
                                                     auto v = r.read_unsigned("u16", 65535);
                                                     if (!v)
                                                         return Error{v.error()};
                                                     sample.port = *v;
                                                     return ok_status();
                                                 }},
                                            });
    if (!s)
        return Error{s.error()};
    // finish runs after the record and refuses characters after it, such as the x that follows a
    // closed object.
    if (auto f = reader.finish(); !f)
        return Error{f.error()};
    return sample;
}

TEST(JsonReader, TypedRecordErrors) {
    // Scalar type errors point at the value's last character and containers at their opening one:
    // in {"name": 5, the 5 is column 10, and in {"name": [1], the [ is column 9. Missing fields
    // are reported at the closing brace and a duplicate at the end of its second key. An array
    // record must have exactly 3 elements, the note included.
    const std::vector<TextCase> cases = {
        {R"({"name": 5, "port": 1})", "invalid type: integer `5`, expected a string at line 1 column 10"},
        {R"({"name": null, "port": 1})", "invalid type: null, expected a string at line 1 column 13"},
        {R"({"name": true, "port": 1})", "invalid type: boolean `true`, expected a string at line 1 column 13"},
        {R"({"name": 1.5, "port": 1})", "invalid type: floating point `1.5`, expected a string at line 1 column 12"},
        {R"({"name": [1], "port": 1})", "invalid type: sequence, expected a string at line 1 column 9"},
        {R"({"name": {}, "port": 1})", "invalid type: map, expected a string at line 1 column 9"},
        {R"({"name": "a", "name": "b", "port": 1})", "duplicate field `name` at line 1 column 20"},
        {R"({"port": 1})", "missing field `name` at line 1 column 11"},
        {R"({"name": "a"})", "missing field `port` at line 1 column 13"},
        {R"({"name": "a", "port": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 27"},
        {R"({"name": "a", "port": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 24"},
        {R"({"name": "a", "port": "1"})", "invalid type: string \"1\", expected u16 at line 1 column 25"},
        {R"(5)", "invalid type: integer `5`, expected struct Sample at line 1 column 1"},
        {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
        {R"([])", "invalid length 0, expected struct Sample with 3 elements at line 1 column 2"},
        {R"(["a", null, 1, 2])", "invalid length 4, expected struct Sample with 3 elements at line 1 column 17"},
        {R"({"name": "a", "port": 1, "extra": [1,})", "expected value at line 1 column 38"},
        {R"({"name": "a", "port": 1} x)", "trailing characters at line 1 column 26"},
    };
    for (const auto& c : cases) {
        auto read = read_sample(c.input);
        ASSERT_FALSE(read) << c.input;
        EXPECT_EQ(read.error(), c.error) << c.input;
    }
}

// A value under a key the record does not keep is checked for syntax only.
TEST(JsonReader, DroppedValuesAreOnlyCheckedForSyntax) {
    // 200 levels of nesting, a number out of range and a lone surrogate are all refused as whole
    // texts above, but they pass when they are only skipped.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    for (const std::string& extra : {std::string("1e400"), std::string("-0.5E-3"), std::string("\"\\ud800\""),
                                     std::string("{\"a\": [true, null, {}], \"b\": []}"), deep}) {
        auto read = read_sample(R"({"name": "a", "extra": )" + extra + R"(, "port": 1})");
        EXPECT_TRUE(read) << extra << ": " << read.error();
    }
    // Syntax errors in a skipped value still fail, some with other texts than the tree gives.
    // "[1,]" reads as "expected value" rather than "trailing comma", and "-" and "1." read as
    // "invalid number" rather than an end-of-input error.
    const std::vector<TextCase> cases = {
        {R"({"extra": [1,], "name": "a", "port": 1})", "expected value at line 1 column 14"},
        {R"({"extra": {"a": 1,}, "name": "a", "port": 1})", "key must be a string at line 1 column 19"},
        {R"({"extra": {"a" 1}, "name": "a", "port": 1})", "expected `:` at line 1 column 16"},
        {R"({"extra": {"a": 1 "b": 2}})", "expected `,` or `}` at line 1 column 19"},
        {R"({"extra": [1 2]})", "expected `,` or `]` at line 1 column 14"},
        {R"({"extra": [1, 2)", "EOF while parsing a list at line 1 column 15"},
        {R"({"extra": -, "name": "a", "port": 1})", "invalid number at line 1 column 12"},
        {R"({"extra": 1., "name": "a", "port": 1})", "invalid number at line 1 column 13"},
        {R"({"extra": 1e, "name": "a", "port": 1})", "invalid number at line 1 column 13"},
        {R"({"extra": 01, "name": "a", "port": 1})", "invalid number at line 1 column 12"},
        {"{\"extra\": \"a\tb\", \"name\": \"a\", \"port\": 1}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
        {R"({"extra": "\q", "name": "a", "port": 1})", "invalid escape at line 1 column 13"},
        {R"({"extra": "\u12", "name": "a", "port": 1})", "invalid escape at line 1 column 16"},
        {R"({"extra": tru, "name": "a", "port": 1})", "expected ident at line 1 column 14"},
        {R"({"extra": x})", "expected value at line 1 column 11"},
    };
    for (const auto& c : cases) {
        auto read = read_sample(c.input);
        ASSERT_FALSE(read) << c.input;
        EXPECT_EQ(read.error(), c.error) << c.input;
    }
}

TEST(JsonReader, TypedRecordsReadInAnyOrderAndAsArrays) {
    // Fields come in any order, the unknown extra is skipped, and the absent note stays empty.
    auto object = read_sample(R"({"port": 2106, "extra": {"x": [1, 2]}, "name": "aion"})");
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->name, "aion");
    EXPECT_FALSE(object->note);
    EXPECT_EQ(object->port, 2106u);
    // As an array the fields are read by position (name, note, port), so "n" is the note.
    auto array = read_sample(R"(["aion", "n", 7777])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(array->note, std::optional<std::string>("n"));

    // Without positions the same type error carries no line and column.
    auto unpositioned = read_sample(Json{{"name", 5}, {"port", 1}}.dump(), false);
    ASSERT_FALSE(unpositioned);
    EXPECT_EQ(unpositioned.error(), "invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace orvane
