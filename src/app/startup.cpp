/*
 * Builds the application state in a fixed order: it first clears temporaries left by an
 * interrupted write of the config and session-hint files, then loads the config, creates the HTTP
 * client and reads the session hint. A config or client failure returns an Error; the session hint
 * has no failure path here.
 */
#include "app/startup.h"

#include "base/json.h"
#include "core/launcher_root.h"
#include "core/session_hint.h"
#include "core/settings_file.h"
#include "platform/fs.h"

namespace orvane {

Expected<std::unique_ptr<AppState>> start_up() {
    // A run killed while writing leaves its temporaries behind.
    for (const auto& file : {launcher_config_file_path(), session_hint_file_path()}) {
        platform::remove_abandoned_temporaries(file);
    }
    auto config = load_launcher_config_file();
    if (!config)
        return Error{"failed to load launcher config: " + debug_quote(config.error())};

    auto client = platform::make_http_client();
    if (!client)
        return Error{"failed to create the HTTP client: " + client.error()};

    SessionState session = load_session_hint();
    return std::make_unique<AppState>(std::move(session), std::move(*client), std::move(*config));
}

}  // namespace orvane
