#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "bridge/table_description.h"

namespace orvane {
namespace {

const Json* described(const Json& table, const std::string& name) {
    for (const Json& row : table)
        if (row["name"] == name)
            return &row;
    return nullptr;
}

TEST(CommandTableDescription, OneRowPerCommandWithKeysAndKindsInDecodeOrder) {
    Json table = describe_command_table();
    ASSERT_TRUE(table.is_array());
    EXPECT_EQ(table.size(), command_table().size());
    struct Case {
        const char* name;
        const char* args;
    };
    const Case cases[] = {
        {"list_games", "[]"},
        {"update_launcher_settings", R"([{"key":"partialSettings","kind":"json"}])"},
        {"read_game_logs", R"([{"key":"gameId","kind":"text"},{"key":"lines","kind":"unsignedInteger"}])"},
        {"session_store_secure",
         R"([{"key":"rememberMe","kind":"boolean"},{"key":"loginHint","kind":"optionalText"}])"},
    };
    for (const auto& c : cases) {
        const Json* row = described(table, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ((*row)["args"], Json::parse(c.args)) << c.name;
    }
}

TEST(CommandTableDescription, DevOnlyRowsCarryTheirRefusal) {
    Json table = describe_command_table();
    EXPECT_EQ((*described(table, "list_games"))["devOnlyRefusal"], nullptr);
    EXPECT_EQ((*described(table, "export_support_bundle"))["devOnlyRefusal"],
              "Export support bundle is available only in Dev mode");
    EXPECT_EQ((*described(table, "api_health_check"))["devOnlyRefusal"],
              "api_health_check доступно только в Dev/Admin Mode");
}

TEST(CommandTableDescription, RowsSayWhetherTheirBodyWaitsOnTheOutsideWorld) {
    Json table = describe_command_table();
    std::vector<std::string> waiting;
    for (const Json& row : table)
        if (row["waitsOnOutside"] == true)
            waiting.push_back(row["name"]);
    // The web service's requests and tools, the status checks and probes, the diagnostics report,
    // the launch and the local-server actions.
    EXPECT_EQ(waiting, (std::vector<std::string>{
                           "launch_game",
                           "run_game_action",
                           "check_game_status",
                           "run_game_diagnostics",
                           "orvane_login",
                           "orvane_logout",
                           "orvane_get_me",
                           "orvane_get_bootstrap",
                           "orvane_create_launch_token",
                           "orvane_get_game_link_status",
                           "orvane_create_game_link_code",
                           "orvane_confirm_game_link_code",
                           "orvane_unlink_game_account",
                           "orvane_get_achievements",
                           "orvane_get_rewards",
                           "orvane_get_customization",
                           "orvane_get_stats",
                           "orvane_capture_contract",
                           "orvane_capture_all_contracts",
                           "orvane_api_smoke_test",
                           "api_health_check",
                       }));
    for (const Json& row : table) EXPECT_TRUE(row["waitsOnOutside"].is_boolean()) << row["name"];
}

}  // namespace
}  // namespace orvane
