#pragma once
// The page's built files, compiled into the window program (generated at build time).
#include <span>

#include "platform/page_policy.h"

namespace orvane::platform {

std::span<const EmbeddedFile> embedded_page_files();

}  // namespace orvane::platform
