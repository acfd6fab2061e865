// Placeholder until the open facility lands.
#include "platform/open.h"

namespace orvane::platform {
namespace {
class DesktopOpen final : public OpenFacility {
public:
    Status open(const std::string&) override { return Error{"open facility not available"}; }
};
}  // namespace

OpenFacility& desktop_open_facility() {
    static DesktopOpen facility;
    return facility;
}

}  // namespace orvane::platform
