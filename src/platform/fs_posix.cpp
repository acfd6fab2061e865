#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

Status write_with_flags(const Path& path, std::string_view bytes, int flags) {
    int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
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

}  // namespace

Status append_file_bytes(const Path& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno_error();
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

// Temporaries are named ".NAME.tmp-PID.N": a killed writer's file is known by its process id,
// and two writers never share a name.
std::string temporary_prefix(const Path& target) { return "." + target.filename().string() + ".tmp-"; }

}  // namespace

void remove_abandoned_temporaries(const Path& target) {
    if (has_nul_byte(target))
        return;
    Path dir = target.parent_path().empty() ? Path(".") : target.parent_path();
    auto names = list_dir(dir);
    if (!names)
        return;
    const std::string prefix = temporary_prefix(target);
    for (const auto& name : *names) {
        if (name.rfind(prefix, 0) != 0)
            continue;
        std::string_view rest = std::string_view(name).substr(prefix.size());
        std::size_t digits = 0;
        long long pid = 0;
        while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9') {
            pid = pid * 10 + (rest[digits++] - '0');
        }
        if (digits == 0 || pid <= 0 || pid > INT_MAX)
            continue;
        // Only the writer's own process could still rename it; a process that is gone never will.
        if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlink((dir / name).c_str());
        }
    }
}

namespace {

// The step at which a replacement failed, with the system's errno value there; the target is
// unchanged after any of them.
struct ReplaceFailure {
    enum Step { none, temporary, rename } step = none;
    int error_number = 0;
};

// Fills a new temporary beside `path` and renames it over `path`: a crash leaves the old file or
// the whole new one. `mode` (when given) becomes the new file's permission bits.
Status replace_through_temporary(const Path& path, std::optional<mode_t> mode,
                                 const std::function<Status(int fd)>& fill, ReplaceFailure* failure = nullptr) {
    static std::atomic<unsigned long> counter{0};
    remove_abandoned_temporaries(path);
    Path dir = path.parent_path();
    Path temp = (dir.empty() ? Path(".") : dir) /
                (temporary_prefix(path) + std::to_string(::getpid()) + "." + std::to_string(++counter));
    int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (failure)
            *failure = {ReplaceFailure::temporary, errno};
        return errno_error();
    }
    Status written = fill(fd);
    if (written && mode && ::fchmod(fd, *mode) != 0)
        written = errno_error();
    if (written && ::fsync(fd) != 0)
        written = errno_error();
    if (::close(fd) != 0 && written)
        written = errno_error();
    if (!written) {
        ::unlink(temp.c_str());
        return written;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        if (failure)
            *failure = {ReplaceFailure::rename, errno};
        Error e = errno_error();
        ::unlink(temp.c_str());
        return e;
    }
    return ok_status();
}

// Takes the room for `bytes` in an open file before any of its old bytes change, so that a full
// volume, a quota or a size limit refuses the save while the file is whole; gives how many leading
// bytes of `bytes` are still to be written. Where the system offers no reservation (EOPNOTSUPP,
// EINVAL), the new bytes past the old end are written first, which takes that room as well; a file
// that does not grow needs none. glibc answers an unsupported reservation itself by writing a zero
// into each new block: as good a reservation, and its zeros go with the cut back when it fails.
Expected<std::size_t> take_room(int fd, std::string_view bytes, std::size_t old_size) {
    if (bytes.empty())
        return std::size_t{0};
    int answer = 0;
    do {
        answer = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
    } while (answer == EINTR);
    if (answer == 0)
        return bytes.size();
    if (answer != EOPNOTSUPP && answer != EINVAL)
        return Error{system_error_text(answer)};
    if (bytes.size() <= old_size)
        return bytes.size();
    ORVANE_TRY(write_all(fd, bytes.substr(old_size), static_cast<off_t>(old_size)));
    return old_size;
}

// Rewrites an existing file where it stands, for a file that cannot be replaced by a rename. Not
// atomic against a crash, but a save that fails leaves the old bytes: the room for the new ones is
// taken before the first byte changes, and after a later failure the old bytes, which fit where
// they stood, are written back. On disk once it returns; a failure is the first error's text.
Status overwrite_in_place(const Path& path, std::string_view bytes) {
    // Read as well: a file whose old bytes cannot be kept is not rewritten.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno_error();
    std::string old;
    Status done = append_rest_of_file(fd, old);
    const auto old_size = static_cast<off_t>(old.size());
    if (done) {
        auto room = take_room(fd, bytes, old.size());
        if (!room) {
            (void)::ftruncate(fd, old_size);  // what the failed reservation added
            done = Error{room.error()};
        } else {
            done = write_all(fd, bytes.substr(0, *room), 0);
            if (done && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
                done = errno_error();
            if (done && ::fsync(fd) != 0)
                done = errno_error();
            if (!done) {
                (void)write_all(fd, old, 0);
                (void)::ftruncate(fd, old_size);
                (void)::fsync(fd);
            }
        }
    }
    if (::close(fd) != 0 && done)
        done = errno_error();
    return done;
}

// Whether a failed replacement of a file the caller may write (checked before) may fall back to
// writing it in place. Only where the rename way cannot work while the file itself can be written:
// a folder the user may not write, or one on a read-only file system whose file is a writable mount
// of its own, takes no temporary; a file mounted on its own takes no rename (a mount point).
bool rewrite_in_place_instead(const ReplaceFailure& failure) {
    switch (failure.step) {
        case ReplaceFailure::temporary: return failure.error_number == EACCES || failure.error_number == EROFS;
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
    // would bypass its permission. The replacement keeps the target's permission bits.
    struct stat target {};
    bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && S_ISREG(target.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno_error();
    }
    std::optional<mode_t> mode;
    if (exists && S_ISREG(target.st_mode))
        mode = target.st_mode & 07777;
    ReplaceFailure failure;
    Status replaced = replace_through_temporary(
        path, mode, [&](int fd) { return write_all(fd, bytes); }, &failure);
    if (replaced || !mode || !rewrite_in_place_instead(failure))
        return replaced;
    return overwrite_in_place(path, bytes);
}

Status copy_file_atomic(const Path& source, const Path& target) {
    if (has_nul_byte(source) || has_nul_byte(target))
        return Error{"file name contained an unexpected NUL byte"};
    if (is_symbolic_link(target))
        return Error{system_error_text(ELOOP)};
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno_error();
    Status copied = replace_through_temporary(target, std::nullopt, [&](int out) { return copy_contents(in, out); });
    ::close(in);
    return copied;
}

Status append_line_to_file(const Path& path, std::string_view line) {
    int fd = ::open(path.c_str(), O_CREAT | O_APPEND | O_RDWR | O_CLOEXEC, 0666);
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
