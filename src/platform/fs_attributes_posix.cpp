// Extended attributes (user.* and the others this process may read) and the access list
// (system.posix_acl_access), which the rename way carries from the old file to the new one.
//
// Life cycle of carried attributes:
// - before a save, read_extended_attributes() reads every attribute of the old file; one that is
//   listed but cannot be read cannot be carried, and the file is rewritten in place instead;
// - on the rename way, once the temporary has the old owner and permission bits,
//   carry_extended_attributes() sets each one whose value the temporary lacks, the access list
//   last: setting it sets the group bits to its mask, which then are the old file's again. An
//   access list the temporary took from its folder's default list, where the old file had none,
//   is taken off, so that it grants nobody more than before;
// - a set that fails stops the rename way with the target untouched, and the file is rewritten
//   in place, where it keeps them all.
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs_posix_internal.h"

namespace orvane::platform::posix {
namespace {

constexpr const char* kAccessList = "system.posix_acl_access";

bool attributes_unsupported(int error_number) { return error_number == ENOTSUP || error_number == ENOSYS; }

// The names, each ended by a NUL, as listxattr gives them.
Expected<std::string> attribute_names(const Path& path) {
    while (true) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return attributes_unsupported(errno) ? std::string() : Expected<std::string>(errno_error());
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t got = size == 0 ? 0 : ::listxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE)  // grown meanwhile
            return errno_error();
    }
}

// The value of `name` on the file open as `fd` (`path` when fd < 0); nothing when it has none.
Expected<std::optional<std::string>> attribute_value(int fd, const Path& path, const char* name) {
    while (true) {
        auto get = [&](void* into, std::size_t room) {
            return fd >= 0 ? ::fgetxattr(fd, name, into, room) : ::getxattr(path.c_str(), name, into, room);
        };
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno == ENODATA || attributes_unsupported(errno)
                       ? Expected<std::optional<std::string>>(std::nullopt)
                       : Expected<std::optional<std::string>>(errno_error());
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = size == 0 ? 0 : get(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return std::optional<std::string>(std::move(value));
        }
        if (errno != ERANGE)
            return errno_error();
    }
}

}  // namespace

Expected<std::vector<ExtendedAttribute>> read_extended_attributes(const Path& path) {
    ORVANE_TRY_LET(names, attribute_names(path));
    std::vector<ExtendedAttribute> attributes;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        ORVANE_TRY_LET(value, attribute_value(-1, path, name.c_str()));
        if (value)  // one removed meanwhile is no longer the file's
            attributes.push_back({name, std::move(*value)});
    }
    // The access list last: its set changes the permission bits.
    std::stable_partition(attributes.begin(), attributes.end(), [](const auto& a) { return a.name != kAccessList; });
    return attributes;
}

Status carry_extended_attributes(int fd, const std::vector<ExtendedAttribute>& attributes) {
    bool access_list = false;
    for (const auto& attribute : attributes) {
        access_list = access_list || attribute.name == kAccessList;
        ORVANE_TRY_LET(has, attribute_value(fd, {}, attribute.name.c_str()));
        if (has == attribute.value)
            continue;
        if (::fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) != 0)
            return errno_error();
    }
    if (!access_list && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && !attributes_unsupported(errno))
        return errno_error();
    return ok_status();
}

}  // namespace orvane::platform::posix
