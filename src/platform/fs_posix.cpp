#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "base/unicode_text.h"
#include "platform/fs.h"

namespace orvane::platform {
namespace {

Error errno_error() { return Error{system_error_text(errno)}; }

// Writes every byte, at the file position or, when `at` is given, from that offset on.
Status write_all(int fd, std::string_view bytes, std::optional<off_t> at = std::nullopt) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = at ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, *at + static_cast<off_t>(done))
                       : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_error();
        }
        done += static_cast<std::size_t>(n);
    }
    return ok_status();
}

// Writes all bytes and closes the file; a failed close after a good write is the error.
Status write_all_and_close(int fd, std::string_view bytes) {
    Status written = write_all(fd, bytes);
    int saved = errno;
    if (::close(fd) != 0 && written)
        return errno_error();
    errno = saved;
    return written;
}

// O_NONBLOCK: a pipe with no reader where the file belongs would hold the caller for good.
Status write_with_flags(const Path& path, std::string_view bytes, int flags) {
    int fd = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno_error();
    return write_all_and_close(fd, bytes);
}

}  // namespace

bool has_nul_byte(const Path& path) { return path.native().find('\0') != std::string::npos; }

std::string system_error_text(int error_number) { return std::strerror(error_number); }

bool is_existing_dir(const Path& path) {
    struct stat st;
    return !has_nul_byte(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_existing_file(const Path& path) {
    struct stat st;
    return !has_nul_byte(path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_symbolic_link(const Path& path) {
    struct stat st;
    return !has_nul_byte(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

// Reads the rest of an open file into `out`.
Status append_rest_of_file(int fd, std::string& out) {
    // Room for the whole file up front: growing by doubling would hold it up to three times.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(out.size() + static_cast<std::size_t>(st.st_size) + 1);
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_error();
        }
        if (n == 0)
            return ok_status();
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// Opens a file that is to be read, without waiting, and only when it is a regular file: a pipe or
// a device where a file belongs would hold the thread for good (no writer, a terminal) or never end
// (/dev/zero).
Expected<int> open_regular_file(const Path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno_error();
    struct stat st {};
    std::optional<Error> refused;
    if (::fstat(fd, &st) != 0)
        refused = errno_error();
    else if (S_ISDIR(st.st_mode))
        refused = Error{system_error_text(EISDIR)};
    else if (!S_ISREG(st.st_mode))
        refused = Error{kNotARegularFile};
    if (refused) {
        ::close(fd);
        return *refused;
    }
    return fd;
}

}  // namespace

Status append_file_bytes(const Path& path, std::string& out) {
    ORVANE_TRY_LET(fd, open_regular_file(path, O_RDONLY));
    Status read = append_rest_of_file(fd, out);
    ::close(fd);
    return read;
}

Expected<std::string> read_file_bytes(const Path& path) {
    std::string data;
    ORVANE_TRY(append_file_bytes(path, data));
    return data;
}

Expected<std::string> read_text_file(const Path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes)
        return bytes;
    if (!is_valid_utf8(*bytes))
        return Error{"stream did not contain valid UTF-8"};
    return bytes;
}

Status write_file(const Path& path, std::string_view bytes) { return write_with_flags(path, bytes, O_CREAT | O_TRUNC); }

namespace {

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

// Temporaries are named ".NAME.tmp-PID.N". A writer holds an advisory lock on its temporary from
// the moment it makes it until it is renamed: a temporary whose lock can be taken was left by a
// writer that is gone, whatever process id it had (containers give every run the same one).
std::string temporary_prefix(const Path& target) { return "." + target.filename().string() + ".tmp-"; }

Path folder_of(const Path& target) { return target.parent_path().empty() ? Path(".") : target.parent_path(); }

// The process id in a temporary's name, or nothing when the name is not one of ours.
std::optional<long long> temporary_owner(std::string_view name, const std::string& prefix) {
    if (name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    std::size_t digits = 0;
    long long pid = 0;
    while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9') {
        pid = pid * 10 + (rest[digits++] - '0');
    }
    if (digits == 0 || pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return pid;
}

// Whether `path` still names the file open as `fd`.
bool names_open_file(const Path& path, int fd) {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

bool lock_taken_elsewhere(int error_number) { return error_number == EWOULDBLOCK || error_number == EAGAIN; }

}  // namespace

void remove_abandoned_temporaries(const Path& target) {
    if (has_nul_byte(target))
        return;
    const Path dir = folder_of(target);
    auto names = list_dir(dir);
    if (!names)
        return;
    const std::string prefix = temporary_prefix(target);
    for (const auto& name : *names) {
        auto pid = temporary_owner(name, prefix);
        if (!pid)
            continue;
        const Path temp = dir / name;
        int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const bool live = !abandoned && lock_taken_elsewhere(errno);
            // The name is checked again under the lock, in case it was replaced meanwhile.
            if (abandoned && names_open_file(temp, fd))
                ::unlink(temp.c_str());
            ::close(fd);
            if (abandoned || live)
                continue;
        }
        // Where no lock can be tried (no access, a file system without locks) the process id
        // decides: a process that is gone never renames it.
        if (*pid != ::getpid() && ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH)
            ::unlink(temp.c_str());
    }
}

namespace {

// The step at which a replacement failed, with the system's errno value there; the target is
// unchanged after any of them.
struct ReplaceFailure {
    enum Step { none, temporary, owner, rename } step = none;
    int error_number = 0;
};

// What a replacement keeps of the file it replaces.
struct KeptAttributes {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// A new temporary beside `target`, open for writing and locked. A name already taken (a leftover
// that carries this process's id, say) never fails the save: the next number is tried.
struct Temporary {
    Path path;
    int fd = -1;
};

Expected<Temporary> make_temporary(const Path& target, ReplaceFailure* failure) {
    static std::atomic<unsigned long> counter{0};
    const Path dir = folder_of(target);
    const std::string prefix = temporary_prefix(target) + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Path temp = dir / (prefix + std::to_string(++counter));
        int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            if (failure)
                *failure = {ReplaceFailure::temporary, errno};
            return errno_error();
        }
        // A file system without locks keeps it unlocked. One that another start's sweep locked or
        // removed between its making and this lock is left to that sweep.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool no_locks_here = !locked && !lock_taken_elsewhere(errno);
        if ((locked || no_locks_here) && names_open_file(temp, fd))
            return Temporary{std::move(temp), fd};
        ::close(fd);
    }
    if (failure)
        *failure = {ReplaceFailure::temporary, EEXIST};
    return Error{system_error_text(EEXIST)};
}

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

// Fills a new temporary beside `path` and renames it over `path`: a crash leaves the old file or
// the whole new one. `kept` (when given) becomes the new file's owner, group and permission bits.
Status replace_through_temporary(const Path& path, const std::optional<KeptAttributes>& kept,
                                 const std::function<Status(int fd)>& fill, ReplaceFailure* failure = nullptr) {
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

// The process's file-size limit refuses a write past it midway; checked first, so that no write of
// a save in place is ever cut by it.
bool within_size_limit(std::size_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<rlim_t>(size) <= limit.rlim_cur;
}

Expected<off_t> file_length(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno_error();
    return st.st_size;
}

// Readers of the files rewritten in place (JSON, Markdown) take trailing white space: a text padded
// with blanks to the length the file has reads as that text.
std::string padded(std::string_view text, std::size_t length) {
    std::string out(text);
    if (out.size() < length)
        out.append(length - out.size(), ' ');
    return out;
}

// Makes sure that writing the first `size` bytes of a file of `length` bytes takes no further room,
// while the file still reads as it did: room is reserved past its end without changing its length
// or, where the system offers no reservation, taken by blanks after its text. A refusal (a full
// volume, a quota) leaves the file as it was.
Status make_room(int fd, off_t length, std::size_t size) {
    const auto wanted = static_cast<off_t>(size);
    if (wanted <= length)
        return ok_status();
    int answer = 0;
    do {
        answer = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, wanted);
    } while (answer != 0 && errno == EINTR);
    if (answer == 0)
        return ok_status();
    const int why = errno;
    Status taken = why == EOPNOTSUPP || why == ENOSYS
                       ? write_all(fd, std::string(static_cast<std::size_t>(wanted - length), ' '), length)
                       : Error{system_error_text(why)};
    if (!taken)
        (void)::ftruncate(fd, length);  // what a part of the reservation or of the blanks took
    return taken;
}

// Writes `text` over a file of `length` bytes that has the room for it: in one call, padded with
// blanks when the file is longer, synced, and only then cut to its length and synced again. Between
// any two system calls the file reads as the text it had or as `text`.
Status write_over_room(int fd, off_t length, std::string_view text) {
    const auto size = static_cast<off_t>(text.size());
    length = std::max(length, size);
    ORVANE_TRY(write_all(fd, padded(text, static_cast<std::size_t>(length)), 0));
    if (::fsync(fd) != 0)
        return errno_error();
    if (length == size)
        return ok_status();
    if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0)
        return errno_error();
    return ok_status();
}

// Puts `text` back over whatever a failed save left, its room taken first.
Status put_back_in_place(int fd, std::string_view text) {
    ORVANE_TRY_LET(length, file_length(fd));
    ORVANE_TRY(make_room(fd, length, text.size()));
    return write_over_room(fd, length, text);
}

// Rewrites an existing file where it stands, for a file that the rename way would change
// otherwise or cannot replace. A save that fails puts the old text back (when its room can be had
// again; otherwise the new text stays whole) and answers the first error.
Status overwrite_in_place(const Path& path, std::string_view bytes) {
    // Read as well: a file whose old bytes cannot be kept is not rewritten.
    ORVANE_TRY_LET(fd, open_regular_file(path, O_RDWR | O_NOFOLLOW));
    struct stat before {};
    const mode_t kept_mode = ::fstat(fd, &before) == 0 ? before.st_mode & 07777 : 0;
    std::string old;
    Status done = append_rest_of_file(fd, old);
    if (done && !within_size_limit(std::max(old.size(), bytes.size())))
        done = Error{system_error_text(EFBIG)};
    const auto old_length = static_cast<off_t>(old.size());
    // A refused room changes nothing, so nothing is put back then.
    if (done)
        done = make_room(fd, old_length, bytes.size());
    if (done) {
        done = write_over_room(fd, old_length, bytes);
        if (!done)
            (void)put_back_in_place(fd, old);
    }
    // A write by a process without CAP_FSETID clears the set-id bits; the owner may set them again.
    struct stat after {};
    if (::fstat(fd, &after) == 0 && (kept_mode & (S_ISUID | S_ISGID)) != 0 && (after.st_mode & 07777) != kept_mode)
        (void)::fchmod(fd, kept_mode);
    if (::close(fd) != 0 && done)
        done = errno_error();
    return done;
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
                if (Status w = write_all(out, std::string_view(buf, static_cast<std::size_t>(n))); !w)
                    return w;
            }
        }
        if (n == 0)
            return ok_status();
        if (n < 0 && errno != EINTR)
            return errno_error();
    }
}

}  // namespace

