#include <gtest/gtest.h>

#include "base/unicode_text.h"

namespace orvane {
namespace {

TEST(UnicodeWhiteSpace, TrimsBothEndsAndKeepsMalformedBytes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {" \t\n ", ""},
        {"\xE3\x80\x80"
         "abc\xC2\xA0",
         "abc"},  // ideographic space, no-break space
        {"  a b  ", "a b"},
        {"\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a"},                       // zero-width space is not white space
        {" \xFF ", "\xFF"},          // a malformed byte is not white space
        {"a\xE2\x80", "a\xE2\x80"},  // a cut-off character stays
    };
    for (const auto& [input, trimmed] : cases) {
        EXPECT_EQ(trim_unicode_white_space(input), trimmed) << input;
        EXPECT_EQ(is_blank_text(input), trimmed.empty()) << input;
    }
}

}  // namespace
}  // namespace orvane
