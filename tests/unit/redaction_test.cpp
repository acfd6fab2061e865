/*
 * Checks the redaction helpers against expected JSON text: which key names count as sensitive, how
 * values are masked or cut off by depth and width, and what shape summary each tree gives. Each
 * case runs through both the tree functions and the written-text functions, and the test expects
 * both to give the same answer. The later tests bound huge inputs and check that the dispatched
 * command is gated by mode and by the launcher config lock.
 */
#include <gtest/gtest.h>

#include "base/json_text_walk.h"
#include "base/json_tree_parser.h"
#include "orvane_api/redaction.h"
#include "support/api_state.h"
#include "support/reference_forms.h"

namespace orvane {
namespace {

using testing::summarize_json_shape;

TEST(Redaction, SensitiveNames) {
    // The cases expect a rule word to match in any ASCII case and anywhere inside a longer name,
    // as in "myPASSWORDx" or "authorId".
    for (const char* name : {"password", "accessToken", "SESSION_ID", "Set-Cookie", "Authorization", "clientSecret",
                             "author", "OAuth", "authorId", "myPASSWORDx", "Ä-password"})
        EXPECT_TRUE(is_sensitive_key(name)) << name;
    // A space splitting the word, or one look-alike non-ASCII letter, is enough to stop a match.
    for (const char* name : {"email", "username", "id", "", "pass word", "PАSSWORD"})  // the last has a Cyrillic А
        EXPECT_FALSE(is_sensitive_key(name)) << name;
}

TEST(Redaction, ValuesAndShapes) {
    struct Case {
        const char* input;
        const char* redacted;
        const char* shape;
    } cases[] = {
        {R"({"password":{"a":1}})", R"({"password":"<redacted>"})",
         R"({"type":"object","keys":{"password":"string:redacted"}})"},
        {R"({"token":null,"n":[1,2,3,4,5]})", R"({"token":"<redacted>","n":[1,2,3]})",
         R"({"type":"object","keys":{"n":{"type":"array","sample":"number"},"token":"string:redacted"}})"},
        {R"([])", R"([])", R"({"type":"array","sample":"empty"})"},
        {R"({})", R"({})", R"({"type":"object","keys":{}})"},
        {R"({"b":1,"A":true,"a":null})", R"({"b":1,"A":true,"a":null})",
         R"({"type":"object","keys":{"A":"boolean","a":"null","b":"number"}})"},
        {R"("text@example.org")", R"("text@example.org")", R"("string")"},
        {"12.5", "12.5", R"("number")"},
        {"false", "false", R"("boolean")"},
        {"null", "null", R"("null")"},
        {R"({"email":"john@example.org"})", R"({"email":"j***@example.org"})",
         R"({"type":"object","keys":{"email":"string"}})"},
        {R"({"Email":"@example.org","EMAIL":"no-at","eMail":"a@b@c"})",
         R"({"Email":"****@example.org","EMAIL":"***","eMail":"***"})", nullptr},
        {R"({"email":"żółw@x"})", R"({"email":"ż***@x"})", nullptr},
        {R"({"email":42,"userEmail":"a@b","emails":["a@b"]})",
         R"({"email":"<redacted>","userEmail":"a@b","emails":["a@b"]})", nullptr},
        {R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":1}}}}}}})", R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":"<truncated>"}}}}}}})",
         R"({"type":"object","keys":{"a":{"type":"object","keys":{"b":{"type":"object","keys":{"c":{"type":"object","keys":{"d":{"type":"object","keys":{"e":{"type":"object","keys":{"f":{"type":"truncated"}}}}}}}}}}}}})"},
        // At depth 6 the member rules still apply; everything else there is cut off.
        {R"([[[[[[{"token":1,"email":"a@b","x":null,"y":[]}]]]]]])",
         R"([[[[[[{"token":"<redacted>","email":"a***@b","x":"<truncated>","y":"<truncated>"}]]]]]])", nullptr},
        {R"([[[[[[[null]]]]]]])", R"([[[[[[["<truncated>"]]]]]]])", nullptr},
    };
    for (const auto& c : cases) {
        Json input = Json::parse(c.input);
        Json before = input;
        EXPECT_EQ(redact_json_value(input, 0).dump(), c.redacted) << c.input;
        // The text path must parse, redact and write the same bytes that the tree path dumps.
        EXPECT_EQ(redact_written_json(input.dump()), c.redacted) << c.input;
        if (c.shape) {
            EXPECT_EQ(summarize_json_shape(input, 0).dump(), c.shape) << c.input;
            EXPECT_EQ(written_json_shape(input.dump()), c.shape) << c.input;
        }
        // Neither the redaction nor the shape call may change the tree it is given.
        EXPECT_EQ(input, before);
    }
}

// The written forms must say what the tree functions say, for whatever text the reader takes.
TEST(Redaction, WrittenFormsMatchTheTree) {
    // The escaped keys and names check that both paths compare and sort decoded key text, not the
    // raw escapes.
    const char* inputs[] = {
        // Escapes in keys (they change the order), in a rule's name and in e-mail values.
        R"({"b\"":1,"b":2,"a\u00e9":3,"a\\":4,"\u0000":5,"":6})",
        R"({"e\u006dail":"x@y","pass\u0077ord":1,"EMAIL":"a\"b@c\n"})",
        R"({"email":"\ud83d\ude00@x","name":"\ud83d\ude00 \u2028 \/"})",
        R"({"k":{"z":[{"token":[1]},{"y":2}],"a":[]},"j":[[],{}],"i":-0.0,"h":1e300,"g":-12E-3})",
        R"([{"b":1,"a":{"d":1,"c":[1,2,3,4]}},2,3,4])",
        R"([[[[[[[[{"a":1}]]]]]]]])",
        R"({"a":{"b":{"c":{"d":{"e":{"email":"q@w","password":"x","f":"<truncated>"}}}}}})",
        R"("just text")",
        "  [ 1 , { \"x\" : [ ] } ]  ",
    };
    for (const char* input : inputs) {
        auto parsed = parse_json_text(input);
        ASSERT_TRUE(parsed) << input;
        const std::string written = write_json(*parsed).text;
        Json redacted = redact_json_value(*parsed, 0);
        EXPECT_EQ(redact_written_json(written), redacted.dump()) << input;
        EXPECT_EQ(written_json_shape(redact_written_json(written)), summarize_json_shape(redacted, 0).dump()) << input;
        // The indented writer must match the library's two-space dump exactly.
        EXPECT_EQ(indented_written_json(written), parsed->dump(2)) << input;
    }
}

