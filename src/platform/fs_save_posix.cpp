// A save of a whole file: which way it takes, then that way.
//
// Life cycle of a save:
// - a link is followed to the file it names, so the link itself stays;
// - a regular file the caller may not write is refused, as the rename would bypass its permission;
// - a file with other names is rewritten in place (fs_in_place_posix.cpp), as a rename would cut
//   it loose from them;
// - any other takes the rename way (fs_rename_posix.cpp), keeping an existing file's owner, group
//   and permission bits; where that way fails at a step that only a file of its own could pass (a
//   folder that takes no new file, an owner this process cannot give, a mount point), an existing
//   file is rewritten in place instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.h"
#include "platform/fs_posix_internal.h"

namespace orvane::platform {
namespace {

using posix::KeptAttributes;
using posix::ReplaceFailure;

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

// Whether a failed replacement of a file the caller may write (checked before) may fall back to
// writing it in place. Only where the rename way cannot work while the file itself can be written:
// a folder the user may not write, or one on a read-only file system whose file is a writable mount
// of its own, takes no temporary; a file mounted on its own takes no rename (a mount point); a file
// of another owner than this process can give it would change hands.
bool rewrite_in_place_instead(const ReplaceFailure& failure) {
    switch (failure.step) {
        case ReplaceFailure::temporary: return failure.error_number == EACCES || failure.error_number == EROFS;
        case ReplaceFailure::owner: return true;  // EPERM; EINVAL for an owner unmapped in a user namespace
        case ReplaceFailure::rename: return failure.error_number == EBUSY;
        case ReplaceFailure::none: return false;
    }
    return false;
}

}  // namespace

Status write_file_atomic(const Path& requested, std::string_view bytes) {
    const Path path = replacement_target(requested);
    // A target the caller may not write (a read-only file) must stay as it is: renaming over it
    // would bypass its permission.
    struct stat target {};
    bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && S_ISREG(target.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return posix::errno_error();
    }
    std::optional<KeptAttributes> kept;
    if (exists && S_ISREG(target.st_mode))
        kept = KeptAttributes{target.st_mode & 07777, target.st_uid, target.st_gid};
    // A rename would cut the file loose from its other names.
    if (kept && target.st_nlink > 1)
        return posix::overwrite_in_place(path, bytes);
    ReplaceFailure failure;
    Status replaced = posix::replace_through_temporary(
        path, kept, [&](int fd) { return posix::write_all(fd, bytes); }, &failure);
    if (replaced || !kept || !rewrite_in_place_instead(failure))
        return replaced;
    return posix::overwrite_in_place(path, bytes);
}

}  // namespace orvane::platform
