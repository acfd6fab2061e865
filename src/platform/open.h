#pragma once
// The open facility: hands a web address or a path to the desktop's default handler.
#include <string>

#include "base/result.h"

namespace orvane::platform {

class OpenFacility {
public:
    virtual ~OpenFacility() = default;
    // Started detached, never waited for; an error is the facility's own text.
    virtual Status open(const std::string& target) = 0;
};

// The desktop's default handler (GIO, falling back to xdg-open).
OpenFacility& desktop_open_facility();

}  // namespace orvane::platform
