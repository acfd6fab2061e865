// What is left of the POSIX file facility once reads, temporaries and the two ways of a save have
// files of their own: raw writes shared by them all, path tests, plain writes and appends, folders,
// canonical paths and listings.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "base/unicode_text.h"
#include "platform/fs.h"
#include "platform/fs_posix_internal.h"

namespace orvane::platform {

namespace posix {

Error errno_error() { return Error{system_error_text(errno)}; }

bool target_gone(int error_number) { return error_number == ENOENT || error_number == ESTALE; }

Status write_all(int fd, std::string_view bytes, std::optional<off_t> at) {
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

}  // namespace posix

using posix::errno_error;
using posix::write_all_and_close;
using posix::write_with_flags;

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

void pause_before_looking_again(int looks_so_far) {
    const long milliseconds = 10L << std::min(std::max(looks_so_far - 1, 0), kLooksAtAFileBeingRenamed);
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
}

Status write_file(const Path& path, std::string_view bytes) { return write_with_flags(path, bytes, O_CREAT | O_TRUNC); }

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
