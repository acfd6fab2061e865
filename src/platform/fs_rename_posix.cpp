// The rename way of a save: a new file beside the old one, renamed over it; and the making of a
// new file where there is none, which takes the name the same way but never over another file.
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
// A new file where there is none is filled the same way, then takes the name by a rename that
// refuses to replace one (renameat2 RENAME_NOREPLACE), else, where the file system refuses that
// flag (FUSE volumes, sshfs), as a second name of the temporary, whose own name is removed then
// (a kill in between leaves that name to the sweep), else, where it has no second names either
// (exFAT on FUSE), by an exclusive create of the file itself, filled under its lock.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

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

// What gives the filled, synced and closed temporary the target's name. It also removes the
// temporary wherever the temporary keeps its own name.
using Placing = std::function<WayOutcome(const Path& temp)>;

// A crash leaves the target as it was or with the whole new file.
WayOutcome through_temporary(const Path& path, const std::optional<KeptAttributes>& kept,
                             const std::function<Status(int fd)>& fill, const Placing& place) {
    remove_abandoned_temporaries(path);
    Temporary temp = make_temporary(path);
    // A folder the user may not write, or one on a read-only file system (whose file may be a
    // writable mount of its own), takes no temporary.
    if (temp.fd < 0)
        return {Error{system_error_text(temp.error_number)}, temp.error_number == EACCES || temp.error_number == EROFS};
    WayOutcome outcome{ok_status()};
    // The lock lives on this second descriptor until the temporary has the target's name.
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
    if (written)
        outcome = place(temp.path);
    else
        ::unlink(temp.path.c_str());
    if (lock >= 0)
        ::close(lock);
    return outcome;
}

// Whether renameat2 refused its flag rather than the rename: a file system without it (FUSE
// volumes whose server lacks the second rename request, sshfs) or a kernel without the call.
bool no_replace_unsupported(int error_number) { return error_number == EINVAL || error_number == ENOSYS; }

// Whether a file system has no second names (exFAT, FAT; a FUSE volume without links).
bool links_unsupported(int error_number) {
    return error_number == EPERM || error_number == EOPNOTSUPP || error_number == ENOSYS;
}

// Where the file system has neither: the file is created exclusively, locked at once (the start's
// reads wait for that lock) and filled; one that cannot be filled is removed again.
Expected<NewFile> create_exclusively(const Path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? Expected<NewFile>(NewFile::already_there) : Expected<NewFile>(errno_error());
    (void)wait_for_file_lock(fd, LOCK_EX);
    Status written = write_all(fd, bytes);
    if (written && ::fsync(fd) != 0)
        written = errno_error();
    if (!written && names_open_file(path, fd))
        ::unlink(path.c_str());
    if (::close(fd) != 0 && written)
        written = errno_error();
    if (!written)
        return Error{written.error()};
    return NewFile::written;
}

// Gives the temporary the name `path` only where there is none: by a rename that refuses to
// replace, else as a second name (the temporary's own then removed), else, on a file system that
// has neither, by an exclusive create of its own. Sets `made` unless it fails.
WayOutcome place_where_none(const Path& temp, const Path& path, std::string_view bytes,
                            std::optional<Expected<NewFile>>& made) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        made = NewFile::written;
        return {ok_status()};
    }
    int why = errno;
    bool linked = false, link_tried = false;
    if (no_replace_unsupported(why)) {
        link_tried = true;
        linked = ::linkat(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), 0) == 0;
        why = linked ? 0 : errno;
    }
    ::unlink(temp.c_str());
    if (linked)
        made = NewFile::written;
    else if (why == EEXIST)
        made = NewFile::already_there;
    else if (link_tried && links_unsupported(why))
        made = create_exclusively(path, bytes);
    else
        return {Error{system_error_text(why)}};
    return {ok_status()};
}

}  // namespace

WayOutcome replace_through_temporary(const Path& path, const std::optional<KeptAttributes>& kept,
                                     const std::function<Status(int fd)>& fill) {
    return through_temporary(path, kept, fill, [&](const Path& temp) {
        WayOutcome placed{ok_status()};
        // A file mounted on its own is a mount point, which takes no rename.
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            placed.refused_here = errno == EBUSY;
            placed.target_gone = target_gone(errno);
            placed.status = errno_error();
            ::unlink(temp.c_str());
        }
        return placed;
    });
}

Expected<NewFile> place_new_through_temporary(const Path& path, std::string_view bytes) {
    std::optional<Expected<NewFile>> made;
    WayOutcome way = through_temporary(
        path, std::nullopt, [&](int fd) { return write_all(fd, bytes); },
        [&](const Path& temp) { return place_where_none(temp, path, bytes, made); });
    if (!way.status)
        return Error{way.status.error()};
    return *made;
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
