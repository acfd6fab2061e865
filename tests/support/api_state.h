#pragma once
// An application state whose settings point at a loopback web service, for in-process tests of
// the web-service commands.
#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/dispatcher.h"
#include "core/app_state.h"
#include "platform/http.h"

namespace orvane::testing {

inline std::unique_ptr<AppState> make_api_state(const std::string& api_base_url, const std::string& mode = "player",
                                                const std::string& environment = "development",
                                                long client_timeout_ms = platform::kDefaultTimeoutMs) {
    auto client = platform::make_http_client(client_timeout_ms);
    if (!client)
        throw std::runtime_error(client.error());
    LauncherConfig config{"/tmp/orvane",      "aion35",     "neon-dark",
                          "/tmp/orvane/logs", api_base_url, "https://orvane.example",
                          environment,        mode};
    return std::make_unique<AppState>(SessionState{}, std::move(*client), std::move(config));
}

// Marks a member's lock broken the way a failed command would.
template <class T>
void break_lock(Guarded<T>& guarded) {
    try {
        auto lock = guarded.lock();
        throw std::runtime_error("failure inside the lock");
    } catch (const std::runtime_error&) {}
}

class NoOpen final : public platform::OpenFacility {
public:
    Status open(const std::string&) override { return ok_status(); }
};

// Runs one command through the dispatcher, as the page would.
inline CommandResult dispatch(AppState& state, const std::string& name, const Json& args = Json::object()) {
    NoOpen open;
    CommandContext context{state, open};
    return dispatch_command(context, name, args);
}

}  // namespace orvane::testing
