#pragma once
// Where the process stands: current folder, own executable, environment, temporary folder.
#include <optional>
#include <string>

#include "platform/fs.h"

namespace orvane::platform {

std::optional<Path> current_dir();                     // none when the current folder cannot be read
std::optional<Path> executable_path();                 // none when the executable's path cannot be read
std::optional<std::string> env_var(const char* name);  // raw value; none when unset
// The system's temporary folder (TMPDIR, else /tmp); not checked for existence.
Path temp_dir();

}  // namespace orvane::platform
