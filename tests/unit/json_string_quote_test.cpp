#include <gtest/gtest.h>

#include "base/json.h"
#include "base/json_string_quote.h"

namespace orvane {
namespace {

// The two quoted forms of a text: the stored files' JSON string and the error messages' quote.
TEST(QuotedText, StoredFilesAndErrorMessagesEscapeAsTheyDid) {
    struct Case {
        std::string text;
        std::string stored;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"plain", R"("plain")", R"("plain")"},
        {"\"\\", R"("\"\\")", R"("\"\\")"},
        {"\t\n\r", R"("\t\n\r")", R"("\t\n\r")"},
        {"\b\f", R"("\b\f")", R"("\u{8}\u{c}")"},
        {std::string("\0", 1), R"("\u0000")", R"("\0")"},
        {"\x01\x1f", R"("\u0001\u001f")", R"("\u{1}\u{1f}")"},
        {"\x7f", "\"\x7f\"", R"("\u{7f}")"},
        {"/ \xC3\xA9\xF0\x9F\x98\x80", "\"/ \xC3\xA9\xF0\x9F\x98\x80\"", "\"/ \xC3\xA9\xF0\x9F\x98\x80\""},
        {"\xFF", "\"\xFF\"", "\"\xFF\""},  // a malformed byte goes over as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_string_literal(c.text), c.stored) << c.stored;
        std::string appended = "x";
        append_json_string(appended, c.text);
        EXPECT_EQ(appended, "x" + c.stored) << c.stored;
        EXPECT_EQ(debug_quote(c.text), c.message) << c.message;
    }
}

// The compact writer puts these strings where Json::dump() would have written its own.
TEST(QuotedText, StoredFormIsWhatTheTreeWritesForEveryAsciiCharacter) {
    for (int c = 0; c < 0x80; ++c) {
        const std::string text(1, static_cast<char>(c));
        EXPECT_EQ(json_string_literal(text), Json(text).dump()) << c;
    }
}

}  // namespace
}  // namespace orvane
