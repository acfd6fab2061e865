// The desktop's default handler, found and started through GIO as `gio open` does: a web address
// goes to the handler of its scheme, a path to that of its content type. Asking GIO here rather
// than starting its tool means a target nothing can open comes back as GIO's own message.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include "platform/open.h"
#include "platform/process.h"

namespace orvane::platform {
namespace {

// In the handler, just before it starts: a session of its own, away from the launcher's terminal.
void start_own_session(gpointer) { ::setsid(); }

Error error_from(const GError* error) { return Error{error ? error->message : "unknown error"}; }

// GIO spawns without keeping the child (an intermediate process is reaped at once), so the handler
// is adopted by init and never becomes a zombie of the launcher. Its input and output go nowhere.
Status launch(GAppInfo* handler, const char* uri) {
    GList uris{const_cast<char*>(uri), nullptr, nullptr};
    g_autoptr(GError) error = nullptr;
    gboolean started;
    if (G_IS_DESKTOP_APP_INFO(handler)) {
        const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        started = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(handler), &uris, nullptr, flags,
                                                            start_own_session, nullptr, nullptr, nullptr, &error);
    } else {
        started = g_app_info_launch_uris(handler, &uris, nullptr, &error);
    }
    if (!started)
        return error_from(error);
    return ok_status();
}

class DesktopOpen final : public OpenFacility {
public:
    Status open(const std::string& target) override {
        if (target.find('\0') != std::string::npos)
            return Error{kNulByteInText};
        // A text with a scheme is handed over as it stands; anything else is a path.
        g_autofree char* scheme = g_uri_parse_scheme(target.c_str());
        g_autoptr(GFile) file = nullptr;
        g_autofree char* uri = nullptr;
        g_autoptr(GAppInfo) handler = nullptr;
        if (scheme) {
            uri = g_strdup(target.c_str());
            handler = g_app_info_get_default_for_uri_scheme(scheme);
            if (!handler)
                file = g_file_new_for_uri(uri);
        } else {
            file = g_file_new_for_commandline_arg(target.c_str());
            uri = g_file_get_uri(file);
        }
        if (!handler) {
            g_autoptr(GError) error = nullptr;
            handler = g_file_query_default_handler(file, nullptr, &error);
            if (!handler)
                return error_from(error);
        }
        return launch(handler, uri);
    }
};

}  // namespace

OpenFacility& desktop_open_facility() {
    static DesktopOpen facility;
    return facility;
}

}  // namespace orvane::platform
