#pragma once
// The dev diagnostics report and the collected game and launcher logs.
#include <string>
#include <vector>

#include "base/result.h"
#include "core/app_state.h"
#include "games/checks.h"

namespace orvane {

std::string build_diagnostics_text(const PortProbe& probe = tcp_port_reachable);
// The report of the diagnostics command (dev only, gated by the command table).
Expected<std::string> run_game_diagnostics();

// "==== <path> ====\n<contents>" for each readable log, in a fixed order.
std::vector<std::string> collect_game_log_sections();
Expected<std::vector<std::string>> read_game_logs(AppState& state);

}  // namespace orvane