Status write_file_atomic(const Path& requested, std::string_view bytes) {
    const Path path = replacement_target(requested);
    // A target the caller may not write (a read-only file) must stay as it is: renaming over it
    // would bypass its permission.
    struct stat target {};
    bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && S_ISREG(target.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno_error();
    }
    std::optional<KeptAttributes> kept;
    if (exists && S_ISREG(target.st_mode))
        kept = KeptAttributes{target.st_mode & 07777, target.st_uid, target.st_gid};
    // A rename would cut the file loose from its other names.
    if (kept && target.st_nlink > 1)
        return overwrite_in_place(path, bytes);
    ReplaceFailure failure;
    Status replaced = replace_through_temporary(
        path, kept, [&](int fd) { return write_all(fd, bytes); }, &failure);
    if (replaced || !kept || !rewrite_in_place_instead(failure))
        return replaced;
    return overwrite_in_place(path, bytes);
}

Status copy_file_atomic(const Path& source, const Path& target) {
    if (has_nul_byte(source) || has_nul_byte(target))
        return Error{"file name contained an unexpected NUL byte"};
    if (is_symbolic_link(target))
        return Error{system_error_text(ELOOP)};
    ORVANE_TRY_LET(in, open_regular_file(source, O_RDONLY));
    Status copied = replace_through_temporary(target, std::nullopt, [&](int out) { return copy_contents(in, out); });
    ::close(in);
    return copied;
}

