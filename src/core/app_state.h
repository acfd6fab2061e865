#pragma once
#include "core/guarded.h"
#include "core/launcher_config.h"
#include "core/session_state.h"
#include "platform/http.h"

namespace orvane {

// One per run, created before the window and never replaced. Member order is fixed.
struct AppState {
    AppState(SessionState session, platform::HttpClientPtr client, LauncherConfig config)
        : session_state(std::move(session)), http_client(std::move(client)), launcher_config(std::move(config)) {}

    Guarded<SessionState> session_state;
    Guarded<platform::HttpClientPtr> http_client;
    Guarded<LauncherConfig> launcher_config;
};

}  // namespace orvane
