#include <gtest/gtest.h>

#include "bridge/dispatcher.h"
#include "core/startup.h"

namespace orvane {
namespace {

TEST(CommandTable, NamesAreUnique) {
    std::set<std::string> names;
    for (const auto& row : command_table()) names.insert(row.name);
    EXPECT_EQ(names.size(), command_table().size());
}

}  // namespace
}  // namespace orvane