Status append_line_to_file(const Path& path, std::string_view line) {
    // O_NONBLOCK: a log that is a full pipe answers at once instead of holding the caller.
    int fd = ::open(path.c_str(), O_CREAT | O_APPEND | O_RDWR | O_NONBLOCK | O_CLOEXEC, 0666);
    // A file that may be written but not read is appended to unseen.
    if (fd < 0 && errno == EACCES)
        return write_with_flags(path, line, O_CREAT | O_APPEND);
    if (fd < 0)
        return errno_error();
    struct stat st {};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)
        last = '\n';
    if (last == '\n')
        return write_all_and_close(fd, line);
    std::string ended = "\n";
    ended += line;
    return write_all_and_close(fd, ended);
}

// The folder itself first, its parents only when it lacks one: a failure is then the system's
// answer for the folder asked for ("Not a directory" under a file), not for one of its parents.
Status create_dir_all(const Path& path) {
    if (path.empty() || ::mkdir(path.c_str(), 0777) == 0)
        return ok_status();
    if (errno == ENOENT) {
        Path parent = path.parent_path();
        if (parent.empty() || parent == path)
            return errno_error();
        ORVANE_TRY(create_dir_all(parent));
        if (::mkdir(path.c_str(), 0777) == 0)
            return ok_status();
    }
    int error_number = errno;
    if (is_existing_dir(path))
        return ok_status();  // there already, or made meanwhile
    return Error{system_error_text(error_number)};
}

Expected<Path> canonicalize(const Path& path) {
    if (has_nul_byte(path))
        return Error{"file name contained an unexpected NUL byte"};
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return errno_error();
    Path result(resolved);
    std::free(resolved);
    return result;
}

Expected<std::vector<std::string>> list_dir(const Path& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return errno_error();
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) {
            // A failing read must not pass for the end of the listing.
            if (errno != 0) {
                Error e = errno_error();
                ::closedir(dir);
                return e;
            }
            break;
        }
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

std::string path_text_lossy(const Path& path) { return utf8_lossy(path.native()); }

}  // namespace orvane::platform
