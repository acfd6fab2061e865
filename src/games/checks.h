#pragma once
// Installation checks of the connected game: folders, the primary program, the host and, in mode
// "dev", TCP probes of the login and game server ports. Problems become items, never errors.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "core/app_state.h"

namespace orvane {

struct CheckItem {
    std::string key;
    bool ok = false;
    std::string message;
};

struct GameStatusResult {
    std::string game_id;
    std::string mode;
    std::vector<CheckItem> checks;
};

Json to_json_value(const CheckItem& item);
Json to_json_value(const GameStatusResult& result);

using PortProbe = std::function<bool(const std::string& host, std::uint16_t port)>;

// Connects to the first address of host:port with the 2-second time-out.
bool tcp_port_reachable(const std::string& host, std::uint16_t port);

// Only the exact mode "dev" adds the two probes; `probe` stands in for tcp_port_reachable in tests.
std::vector<CheckItem> collect_status_checks(const std::string& mode, const PortProbe& probe = tcp_port_reachable);
std::vector<CheckItem> collect_client_config_checks();

Expected<GameStatusResult> check_game_status(AppState& state, const std::string& game_id,
                                             const PortProbe& probe = tcp_port_reachable);
Expected<std::vector<CheckItem>> check_game_client_config(const std::string& game_id);
Expected<std::string> fix_game_client_config(const std::string& game_id);

}  // namespace orvane