TEST(Redaction, HostileInputIsBounded) {
    Json deep = 1;
    // Two thousand nested arrays check that the shape walk stops at its depth limit instead of
    // recursing through all of them.
    for (int i = 0; i < 2000; ++i) deep = Json::array({deep});
    EXPECT_EQ(summarize_json_shape(deep, 0).dump().find("truncated") != std::string::npos, true);
    Json wide = Json::array();
    // A hundred thousand items still come out as the first three on both paths.
    for (int i = 0; i < 100000; ++i) wide.push_back(i);
    EXPECT_EQ(redact_json_value(wide, 0).dump(), "[0,1,2]");
    EXPECT_EQ(redact_written_json(wide.dump()), "[0,1,2]");
    EXPECT_NE(written_json_shape(deep.dump()).find("truncated"), std::string::npos);
}

// A player-mode state is refused with a fixed error text, while dev mode redacts the value.
TEST(Redaction, CommandIsForDevModeOnly) {
    auto player = testing::make_api_state("http://127.0.0.1:1", "player");
    auto refused = testing::dispatch(*player, "orvane_redact_json", {{"value", {{"password", "x"}}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "orvane_redact_json доступно только в Dev/Admin Mode");

    auto dev = testing::make_api_state("http://127.0.0.1:1", "dev");
    auto redacted = testing::dispatch(*dev, "orvane_redact_json", {{"value", {{"password", "x"}, {"n", 1}}}});
    ASSERT_TRUE(redacted);
    EXPECT_EQ(redacted->dump(), R"({"password":"<redacted>","n":1})");
    // A null value is not an error and comes back as null.
    auto null_value = testing::dispatch(*dev, "orvane_redact_json", {{"value", nullptr}});
    ASSERT_TRUE(null_value);
    EXPECT_TRUE(null_value->is_null());

    // Once the launcher config lock is broken, even this command fails with the poisoned-lock
    // text, although it does not touch the config.
    testing::break_lock(dev->launcher_config);
    auto poisoned = testing::dispatch(*dev, "orvane_redact_json", {{"value", 1}});
    ASSERT_FALSE(poisoned);
    EXPECT_EQ(poisoned.error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace orvane
