#pragma once
// File-system facility: whole-file reads and writes, atomic replace, folder tests that follow
// links, canonical paths, directory listing in file-system order, lossy path text.
// Error texts are the system's own messages (strerror).
#include <filesystem>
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

Expected<std::string> read_file_bytes(const Path& path);
// Appends the file's bytes to `out`, which grows once to the file's size.
Status append_file_bytes(const Path& path, std::string& out);
// Read whole as UTF-8; invalid UTF-8 is an error.
Expected<std::string> read_text_file(const Path& path);

// Create or truncate, then write everything (no temporary file).
Status write_file(const Path& path, std::string_view bytes);
// Temporary file in the same folder, then rename: a crash never leaves a half-written file.
// A read-only target is refused with the system's message; the new file keeps its permissions.
// Any failure on that way (a full volume while the temporary is filled, say) leaves the file as it
// was and no temporary beside it.
// A file it may read and write that admits no rename way (its folder takes no new file, or it is a
// mount point of its own) is rewritten in place instead and flushed to disk: not atomic against a
// crash, but a write that fails there (a full volume, a quota, a size limit, an error midway)
// leaves the old bytes and answers the first error.
Status write_file_atomic(const Path& path, std::string_view bytes);
// Copies `source` (links followed) over `target` atomically, in bounded memory whatever its size.
// No link is followed at the target: a link found there is an error and stays as it is.
Status copy_file_atomic(const Path& source, const Path& target);
// Removes the temporaries that killed writers of `target` left behind.
void remove_abandoned_temporaries(const Path& target);
// Appends a line that ends in '\n'. When the file ends inside a line (a writer killed in the middle
// of one leaves that), the cut line is ended first, so it never swallows this one.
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
