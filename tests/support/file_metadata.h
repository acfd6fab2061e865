#pragma once
// What a file carries beside its text, for tests of what a save keeps: device nodes of the test's
// own.
#include <string>

#include "support/test_support.h"

namespace orvane::testing {

// A character device like /dev/null (1:3) at `path`, readable and writable by anyone; gives the
// system's text when the machine makes none (not root, a user namespace) or its file system opens
// none there (nodev), else an empty text.
std::string make_null_device(const Path& path);

}  // namespace orvane::testing
