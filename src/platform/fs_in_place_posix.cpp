// The in-place way of a save: the file rewritten where it stands, for a file that the rename way
// would change (other names, an owner this process cannot give) or cannot replace (a folder that
// takes no new file, a file mounted on its own).
//
// Life cycle of a rewrite in place:
// - the file is opened for reading and writing and locked (flock, exclusive) until it is closed:
//   another launcher's rewrite of it is waited for, a few seconds at most, so two never cut each
//   other's text, and the start's reads of the settings and the hint wait for this one;
// - its old text is read whole, to be put back;
// - a save larger than the file-size limit allows is refused before anything changes;
// - the room for the new text is taken first (reserved, or taken by blanks after the old text): a
//   full volume or a quota refuses it while the file still reads as before;
// - the new text is written over the old in one call, padded with blanks to the old length, and
//   synced; only then is the file cut to the new length and synced again;
// - on a failure midway the old text is put back the same way (when its room can be had again;
//   otherwise the new text stays whole) and the first error is answered;
// - the set-id bits that the write cleared are set again.
// Between any two system calls the file reads as the old text or the new one, either perhaps
// followed by blanks.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/fs.h"
#include "platform/fs_posix_internal.h"

namespace orvane::platform::posix {
namespace {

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

}  // namespace

// Polled rather than waited for in the kernel, so the wait has an end: 500 tries 10 ms apart.
FileLock wait_for_file_lock(int fd, int operation) {
    constexpr int kTries = 500;
    const timespec pause{0, 10'000'000};
    for (int tried = 1;; ++tried) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return FileLock::held;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return FileLock::unsupported;
        if (tried == kTries)
            return FileLock::taken_elsewhere;
        ::nanosleep(&pause, nullptr);
    }
}

// A save that fails puts the old text back (when its room can be had again; otherwise the new text
// stays whole) and answers the first error. A file gone before a byte of it is written (renamed
// away, or stale where another process renamed a file over it) is answered as gone.
WayOutcome overwrite_in_place(const Path& path, std::string_view bytes) {
    int why = 0;
    // Read as well: a file whose old bytes cannot be kept is not rewritten.
    auto opened = open_regular_file(path, O_RDWR | O_NOFOLLOW, &why);
    if (!opened)
        return {Error{opened.error()}, false, target_gone(why)};
    const int fd = *opened;
    // Held until the close; a file system without locks is rewritten unlocked.
    if (wait_for_file_lock(fd, LOCK_EX) == FileLock::taken_elsewhere) {
        ::close(fd);
        return {Error{system_error_text(EWOULDBLOCK)}};
    }
    struct stat before {};
    const mode_t kept_mode = ::fstat(fd, &before) == 0 ? before.st_mode & 07777 : 0;
    std::string old;
    Status done = append_rest_of_file(fd, old, &why);
    const bool gone = !done && target_gone(why);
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
    return {done, false, gone};
}

}  // namespace orvane::platform::posix
