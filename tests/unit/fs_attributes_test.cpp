// A save keeps the file's access list and extended attributes, on the rename way and in place: the
// other user keeps their access, and the file's group keeps its own rights, not the list's mask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/fs.h"
#include "support/file_metadata.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::attribute_of;
using testing::kAccessListAttribute;
using testing::names_in;

// Another user may read and write; the file's group only reads, though the mask (and so the
// permission bits' group part) allows writing.
const std::vector<testing::AccessEntry> kSharedWithAnotherUser = {
    {testing::kUserObj, 6},  {testing::kUser, 6, testing::user_an_access_list_can_name(4321)},
    {testing::kGroupObj, 4}, {testing::kMask, 6},
    {testing::kOther, 4},
};

struct Kept {
    std::optional<std::string> access_list, origin, label;
    mode_t mode;
    uid_t owner;
    ino_t inode;
};

Kept kept_of(const Path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + file.string());
    return {attribute_of(file, kAccessListAttribute),
            attribute_of(file, "user.origin"),
            attribute_of(file, "security.orvane-test"),
            st.st_mode & 07777,
            st.st_uid,
            st.st_ino};
}

TEST(KeptAttributes, AccessListAndAttributesSurviveASaveEitherWay) {
    struct Case {
        const char* name;
        bool by_the_user;
        bool linked;          // a second name: rewritten in place
        bool security_label;  // an attribute the user can read but give no new file: in place
        bool folder_default;  // the folder has a default access list, the file none
        bool in_place;        // the same file (inode) afterwards, else a new one
    };
    const Case cases[] = {
        {"rename way, root", false, false, false, false, false},
        {"rename way, the user", true, false, false, false, false},
        {"hard link, root", false, true, false, false, true},
        {"hard link, the user", true, true, false, false, true},
        {"a folder's default list the file never had, root", false, false, false, true, false},
        {"a folder's default list the file never had, the user", true, false, false, true, false},
        // Last: only root may make such a label.
        {"a label the user cannot give a new file", true, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const Path folder = dir.path() / "config";
        const Path file = folder / "a.json";
        testing::write_text(file, "old");
        if (c.linked)
            fs::create_hard_link(file, dir.path() / "elsewhere.json");
        testing::give_to_unprivileged_user(dir.path());
        std::string refused = testing::set_attribute(file, "user.origin", "hand-made");
        if (refused.empty() && c.folder_default) {
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
            refused = testing::set_attribute(folder, testing::kDefaultListAttribute,
                                             testing::access_list_value(kSharedWithAnotherUser));
        } else if (refused.empty()) {
            refused =
                testing::set_attribute(file, kAccessListAttribute, testing::access_list_value(kSharedWithAnotherUser));
        }
        if (!refused.empty())
            GTEST_SKIP() << "the scratch folder's file system keeps no access lists or user attributes (" << refused
                         << ")";
        if (c.security_label) {
            if (std::string label = testing::set_attribute(file, "security.orvane-test", "kept"); !label.empty())
                GTEST_SKIP() << "this machine lets the test set no security attribute (" << label << ")";
        }
        const Kept before = kept_of(file);
        ASSERT_EQ(before.access_list.has_value(), !c.folder_default);

        auto save = [&] { return testing::outcome_of(write_file_atomic(file, "new")); };
        EXPECT_EQ(c.by_the_user ? testing::run_unprivileged(save) : testing::run_in_child(save), "written");
        EXPECT_EQ(testing::read_text(file), "new");
        const Kept after = kept_of(file);
        EXPECT_EQ(after.access_list, before.access_list);
        EXPECT_EQ(after.origin, before.origin);
        EXPECT_EQ(after.label, before.label);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.inode == before.inode, c.in_place);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.json"});
    }
}

}  // namespace
}  // namespace orvane::platform
