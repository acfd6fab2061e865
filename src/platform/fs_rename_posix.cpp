// The rename way of a save: a new file beside the old one, renamed over it.
//
// Life cycle of a replacement:
// - a sweep removes the temporaries that killed writers left (fs_temporary_posix.cpp), then a new
//   temporary is made and locked;
// - it takes the kept owner and group, then the kept permission bits;
// - it is filled, given its set-id bits again (a write may clear them), synced and closed;
// - it is renamed over the target: a crash before leaves the old file, after it the whole new one.
//   On any failure it is removed and the target is as it was.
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
Status take_owner(int fd, const KeptAttributes& kept, ReplaceFailure* failure) {
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        return errno_error();
    if (own.st_uid == kept.owner && own.st_gid == kept.group)
        return ok_status();
    const uid_t owner = own.st_uid == kept.owner ? static_cast<uid_t>(-1) : kept.owner;
    const gid_t group = own.st_gid == kept.group ? static_cast<gid_t>(-1) : kept.group;
    if (::fchown(fd, owner, group) == 0)
        return ok_status();
    if (failure)
        *failure = {ReplaceFailure::owner, errno};
    return errno_error();
}

}  // namespace

// A crash leaves the old file or the whole new one. `kept` (when given) becomes the new file's
// owner, group and permission bits.
Status replace_through_temporary(const Path& path, const std::optional<KeptAttributes>& kept,
                                 const std::function<Status(int fd)>& fill, ReplaceFailure* failure) {
    remove_abandoned_temporaries(path);
    ORVANE_TRY_LET(temp, make_temporary(path, failure));
    // The lock lives on this second descriptor until the rename is done.
    const int lock = ::fcntl(temp.fd, F_DUPFD_CLOEXEC, 0);
    Status written = ok_status();
    if (lock < 0)
        written = errno_error();
    if (written && kept)
        written = take_owner(temp.fd, *kept, failure);
    // After the owner: a change of owner clears the set-user-id and set-group-id bits.
    if (written && kept && ::fchmod(temp.fd, kept->mode) != 0)
        written = errno_error();
    if (written)
        written = fill(temp.fd);
    // A write by a process without CAP_FSETID clears them as well.
    if (written && kept && (kept->mode & (S_ISUID | S_ISGID)) != 0 && ::fchmod(temp.fd, kept->mode) != 0)
        written = errno_error();
    if (written && ::fsync(temp.fd) != 0)
        written = errno_error();
    if (::close(temp.fd) != 0 && written)
        written = errno_error();
    if (written && ::rename(temp.path.c_str(), path.c_str()) != 0) {
        if (failure)
            *failure = {ReplaceFailure::rename, errno};
        written = errno_error();
    }
    if (!written)
        ::unlink(temp.path.c_str());
    if (lock >= 0)
        ::close(lock);
    return written;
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
        posix::replace_through_temporary(target, std::nullopt, [&](int out) { return copy_contents(in, out); });
    ::close(in);
    return copied;
}

}  // namespace orvane::platform
