#pragma once
// Whether a path's metadata can be read (links followed): the test for "is there anything here".
#include "platform/fs.h"

namespace orvane::platform {

bool metadata_readable(const Path& path);

}  // namespace orvane::platform
