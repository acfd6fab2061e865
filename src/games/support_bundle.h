#pragma once
// The dev support bundle: a folder of copies under support-bundles, named by the local time.
#include <string>

#include "base/result.h"
#include "platform/fs.h"

namespace orvane {

// Copies source to bundle/name, replacing a file of that name (a link there is an error, never
// followed); nothing when the source's metadata cannot be read.
Status copy_into_bundle(const platform::Path& bundle, const platform::Path& source, const std::string& name);

Expected<std::string> export_support_bundle();

}  // namespace orvane
