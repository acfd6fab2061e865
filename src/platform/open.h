#pragma once
// The open facility: hands a web address or a path to the desktop's default handler.
#include <string>

#include "base/result.h"

namespace orvane::platform {

class OpenFacility {
public:
    virtual ~OpenFacility() = default;
    // The handler is started detached and never waited for. An error (nothing opens the target,
    // the handler cannot start) is the desktop's own message.
    virtual Status open(const std::string& target) = 0;
};

// The desktop's default handler, as GIO finds it.
OpenFacility& desktop_open_facility();

}  // namespace orvane::platform
