// The desktop's default handler: `gio open TARGET`, or `xdg-open TARGET` where GIO's tool is
// missing. Started detached in a new session, so the handler is never waited for and never
// becomes a zombie of the launcher.
#include "platform/open.h"
#include "platform/process.h"

namespace orvane::platform {
namespace {

class DesktopOpen final : public OpenFacility {
public:
    Status open(const std::string& target) override {
        DetachedProcess handler;
        handler.new_session = true;
        handler.quiet = true;
        if (auto gio = locate_program("gio")) {
            handler.program = *gio;
            handler.args = {"open", target};
        } else if (auto xdg = locate_program("xdg-open")) {
            handler.program = *xdg;
            handler.args = {target};
        } else {
            return Error{xdg.error()};
        }
        return start_detached(handler);
    }
};

}  // namespace

OpenFacility& desktop_open_facility() {
    static DesktopOpen facility;
    return facility;
}

}  // namespace orvane::platform
