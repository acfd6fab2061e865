#pragma once
// What a file carries beside its text, for tests of what a save keeps: extended attributes, access
// lists, and device nodes of the test's own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvane::testing {

// One entry of an access list: the tag (kUserObj, kUser, ...), its rights (4 read, 2 write, 1
// run) and, for kUser and kGroup, the user or group id.
struct AccessEntry {
    std::uint16_t tag;
    std::uint16_t rights;
    std::uint32_t id = 0xFFFFFFFFu;
};
inline constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10,
                               kOther = 0x20;
inline constexpr const char* kAccessListAttribute = "system.posix_acl_access";
inline constexpr const char* kDefaultListAttribute = "system.posix_acl_default";

// `id` where this process's user namespace maps it, else the process's own user id: in a user
// namespace that maps one id (as a user's test phase has) an access list can name no other user.
std::uint32_t user_an_access_list_can_name(std::uint32_t id);

// The value of system.posix_acl_access (or _default) for `entries`, which are in the kernel's order:
// by tag, then by id.
std::string access_list_value(const std::vector<AccessEntry>& entries);

// The value of the attribute `name` of `path` (links followed), nothing when it has none.
std::optional<std::string> attribute_of(const Path& path, const std::string& name);
// Sets it; gives the system's text when refused (a file system without such attributes, say),
// else an empty text.
std::string set_attribute(const Path& path, const std::string& name, const std::string& value);

enum class Node { pipe, null_device };
// A pipe, or a character device like /dev/null (1:3), at `path`, that anyone may read and write;
// gives the system's text when the machine makes no such device (not root, a user namespace) or
// its file system opens none there (nodev), else an empty text.
std::string make_node(const Path& path, Node kind);

}  // namespace orvane::testing
