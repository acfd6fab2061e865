// Whole-file reads.
//
// Life cycle of a read:
// - open_regular_file() opens the path without waiting (O_NONBLOCK) and keeps it only when it is a
//   regular file: a folder answers the system's "Is a directory", anything else (a pipe, a device,
//   a terminal) "Not a regular file", before a byte is read;
// - append_rest_of_file() reserves room for the file's size once and reads it to its end (files
//   that report no size, as under /proc, are read to their end all the same);
// - the caller closes it. read_text_file() then refuses what is not valid UTF-8.
// read_text_file_locked(), for the files the launcher saves and reads back at its start, takes a
// shared lock (flock) on the file between the open and the read, so that a rewrite in place of it
// (which holds the exclusive one) is waited for; the close lets it go. Its _if_there form tells a
// file that is not there (or went stale) from one that cannot be read.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/unicode_text.h"
#include "platform/fs.h"
#include "platform/fs_posix_internal.h"

namespace orvane::platform {

namespace posix {

Status append_rest_of_file(int fd, std::string& out, int* error_number) {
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
            if (error_number)
                *error_number = errno;
            return errno_error();
        }
        if (n == 0)
            return ok_status();
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// A pipe or a device where a file belongs would hold the thread for good (no writer, a terminal)
// or never end (/dev/zero).
Expected<int> open_regular_file(const Path& path, int flags, int* error_number) {
    int why = 0;
    std::optional<Error> refused;
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = errno;
        refused = Error{system_error_text(why)};
    } else if (S_ISDIR(st.st_mode)) {
        why = EISDIR;
        refused = Error{system_error_text(why)};
    } else if (!S_ISREG(st.st_mode)) {
        refused = Error{kNotARegularFile};
    }
    if (!refused)
        return fd;
    if (fd >= 0)
        ::close(fd);
    if (error_number)
        *error_number = why;
    return *refused;
}

}  // namespace posix

using posix::append_rest_of_file;
using posix::open_regular_file;

namespace {

// `lock` LOCK_SH waits for a rewrite in place of the file before the read; 0 reads at once. A
// failure's errno value goes to `error_number` when given.
Status append_regular_file(const Path& path, std::string& out, int lock, int* error_number = nullptr) {
    ORVANE_TRY_LET(fd, open_regular_file(path, O_RDONLY, error_number));
    // A lock held past the wait is read through: a refused read would have the start write its
    // defaults over the file.
    if (lock != 0)
        (void)posix::wait_for_file_lock(fd, lock);
    Status read = append_rest_of_file(fd, out, error_number);
    ::close(fd);
    return read;
}

}  // namespace

Status append_file_bytes(const Path& path, std::string& out) { return append_regular_file(path, out, 0); }

Expected<std::string> read_file_bytes(const Path& path) {
    std::string data;
    ORVANE_TRY(append_file_bytes(path, data));
    return data;
}

namespace {

Expected<std::string> valid_utf8(Expected<std::string> bytes) {
    if (bytes && !is_valid_utf8(*bytes))
        return Error{"stream did not contain valid UTF-8"};
    return bytes;
}

}  // namespace

Expected<std::string> read_text_file(const Path& path) { return valid_utf8(read_file_bytes(path)); }

Expected<std::string> read_text_file_locked(const Path& path) {
    std::string bytes;
    ORVANE_TRY(append_regular_file(path, bytes, LOCK_SH));
    return valid_utf8(std::move(bytes));
}

Expected<std::optional<std::string>> read_text_file_locked_if_there(const Path& path) {
    std::string bytes;
    int error_number = 0;
    if (Status read = append_regular_file(path, bytes, LOCK_SH, &error_number); !read) {
        if (posix::target_gone(error_number))
            return std::optional<std::string>();
        return Error{read.error()};
    }
    ORVANE_TRY_LET(text, valid_utf8(std::move(bytes)));
    return std::optional<std::string>(std::move(text));
}

}  // namespace orvane::platform
