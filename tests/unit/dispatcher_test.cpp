/*
 * Tests the command dispatcher in three layers: the real command table has no repeated names,
 * single arguments decode per kind with exact refusal texts, and dispatch_command runs a private
 * table whose bodies record, refuse, throw while holding a lock, or sit behind a dev-only gate.
 * The Dispatch fixture builds one AppState and a do-nothing opener, and binds both into the
 * CommandContext every run uses. The cases fix the order a dispatch follows: the name is looked
 * up, arguments are decoded in table order, the dev gate is checked, then the body runs. A body
 * that throws is turned into a "failed unexpectedly" refusal, and any lock it held is left
 * poisoned.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "bridge/dispatcher.h"
#include "core/settings_access.h"
#include "core/settings_file.h"
#include "support/api_state.h"

namespace orvane {
namespace {

// A repeated name collapses into one entry in the set, so the sizes differ.
TEST(CommandTable, NamesAreUnique) {
    std::set<std::string> names;
    for (const auto& row : command_table()) names.insert(row.name);
    EXPECT_EQ(names.size(), command_table().size());
}

// Exactly one of decoded and reason is empty in each case.
struct DecodeCase {
    ArgKind kind;
    std::string args;     // the argument object as JSON text
    std::string decoded;  // JSON form of the decoded value, or empty when refused
    std::string reason;   // the refusal reason, or empty when decoded
};

// Turns a decoded value back into JSON for comparison. An absent optional text becomes the marker
// "<no text>", so it stays distinct from an empty string.
Json decoded_json(const ArgValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::optional<std::string>>)
                return v ? Json(*v) : Json("<no text>");
            else
                return Json(v);
        },
        value);
}

TEST(ArgumentDecoding, EveryKind) {
    using K = ArgKind;
    // Used both for an absent key and for arguments that are not an object, such as an array or
    // null. Key matching is exact, so "K" and "k " do not count as "k".
    const std::string missing = "command cmd missing required key k";
    // Unsigned cases pin the bounds: 18446744073709551615 (2^64−1) is accepted, while
    // 18446744073709551616 is read as a float and refused. Any float is refused by type even when
    // its value is whole, as with 2e2 and 200.0. For optional text, a non-object argument such as
    // 5 counts as absent, but a present value of the wrong type is refused.
    const std::vector<DecodeCase> cases = {
        {K::Text, R"({"k":"x"})", R"("x")", ""},
        {K::Text, R"({"k":""})", R"("")", ""},
        {K::Text, R"({"k":" Игра "})", R"(" Игра ")", ""},
        {K::Text, R"({})", "", missing},
        {K::Text, R"({"K":"x","k ":"y"})", "", missing},
        {K::Text, R"(["x"])", "", missing},
        {K::Text, R"(null)", "", missing},
        {K::Text, R"({"k":null})", "", "invalid type: null, expected a string"},
        {K::Text, R"({"k":5})", "", "invalid type: integer `5`, expected a string"},
        {K::Text, R"({"k":true})", "", "invalid type: boolean `true`, expected a string"},
        {K::Text, R"({"k":[]})", "", "invalid type: sequence, expected a string"},
        {K::Text, R"({"k":{}})", "", "invalid type: map, expected a string"},
        {K::Boolean, R"({"k":true})", "true", ""},
        {K::Boolean, R"({"k":false})", "false", ""},
        {K::Boolean, R"({})", "", missing},
        {K::Boolean, R"({"k":"true"})", "", "invalid type: string \"true\", expected a boolean"},
        {K::Boolean, R"({"k":null})", "", "invalid type: null, expected a boolean"},
        {K::Boolean, R"({"k":1})", "", "invalid type: integer `1`, expected a boolean"},
        {K::UnsignedInteger, R"({"k":200})", "200", ""},
        {K::UnsignedInteger, R"({"k":0})", "0", ""},
        {K::UnsignedInteger, R"({"k":18446744073709551615})", "18446744073709551615", ""},
        {K::UnsignedInteger, R"({})", "", missing},
        {K::UnsignedInteger, R"({"k":-1})", "", "invalid value: integer `-1`, expected u64"},
        {K::UnsignedInteger, R"({"k":-9223372036854775808})", "",
         "invalid value: integer `-9223372036854775808`, expected u64"},
        {K::UnsignedInteger, R"({"k":200.5})", "", "invalid type: floating point `200.5`, expected u64"},
        {K::UnsignedInteger, R"({"k":2e2})", "", "invalid type: floating point `200.0`, expected u64"},
        {K::UnsignedInteger, R"({"k":200.0})", "", "invalid type: floating point `200.0`, expected u64"},
        {K::UnsignedInteger, R"({"k":18446744073709551616})", "",
         "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {K::UnsignedInteger, R"({"k":"200"})", "", "invalid type: string \"200\", expected u64"},
        {K::UnsignedInteger, R"({"k":null})", "", "invalid type: null, expected u64"},
        {K::UnsignedInteger, R"({"k":true})", "", "invalid type: boolean `true`, expected u64"},
        {K::OptionalText, R"({"k":"x"})", R"("x")", ""},
        {K::OptionalText, R"({"k":""})", R"("")", ""},
        {K::OptionalText, R"({})", R"("<no text>")", ""},
        {K::OptionalText, R"({"k":null})", R"("<no text>")", ""},
        {K::OptionalText, R"(5)", R"("<no text>")", ""},
        {K::OptionalText, R"({"k":123456})", "", "invalid type: integer `123456`, expected a string"},
        {K::OptionalText, R"({"k":false})", "", "invalid type: boolean `false`, expected a string"},
        {K::JsonValue, R"({"k":null})", "null", ""},
        {K::JsonValue, R"({"k":{"b":1,"a":[2.5,"x"]}})", R"({"b":1,"a":[2.5,"x"]})", ""},
        {K::JsonValue, R"({"k":"text"})", R"("text")", ""},
        {K::JsonValue, R"({})", "", missing},
    };
    for (const auto& c : cases) {
        // Decodes a single argument named "k" for a command named "cmd". The result carries either
        // the value or the refusal text.
        auto value = decode_arg(Json::parse(c.args), "cmd", ArgSpec{"k", c.kind});
        if (c.reason.empty()) {
            ASSERT_TRUE(value) << c.args << ": " << value.error();
            EXPECT_EQ(decoded_json(*value).dump(), c.decoded) << c.args;
        } else {
            ASSERT_FALSE(value) << c.args;
            EXPECT_EQ(value.error(), c.reason) << c.args;
        }
    }
}

// A body that answers a value tree, as most bodies do.
template <class F>
CommandBody tree_body(F f) {
    // Wraps a function returning CommandResult into a CommandBody, holding its own copy of the
    // function.
    return [f](CommandContext& c, const DecodedArgs& a) { return to_command_answer(f(c, a)); };
}

// A small table of its own: bodies that record what they got, fail, or fail unexpectedly.
Json g_received;
// Counts body runs across a test, and g_received holds the last arguments record saw. Tests that
// read them reset g_runs first.
int g_runs = 0;

// Reads arguments by position, in the order of the all_kinds row: 0 text, 1 flag, 2 count, 3 note,
// 4 value.
CommandResult record(CommandContext&, const DecodedArgs& a) {
    ++g_runs;
    g_received = Json{a.text(0), a.boolean(1), a.unsigned_integer(2),
                      a.optional_text(3) ? Json(*a.optional_text(3)) : Json("<no text>"), a.json(4)};
    return Json(nullptr);
}

const std::vector<CommandRow>& test_table() {
    using A = ArgKind;
    static const std::vector<CommandRow> rows = {
        {"all_kinds",
         {{"text", A::Text},
          {"flag", A::Boolean},
          {"count", A::UnsignedInteger},
          {"note", A::OptionalText},
          {"value", A::JsonValue}},
         tree_body(record)},
        {"refuse", {}, tree_body([](CommandContext&, const DecodedArgs&) -> CommandResult {
             // A body's own error, which dispatch must pass on unchanged.
             return Error{"Игра не подключена."};
         })},
        {"throw_holding_settings", {}, tree_body([](CommandContext& c, const DecodedArgs&) -> CommandResult {
             auto lock = c.state.launcher_config.lock();
             // The setting is changed while the lock is held, and the exception leaves with the
             // lock still held.
             lock->theme = "half-changed";
             throw std::runtime_error("boom");
         })},
        {"throw_anything_holding_session", {}, tree_body([](CommandContext& c, const DecodedArgs&) -> CommandResult {
             auto lock = c.state.session_state.lock();
             // Throws something that is not a std::exception, so there is no message to append to
             // the refusal.
             throw 42;
         })},
        {"throw_holding_nothing", {}, tree_body([](CommandContext&, const DecodedArgs&) -> CommandResult {
             throw std::logic_error("no lock");
         })},
        {"read_settings", {}, tree_body([](CommandContext& c, const DecodedArgs&) {
             return to_command_result(snapshot_launcher_config(c.state));
         })},
        {"dev_tool",
         {{"text", A::Text}},
         tree_body([](CommandContext&, const DecodedArgs&) -> CommandResult {
             ++g_runs;
             return Json("ran");
         }),
         dev_only("dev_tool is for dev only")},
        {"read_session", {}, tree_body([](CommandContext& c, const DecodedArgs&) -> CommandResult {
             auto lock = c.state.session_state.lock();
             // A poisoned session lock is reported as kPoisonedLock rather than read.
             if (lock.broken())
                 return Error{kPoisonedLock};
             return Json(lock->rememberMe);
         })},
    };
    return rows;
}

// Reports success without opening anything.
class NoOpen final : public platform::OpenFacility {
public:
    Status open(const std::string&) override { return ok_status(); }
};

class Dispatch : public ::testing::Test {
protected:
    Dispatch() : state(SessionState{}, platform::make_http_client().value(), default_launcher_config()) {}
    CommandResult run(const std::string& name, const std::string& args) {
        return dispatch_command(test_table(), context, name, Json::parse(args));
    }

    AppState state;
    NoOpen open;
    // Members are built in declaration order, so state and open exist before the context binds
    // them.
    CommandContext context{state, open};
};

TEST_F(Dispatch, NamesMatchExactly) {
    // Near misses by case, spacing, punctuation and length. The last entry is ten characters,
    // ending in an embedded NUL after "all_kinds".
    const std::vector<std::string> not_names = {
        "All_kinds",  "ALL_KINDS", "all_kinds ",
        " all_kinds", "all-kinds", "all_kind",
        "all_kinds_", "",          std::string("all_kinds\0", 10),
    };
    g_runs = 0;
    for (const auto& name : not_names) {
        // The arguments are valid for all_kinds, so only the name can cause the refusal.
        auto result = run(name, R"({"text":"t","flag":true,"count":1,"value":1})");
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error(), "command " + name + " not found");
    }
    EXPECT_EQ(g_runs, 0);
    // An empty name leaves two spaces in the message.
    EXPECT_EQ(run("", "{}").error(), "command  not found");
}

TEST_F(Dispatch, ArgumentsDecodeInOrderAndReachTheBody) {
    g_runs = 0;
    // Keys are out of order and include an extra one that is ignored. The absent note decodes as
    // no text.
    auto ok = run("all_kinds", R"({"value":{"z":1,"a":2},"count":7,"flag":false,"text":"","extra":"ignored"})");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(*ok, Json(nullptr));
    // The values come back in table order, not input order.
    EXPECT_EQ(g_received.dump(), R"(["",false,7,"<no text>",{"z":1,"a":2}])");

    auto with_note = run("all_kinds", R"({"text":"t","flag":true,"count":0,"note":"","value":null})");
    ASSERT_TRUE(with_note) << with_note.error();
    EXPECT_EQ(g_received.dump(), R"(["t",true,0,"",null])");

    struct Case {
        std::string args;
        std::string error;
    };
    const std::string prefix = "invalid args `";
    const std::vector<Case> refused = {
        // The first refused argument in table order is named; later ones are not looked at.
        {R"({})", "invalid args `text` for command `all_kinds`: command all_kinds missing required key text"},
        {R"({"flag":"no","count":-1})",
         "invalid args `text` for command `all_kinds`: command all_kinds missing required key text"},
        {R"({"Text":"t","flag":true})",
         "invalid args `text` for command `all_kinds`: command all_kinds missing required key text"},
        {R"({"text":"t","flag":"true","count":-1})",
         "invalid args `flag` for command `all_kinds`: invalid type: string \"true\", expected a boolean"},
        {R"({"text":"t","flag":true,"count":-1})",
         "invalid args `count` for command `all_kinds`: invalid value: integer `-1`, expected u64"},
        {R"({"text":"t","flag":true,"count":1,"note":7})",
         "invalid args `note` for command `all_kinds`: invalid type: integer `7`, expected a string"},
        {R"({"text":"t","flag":true,"count":1,"note":null})",
         "invalid args `value` for command `all_kinds`: command all_kinds missing required key value"},
    };
    for (const auto& c : refused) {
        auto result = run("all_kinds", c.args);
        ASSERT_FALSE(result) << c.args;
        EXPECT_EQ(result.error(), c.error) << c.args;
    }
    // Only the two accepted runs reached the body; no refusal ran it.
    EXPECT_EQ(g_runs, 2);
}

TEST_F(Dispatch, BodyErrorPassesUnchanged) {
    auto result = run("refuse", R"({"anything": [1]})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Игра не подключена.");
}

TEST_F(Dispatch, UnexpectedFailureRejectsAndPoisonsTheHeldLock) {
    auto boom = run("throw_holding_settings", "{}");
    ASSERT_FALSE(boom);
    EXPECT_EQ(boom.error(), "command throw_holding_settings failed unexpectedly: boom");
    // Only the lock held when the body threw is poisoned.
    EXPECT_TRUE(state.launcher_config.is_broken());
    EXPECT_FALSE(state.session_state.is_broken());
    // Every later holder of the settings lock fails; the other locks still work.
    for (int i = 0; i < 2; ++i) {
        auto later = run("read_settings", "{}");
        ASSERT_FALSE(later);
        EXPECT_EQ(later.error(), "poisoned lock: another task failed inside");
    }
    // The session lock still works and returns the default rememberMe value, false.
    EXPECT_EQ(*run("read_session", "{}"), Json(false));

    auto anything = run("throw_anything_holding_session", "{}");
    ASSERT_FALSE(anything);
    // A non-standard exception gives the refusal with no ": message" suffix.
    EXPECT_EQ(anything.error(), "command throw_anything_holding_session failed unexpectedly");
    // The session lock is now poisoned too, by the throw 42 that left while holding it.
    EXPECT_EQ(run("read_session", "{}").error(), "poisoned lock: another task failed inside");
}

TEST_F(Dispatch, FailureWithoutALockPoisonsNothing) {
    auto result = run("throw_holding_nothing", "{}");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "command throw_holding_nothing failed unexpectedly: no lock");
    EXPECT_FALSE(state.launcher_config.is_broken());
    auto settings = run("read_settings", "{}");
    ASSERT_TRUE(settings) << settings.error();
    // Nothing poisoned the settings, so the default theme reads back unchanged.
    EXPECT_EQ((*settings)["theme"], "neon-dark");
}

// Refusals of the real command table come before any body runs.
TEST_F(Dispatch, DevOnlyGateRunsAfterDecodingAndBeforeTheBody) {
    g_runs = 0;
    // Decoding refuses first, whatever mode is set.
    EXPECT_EQ(run("dev_tool", "{}").error(),
              "invalid args `text` for command `dev_tool`: command dev_tool missing required key text");
    // The mode is compared exactly, so changes in case and trailing spaces are refused.
    for (const char* mode : {"player", "Dev", "dev "}) {
        state.launcher_config.lock()->mode = mode;
        EXPECT_EQ(run("dev_tool", R"({"text":"t"})").error(), "dev_tool is for dev only") << mode;
    }
    EXPECT_EQ(g_runs, 0);
    state.launcher_config.lock()->mode = "dev";
    EXPECT_EQ(*run("dev_tool", R"({"text":"t"})"), Json("ran"));
    EXPECT_EQ(g_runs, 1);
    // With the settings lock poisoned, the gate cannot read the mode; it reports the poisoned lock
    // and the body does not run.
    testing::break_lock(state.launcher_config);
    EXPECT_EQ(run("dev_tool", R"({"text":"t"})").error(), "poisoned lock: another task failed inside");
    EXPECT_EQ(g_runs, 1);
}

TEST_F(Dispatch, RealTableRefusals) {
    struct Case {
        std::string name, args, error;
    };
    const std::vector<Case> cases = {
        {"launch_game", "{}",
         "invalid args `gameId` for command `launch_game`: command launch_game missing required key gameId"},
        {"launch_game", R"({"launchModeId":"x"})",
         "invalid args `gameId` for command `launch_game`: command launch_game missing required key gameId"},
        {"read_game_logs", R"({"gameId":"aion35","lines":-1})",
         "invalid args `lines` for command `read_game_logs`: invalid value: integer `-1`, expected u64"},
        {"read_game_logs", R"({"gameId":"aion35","lines":200.5})",
         "invalid args `lines` for command `read_game_logs`: invalid type: floating point `200.5`, expected u64"},
        {"read_game_logs", R"({"gameId":"aion35","lines":2e2})",
         "invalid args `lines` for command `read_game_logs`: invalid type: floating point `200.0`, expected u64"},
        {"read_game_logs", R"({"gameId":"aion35","lines":"200"})",
         "invalid args `lines` for command `read_game_logs`: invalid type: string \"200\", expected u64"},
        {"read_game_logs", R"({"gameId":"aion35"})",
         "invalid args `lines` for command `read_game_logs`: command read_game_logs missing required key lines"},
        {"export_support_bundle", "{}",
         "invalid args `includeAionLogs` for command `export_support_bundle`: command export_support_bundle "
         "missing required key includeAionLogs"},
        {"session_store_secure", R"({"rememberMe":"true"})",
         "invalid args `rememberMe` for command `session_store_secure`: invalid type: string \"true\", expected a "
         "boolean"},
        {"orvane_login", R"({"emailOrUsername":"a","password":"b","rememberMe":true,"twoFactorCode":123456})",
         "invalid args `twoFactorCode` for command `orvane_login`: invalid type: integer `123456`, expected a "
         "string"},
        {"update_launcher_settings", R"({"partial_settings":{}})",
         "invalid args `partialSettings` for command `update_launcher_settings`: command update_launcher_settings "
         "missing required key partialSettings"},
        {"write_launcher_log_level", R"({"level":"info","area":"a"})",
         "invalid args `message` for command `write_launcher_log_level`: command write_launcher_log_level missing "
         "required key message"},
        {"Clear_launcher_log", "{}", "command Clear_launcher_log not found"},
        {"clear-launcher-log", "{}", "command clear-launcher-log not found"},
        {"get_launcher_settings ", "{}", "command get_launcher_settings  not found"},
    };
    for (const auto& c : cases) {
        // The overload without a table argument. Its refusals show required keys in camelCase, so
        // a snake_case partial_settings counts as missing, and command names match exactly.
        auto result = dispatch_command(context, c.name, Json::parse(c.args));
        ASSERT_FALSE(result) << c.name << " " << c.args;
        EXPECT_EQ(result.error(), c.error) << c.name << " " << c.args;
    }
}

}  // namespace
}  // namespace orvane
