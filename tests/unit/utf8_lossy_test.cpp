#include <gtest/gtest.h>

#include "base/unicode_text.h"
#include "platform/fs.h"

namespace orvane::platform {
namespace {

TEST(Utf8Lossy, OneReplacementPerMaximalInvalidSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain / путь", "plain / путь"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r},  // cut off at the end
        {"\xE2\x82"
         "x",
         r + "x"},  // two of three bytes
        {"\xF0\x9F\x98"
         "x",
         r + "x"},                                     // three of four bytes
        {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},  // a cut-off character before a whole one
        {"\x80\x80", r + r},                           // lone continuation bytes, one each
        {"\xC0\xAF", r + r},                           // overlong lead, then a continuation
        {"\xED\xA0\x80", r + r + r},                   // a surrogate: the second byte does not fit
        {"\xF0\x80\x80", r + r + r},                   // overlong four-byte form
        {"\xF4\x90\x80\x80", r + r + r + r},           // past U+10FFFF
        {"\xF5"
         "a",
         r + "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(path_text_lossy(Path(c.bytes)), c.text) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace orvane::platform
