#pragma once
// What the POSIX file sources share among themselves: raw writes, the regular-file open of the
// reads, temporaries, extended attributes and the two ways of a save. Not for the layers above.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace orvane::platform::posix {

Error errno_error();

// Writes every byte, at the file position or, when `at` is given, from that offset on.
Status write_all(int fd, std::string_view bytes, std::optional<off_t> at = std::nullopt);
// Writes all bytes and closes the file; a failed close after a good write is the error.
Status write_all_and_close(int fd, std::string_view bytes);
// Opens `path` for writing with `flags`, never waiting on a pipe, and writes all bytes.
Status write_with_flags(const Path& path, std::string_view bytes, int flags);

// Reads the rest of an open file into `out`; a failure's errno value goes to `error_number` when
// given.
Status append_rest_of_file(int fd, std::string& out, int* error_number = nullptr);
// Opens a file that is to be read, without waiting, and only when it is a regular file; a
// refusal's errno value goes to `error_number` when given (0 for what is not a regular file).
Expected<int> open_regular_file(const Path& path, int flags, int* error_number = nullptr);

// An extended attribute of a file: its full name ("user.origin", "system.posix_acl_access") and value.
struct ExtendedAttribute {
    std::string name;
    std::string value;
};

// What a replacement keeps of the file it replaces.
struct KeptAttributes {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::vector<ExtendedAttribute> extended;  // the access list last
};

// Every extended attribute of `path` (links followed), the access list last; an error when one is
// listed that cannot be read. None where the file system has none.
Expected<std::vector<ExtendedAttribute>> read_extended_attributes(const Path& path);
// Gives the file open as `fd` these attributes where it lacks them, and takes off an access list
// that `attributes` lacks; the first refusal is the error.
Status carry_extended_attributes(int fd, const std::vector<ExtendedAttribute>& attributes);

// Whether `path` (not followed) still names the file open as `fd`.
bool names_open_file(const Path& path, int fd);

// A new temporary beside `target`, open for writing and locked; fd < 0 when none could be made,
// with the system's errno value in `error_number`.
struct Temporary {
    Path path;
    int fd = -1;
    int error_number = 0;
};
Temporary make_temporary(const Path& target);

// Whether a call that named the target answered that it is gone: removed or renamed away
// (ENOENT), or replaced by a rename on a network file system (ESTALE).
bool target_gone(int error_number);

// A way's answer. `refused_here` when it stopped, the target untouched, at what only trying tells:
// a folder that takes no new file, a file that is a mount point, an owner or an attribute that the
// system refuses the new file; the file itself may be rewritten in place then. `target_gone` when
// it stopped, the target untouched by it, as the file it was planned for was gone: another process
// renamed a file over it or removed it since the look, so the save may be planned again.
struct WayOutcome {
    Status status;
    bool refused_here = false;
    bool target_gone = false;
};
// Fills a new temporary beside `path` and renames it over `path`; `kept` (when given) becomes the
// new file's owner, group, permission bits and extended attributes.
WayOutcome replace_through_temporary(const Path& path, const std::optional<KeptAttributes>& kept,
                                     const std::function<Status(int fd)>& fill);
// Fills a new temporary beside `path` and gives it that name only where there is none (see
// write_new_file).
Expected<NewFile> place_new_through_temporary(const Path& path, std::string_view bytes);

// Rewrites an existing file where it stands, under an exclusive lock on it.
WayOutcome overwrite_in_place(const Path& path, std::string_view bytes);

// How a wait for the lock on a file rewritten in place ended.
enum class FileLock { held, taken_elsewhere, unsupported };
// Takes flock `operation` (LOCK_SH or LOCK_EX) on `fd`, waiting a few seconds at most while
// another holds it. A file system without locks answers unsupported.
FileLock wait_for_file_lock(int fd, int operation);

}  // namespace orvane::platform::posix
