// A save of a whole file: which way it takes, then that way.
//
// Life cycle of a save:
// - plan_save() follows a link to the file it names (the link itself stays) and decides the way
//   from that file's state, before anything is written:
//   - none there: the rename way makes it;
//   - something that is not a regular file (a device such as /dev/null, a pipe): written through,
//     never replaced;
//   - a regular file the caller may not write: refused, as a rename would bypass its permission;
//   - one with other names, one of an owner or group this process cannot give a new file, one
//     with an extended attribute it cannot read: rewritten in place (fs_in_place_posix.cpp), as
//     the rename way would change it;
//   - any other: the rename way (fs_rename_posix.cpp), which keeps its owner, group, permission
//     bits and extended attributes;
// - where the rename way stops at what only trying tells (a folder that takes no new file, a mount
//   point, an owner or an attribute the system refuses), the file is rewritten in place instead;
// - where the file planned for is gone when a way comes to it (another process renamed it away or
//   renamed a file over it: "No such file or directory", or "Stale file handle" on a network file
//   system), before a byte of it is written, the save is planned again from the look after a
//   pause, a few times at most: on a FUSE volume the name can look gone for some milliseconds.
// write_new_file() follows a link the same way, then makes the file only where there is none
// (fs_rename_posix.cpp).
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_posix_internal.h"

namespace orvane::platform {
namespace {

using posix::KeptAttributes;

// A link is replaced at the file it points to, so the link itself stays.
Path replacement_target(const Path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    if (auto real = canonicalize(path))
        return *real;
    std::error_code ec;
    Path link = std::filesystem::read_symlink(path, ec);
    if (ec)
        return path;
    return link.is_absolute() ? link : path.parent_path() / link;
}

bool has_chown_capability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_TO_INDEX(CAP_CHOWN)].effective & CAP_TO_MASK(CAP_CHOWN)) != 0;
}

// Whether this process's user namespace maps `id` ("/proc/self/uid_map" or "gid_map": lines of
// first id inside, first id outside, count). An id it does not map can be given no file; where the
// map cannot be read, the attempt tells.
bool id_mapped(const char* map_file, unsigned long id) {
    auto text = read_file_bytes(map_file);
    if (!text)
        return true;
    const char* at = text->c_str();
    while (*at) {
        char* end = nullptr;
        const unsigned long inside = std::strtoul(at, &end, 10);
        if (end == at)
            break;
        (void)std::strtoul(end, &end, 10);  // the first id outside
        const unsigned long count = std::strtoul(end, &end, 10);
        if (id >= inside && id - inside < count)
            return true;
        at = end;
    }
    return false;
}

bool in_group(gid_t group) {
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether a new file beside `path` can be given the owner and group of `target`. It is made with
// this process's user and group (the folder's group, where the folder has the set-group-id bit);
// another owner needs CAP_CHOWN, another group CAP_CHOWN or membership, and both an id that this
// process's user namespace maps.
bool owner_givable(const Path& path, const struct stat& target) {
    gid_t new_group = ::getegid();
    struct stat folder {};
    const Path dir = path.parent_path().empty() ? Path(".") : path.parent_path();
    if (::stat(dir.c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) != 0)
        new_group = folder.st_gid;
    const bool other_owner = target.st_uid != ::geteuid(), other_group = target.st_gid != new_group;
    if (!other_owner && !other_group)
        return true;
    const bool may_chown = has_chown_capability();
    if (other_owner && !(may_chown && id_mapped("/proc/self/uid_map", target.st_uid)))
        return false;
    return !other_group || ((may_chown || in_group(target.st_gid)) && id_mapped("/proc/self/gid_map", target.st_gid));
}

// `look_again`: the file looked at went while it was looked at.
enum class SaveWay { refuse, write_through, rename, in_place, look_again };

// How the save of one file goes, decided from its state.
struct SavePlan {
    SaveWay way = SaveWay::rename;
    Path path;                           // links followed
    std::string refusal;                 // for refuse and look_again
    std::optional<KeptAttributes> kept;  // for the rename way over an existing file
};

// Whether `path` still names the file that `seen` describes.
bool still_there(const Path& path, const struct stat& seen) {
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino;
}

SavePlan plan_save(const Path& requested) {
    SavePlan plan;
    plan.path = replacement_target(requested);
    struct stat target {};
    // Nothing there (or nothing that can be looked at): the temporary's making tells the rest. A
    // name gone stale is looked at again.
    if (::stat(plan.path.c_str(), &target) != 0) {
        if (errno == ESTALE) {
            plan.way = SaveWay::look_again;
            plan.refusal = system_error_text(errno);
        }
        return plan;
    }
    if (!S_ISREG(target.st_mode)) {
        plan.way = SaveWay::write_through;
        return plan;
    }
    if (::faccessat(AT_FDCWD, plan.path.c_str(), W_OK, AT_EACCESS) != 0) {
        plan.way = posix::target_gone(errno) ? SaveWay::look_again : SaveWay::refuse;
        plan.refusal = system_error_text(errno);
        return plan;
    }
    // A rename would cut the file loose from its other names, give it another owner or drop an
    // attribute.
    plan.way = SaveWay::in_place;
    if (target.st_nlink > 1 || !owner_givable(plan.path, target))
        return plan;
    auto extended = posix::read_extended_attributes(plan.path);
    if (!extended) {
        if (!still_there(plan.path, target)) {
            plan.way = SaveWay::look_again;
            plan.refusal = extended.error();
        }
        return plan;
    }
    plan.way = SaveWay::rename;
    plan.kept = KeptAttributes{target.st_mode & 07777, target.st_uid, target.st_gid, std::move(*extended)};
    return plan;
}

// Writes through what is not a regular file: create-or-truncate means nothing to a device or a
// pipe, and O_NONBLOCK lets a pipe with no reader answer at once. A regular file that has taken its
// place meanwhile, which is not to be written over unplanned, counts as the target gone, as does
// the name gone.
posix::WayOutcome write_through(const Path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        return {Error{system_error_text(why)}, false, posix::target_gone(why)};
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Error{system_error_text(EAGAIN)}, false, true};
    }
    return {posix::write_all_and_close(fd, bytes)};
}

posix::WayOutcome save_as_planned(const SavePlan& plan, std::string_view bytes) {
    switch (plan.way) {
        case SaveWay::refuse: return {Error{plan.refusal}};
        case SaveWay::look_again: return {Error{plan.refusal}, false, true};
        case SaveWay::in_place: return posix::overwrite_in_place(plan.path, bytes);
        case SaveWay::write_through: return write_through(plan.path, bytes);
        case SaveWay::rename: break;
    }
    auto replaced =
        posix::replace_through_temporary(plan.path, plan.kept, [&](int fd) { return posix::write_all(fd, bytes); });
    if (replaced.refused_here && plan.kept)
        return posix::overwrite_in_place(plan.path, bytes);
    return replaced;
}

}  // namespace

Status write_file_atomic(const Path& requested, std::string_view bytes) {
    for (int planned = 1;; ++planned) {
        posix::WayOutcome saved = save_as_planned(plan_save(requested), bytes);
        if (!saved.target_gone || planned == kLooksAtAFileBeingRenamed)
            return saved.status;
        pause_before_looking_again(planned);
    }
}

Expected<NewFile> write_new_file(const Path& requested, std::string_view bytes) {
    return posix::place_new_through_temporary(replacement_target(requested), bytes);
}

}  // namespace orvane::platform
