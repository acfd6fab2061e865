/*
 * Answers whether stat, following links, finds anything at a path; a path holding a NUL byte never
 * does.
 */
#include <sys/stat.h>

#include "platform/fs_metadata.h"

namespace orvane::platform {

bool metadata_readable(const Path& path) {
    struct stat st;
    return !has_nul_byte(path) && ::stat(path.c_str(), &st) == 0;
}

}  // namespace orvane::platform
