// The rename way of a save: a new file beside the old one, renamed over it.
//
// Life cycle of a replacement:
// - a sweep removes the temporaries that killed writers left (fs_temporary_posix.cpp), then a new
//   temporary is made and locked;
// - it takes the kept owner and group, then the kept permission bits, then the extended attributes
//   with the access list (fs_attributes_posix.cpp);
// - it is filled, given its set-id bits again (a write may clear them), synced and closed;
// - it is renamed over the target: a crash before leaves the old file, after it the whole new one.
//   On any failure it is removed and the target is as it was; where the failure came from what
//   only trying tells (a folder that takes no new file, a mount point, an owner or an attribute
//   the system refuses), the save rewrites the file in place instead.
// The lock on the temporary lives on a second descriptor until the rename is done.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.h"
#include "platform/fs_posix_internal.h"

namespace orvane::platform {

namespace posix {
namespace {

// Gives the temporary the owner and group of the file it replaces, where they differ from its
// own: a launcher run by root leaves a user's settings the user's.
Status take_owner(int fd, const KeptAttributes& kept) {
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        return errno_error();
    if (own.st_uid == kept.owner && own.st_gid == kept.group)
        return ok_status();
    const uid_t owner = own.st_uid == kept.owner ? static_cast<uid_t>(-1) : kept.owner;
    const gid_t group = own.st_gid == kept.group ? static_cast<gid_t>(-1) : kept.group;
    if (::fchown(fd, owner, group) != 0)
        return errno_error();
    return ok_status();
}

// Gives the temporary what it keeps of the old file: owner and group, then the permission bits
// (a change of owner clears the set-id bits), then the extended attributes, whose access list sets
// the group bits to its mask, the old file's group bits.
Status take_kept_attributes(int fd, const KeptAttributes& kept) {
    ORVANE_TRY(take_owner(fd, kept));
    if (::fchmod(fd, kept.mode) != 0)
        return errno_error();
    return carry_extended_attributes(fd, kept.extended);
}

}  // namespace

// A crash leaves the old file or the whole new one.
RenameOutcome replace_through_temporary(const Path& path, const std::optional<KeptAttributes>& kept,
                                        const std::function<Status(int fd)>& fill) {
    remove_abandoned_temporaries(path);
    Temporary temp = make_temporary(path);
    // A folder the user may not write, or one on a read-only file system (whose file may be a
    // writable mount of its own), takes no temporary.
    if (temp.fd < 0)
        return {Error{system_error_text(temp.error_number)}, temp.error_number == EACCES || temp.error_number == EROFS};
    RenameOutcome outcome{ok_status()};
    // The lock lives on this second descriptor until the rename is done.
    const int lock = ::fcntl(temp.fd, F_DUPFD_CLOEXEC, 0);
    Status& written = outcome.status;
    if (lock < 0)
        written = errno_error();
    // What the system refuses to give the new file (an owner on a network file system that maps
    // root to nobody, an attribute) the old file keeps where it stands.
    if (written && kept) {
        written = take_kept_attributes(temp.fd, *kept);
        outcome.refused_here = !written;
    }
    if (written)
        written = fill(temp.fd);
    // A write by a process without CAP_FSETID clears the set-id bits.
    if (written && kept && (kept->mode & (S_ISUID | S_ISGID)) != 0 && ::fchmod(temp.fd, kept->mode) != 0)
        written = errno_error();
    if (written && ::fsync(temp.fd) != 0)
        written = errno_error();
    if (::close(temp.fd) != 0 && written)
        written = errno_error();
    // A file mounted on its own is a mount point, which takes no rename.
    if (written && ::rename(temp.path.c_str(), path.c_str()) != 0) {
        outcome.refused_here = errno == EBUSY;
        written = errno_error();
    }
    if (!written)
        ::unlink(temp.path.c_str());
    if (lock >= 0)
        ::close(lock);
    return outcome;
}

}  // namespace posix

namespace {

// Copies the rest of `in` to `out` in the kernel where it can, else through one small buffer, so
// memory stays bounded whatever the file's size.
Status copy_contents(int in, int out) {
    bool kernel_copy = true;
    while (true) {
        ssize_t n = 0;
        if (kernel_copy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM)) {
                kernel_copy = false;
                continue;
            }
        } else {
            char buf[65536];
            n = ::read(in, buf, sizeof buf);
            if (n > 0) {
                if (Status w = posix::write_all(out, std::string_view(buf, static_cast<std::size_t>(n))); !w)
                    return w;
            }
        }
        if (n == 0)
            return ok_status();
        if (n < 0 && errno != EINTR)
            return posix::errno_error();
    }
}

}  // namespace

Status copy_file_atomic(const Path& source, const Path& target) {
    if (has_nul_byte(source) || has_nul_byte(target))
        return Error{"file name contained an unexpected NUL byte"};
    if (is_symbolic_link(target))
        return Error{system_error_text(ELOOP)};
    ORVANE_TRY_LET(in, posix::open_regular_file(source, O_RDONLY));
    Status copied =
        posix::replace_through_temporary(target, std::nullopt, [&](int out) { return copy_contents(in, out); }).status;
    ::close(in);
    return copied;
}

}  // namespace orvane::platform
