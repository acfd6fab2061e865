#pragma once
// File-system facility: whole-file reads and writes, atomic replace, folder tests that follow
// links, canonical paths, directory listing in file-system order, lossy path text.
// Error texts are the system's own messages (strerror).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane::platform {

using Path = std::filesystem::path;

// The system's message for an errno value.
std::string system_error_text(int error_number);

// The system would read such a path only up to the NUL, so every test of one fails.
bool has_nul_byte(const Path& path);
bool is_existing_dir(const Path& path);   // follows links; any failure counts as no
bool is_existing_file(const Path& path);  // follows links; any failure counts as no
bool is_symbolic_link(const Path& path);  // the path itself, not followed

// Reads take regular files only (links followed): anything else where a file belongs (a pipe, a
// device, a terminal) is refused with this text, and a folder with the system's, at once.
inline constexpr const char* kNotARegularFile = "Not a regular file";

Expected<std::string> read_file_bytes(const Path& path);
// Appends the file's bytes to `out`, which grows once to the file's size.
Status append_file_bytes(const Path& path, std::string& out);
// Read whole as UTF-8; invalid UTF-8 is an error.
Expected<std::string> read_text_file(const Path& path);
// read_text_file for a file the launcher saves and reads back (the settings, the session hint):
// waits, a few seconds at most, for a rewrite in place of it to end, then reads it as it is.
Expected<std::string> read_text_file_locked(const Path& path);
// read_text_file_locked where there may be no file: nothing when there is none at `path` (the
// system's "No such file or directory") or when the one found was replaced meanwhile on a network
// file system ("Stale file handle"). On a FUSE volume an open can answer so while another process
// renames a file over that name, so "nothing" does not mean that nothing is there now.
Expected<std::optional<std::string>> read_text_file_locked_if_there(const Path& path);

// Create or truncate, then write everything (no temporary file). Never waits on a pipe.
Status write_file(const Path& path, std::string_view bytes);
// Temporary file in the same folder, then rename: a crash never leaves a half-written file. The new
// file keeps the owner, group, permission bits, access list and extended attributes of the one it
// replaces; one with an attribute this process cannot read or give a new file is rewritten in
// place, as below. A read-only target is refused with the system's message. Any failure on that
// way (a full volume while the temporary is filled, say) leaves the file as it was and no
// temporary beside it; a temporary's name already taken never fails it.
// A link is followed: the file it names is saved, the link stays. What is there and is not a
// regular file (a device such as /dev/null, a pipe) is written through, never replaced, without
// waiting: a pipe with no reader answers the system's error at once.
// An existing file that the rename way would change, or cannot replace, is rewritten in place
// instead, when the caller may read and write it: one with other names (hard links), one of an
// owner or group this process cannot give a new file, one in a folder that takes no new file, one
// mounted on its own. There a kill leaves the old text or the new one, either perhaps followed by
// blanks (the texts written so are JSON and Markdown, whose readers take them), and a failure (a
// full volume, a quota, the size limit, an error midway, a failed sync) answers the first error
// and puts the old text back, or leaves the new one whole where the old one's room is gone. A
// power loss during such a save can leave a text of several blocks part old, part new.
// Rewrites in place of one file (by two launchers) take turns: one waits a few seconds at most for
// the other, then answers the system's text for a lock taken ("Resource temporarily unavailable").
// A file that is gone when its way comes to it, after the look that chose the way (another process
// renamed it away or renamed a file over it: "No such file or directory", "Stale file handle" on a
// network file system), is planned for again before anything is written, kLooksAtAFileBeingRenamed
// times at most.
Status write_file_atomic(const Path& path, std::string_view bytes);
// On a FUSE volume a file that another process renames over can look gone for a moment: an open
// or a look answers "No such file or directory" while the name is there. Who looks again does so
// this many times at most, pausing before each further look (10 ms after the first, doubling: about
// 1.3 s in all).
inline constexpr int kLooksAtAFileBeingRenamed = 8;
void pause_before_looking_again(int looks_so_far);

// Whether write_new_file made the file or found one there.
enum class NewFile { written, already_there };
// Writes `bytes` as a new file at `path` (a link followed, as by write_file_atomic) only where
// there is none: a file there, or one that another process puts there meanwhile, is never
// replaced and answers already_there. The file takes its name whole: a synced temporary that
// takes the name only where none is (a rename that refuses to replace, else a second name then
// the temporary's removed), with the save's guarantees: no temporary stays, a killed writer's is
// swept. Where the file system has neither (exFAT), the file is made by an exclusive create and
// filled under its lock, so a kill at that moment can leave it empty.
Expected<NewFile> write_new_file(const Path& path, std::string_view bytes);
// Copies `source` (links followed) over `target` atomically, in bounded memory whatever its size.
// No link is followed at the target: a link found there is an error and stays as it is.
Status copy_file_atomic(const Path& source, const Path& target);
// Removes the temporaries that writers of `target` left behind when they were killed: each one that
// no live writer holds locked, whatever process id its name carries.
void remove_abandoned_temporaries(const Path& target);
// Appends a line that ends in '\n', without waiting on a pipe. When the file ends inside a line (a writer killed in the
// middle of one leaves that), the cut line is ended first, so it never swallows this one.
Status append_line_to_file(const Path& path, std::string_view line);
// Creates the folder and, when it lacks one, its parents; a failure is the folder's own.
Status create_dir_all(const Path& path);

Expected<Path> canonicalize(const Path& path);
// Component by component, so /a/root-old is not within /a/root; a trailing separator of the root
// counts for nothing. Texts only: give canonical paths.
bool is_within(const Path& path, const Path& root);
// Entry names in the order the file system lists them.
Expected<std::vector<std::string>> list_dir(const Path& path);

// Path as UTF-8 text, with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string path_text_lossy(const Path& path);

}  // namespace orvane::platform
