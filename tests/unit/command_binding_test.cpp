/*
 * Checks that answer_command turns every form a command body may return into the expected
 * CommandAnswer: a bare value, ok_status, an Expected holding a record, a list or a WrittenJson,
 * or an Expected holding an Error. A small table of rows built with command() is looked up by
 * name, with every row answered using the same arguments. describe() flattens each answer, so one
 * string comparison covers the error, written-text and value-tree cases.
 */
#include <gtest/gtest.h>

#include "bridge/command_binding.h"
#include "core/settings_file.h"
#include "support/api_state.h"

namespace orvane {
namespace {

using C = CommandContext;

// Rows whose bodies answer each form a body may give, bare or as an Expected.
const std::vector<CommandRow>& form_table() {
    // Built once on first use and returned by reference, so every lookup sees the same rows.
    static const std::vector<CommandRow> rows = {
        command("bare_text", kAnyone, [](C&) { return std::string("Игра"); }),
        command("bare_list", kAnyone,
                [](C&) {
                    return std::vector<std::string>{"a", "b"};
                }),
        command("bare_written", kAnyone, [](C&) { return WrittenJson{R"({"b":1.50,"a":[]})"}; }),
        command("nothing", kAnyone, [](C&) { return ok_status(); }),
        command("record", kAnyone, [](C&) { return Expected<LauncherConfig>(default_launcher_config()); }),
        command("records", kAnyone,
                [](C&) { return Expected<std::vector<LauncherConfig>>({default_launcher_config()}); }),
        command("refused_record", kAnyone, [](C&) { return Expected<LauncherConfig>(Error{"Игра не подключена."}); }),
        command("written", kAnyone, [](C&) { return Expected<WrittenJson>(WrittenJson{"[1, 2]"}); }),
        command("refused_written", kAnyone, [](C&) { return Expected<WrittenJson>(Error{"unreachable"}); }),
        command("tree", kAnyone,
                [](C&, Text<"key"> key) -> CommandResult {
                    // The Text<"key"> parameter is filled from the arguments' key field, so the
                    // test's {"key":"k"} comes back as its value.
                    return Json{{"key", key.value}};
                }),
    };
    return rows;
}

// The answer as one line: its error, its written text as it came, or its value tree's JSON.
std::string describe(const CommandAnswer& answer) {
    // An error answer carries only its message.
    if (!answer)
        return "error " + answer.error();
    // WrittenJson keeps the exact text the body returned, so spacing, key order and 1.50 survive
    // without being parsed.
    if (auto* written = std::get_if<WrittenJson>(&*answer))
        return "written " + written->text;
    return "value " + std::get<Json>(*answer).dump();
}

TEST(CommandBinding, EveryFormOfABodysResultAnswersItsJsonForm) {
    auto state = testing::make_api_state("http://127.0.0.1:9");
    testing::NoOpen open;
    CommandContext context{*state, open};
    // The record cases compare against to_json_value of the default config, so the test doesn't
    // depend on the config's fields.
    const std::string config = to_json_value(default_launcher_config()).dump();
    struct Case {
        std::string name, answer;
    };
    const std::vector<Case> cases = {
        {"bare_text", R"(value "Игра")"},
        {"bare_list", R"(value ["a","b"])"},
        {"bare_written", R"(written {"b":1.50,"a":[]})"},
        {"nothing", "value null"},
        {"record", "value " + config},
        {"records", "value [" + config + "]"},
        {"refused_record", "error Игра не подключена."},
        {"written", "written [1, 2]"},
        {"refused_written", "error unreachable"},
        {"tree", R"(value {"key":"k"})"},
    };
    for (const auto& c : cases) {
        // Every row receives the same arguments, and rows that take no parameters ignore them.
        EXPECT_EQ(describe(answer_command(form_table(), context, c.name, Json{{"key", "k"}})), c.answer) << c.name;
    }
}

}  // namespace
}  // namespace orvane
