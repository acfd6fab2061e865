#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvane
