/*
 * Builds the status and client-config check lists for the connected game, and their JSON forms.
 * Each list loads the game config afresh; if that fails, the list is a single aionConfig item
 * carrying the load error. Status checks test the folders, the first launch mode's program and the
 * host. In mode dev they also run two TCP probes through the PortProbe passed in. Only the
 * connected game id and coming-soon-1 give a status; any other id gives kGameNotConnected.
 */
#include "games/checks.h"

#include "base/unicode_text.h"
#include "deployment.h"
#include "games/game_config.h"
#include "platform/net.h"

namespace orvane {

using platform::path_text_lossy;

Json to_json_value(const CheckItem& item) {
    return Json{{"key", item.key}, {"ok", item.ok}, {"message", item.message}};
}

Json to_json_value(const GameStatusResult& result) {
    Json checks = Json::array();
    for (const auto& item : result.checks) checks.push_back(to_json_value(item));
    return Json{{"game_id", result.game_id}, {"mode", result.mode}, {"checks", std::move(checks)}};
}

// The default probe is a TCP connect bounded by kPortProbeTimeout; it is true only when the
// connect succeeds.
bool tcp_port_reachable(const std::string& host, std::uint16_t port) {
    return platform::tcp_connect_probe(host, port, platform::kPortProbeTimeout);
}

namespace {

constexpr const char* kNoPrimaryMode = "Primary launch mode is not configured";

// ok is whether the resolved path is an existing folder. The message shows the resolved path, not
// the configured text.
CheckItem folder_item(const char* key, const char* caption, const std::string& configured) {
    platform::Path path = resolve_config_path(configured);
    return {key, platform::is_existing_dir(path), std::string(caption) + path_text_lossy(path)};
}

// Only the first launch mode is checked. An empty list gives a failed item whose message is
// kNoPrimaryMode instead of a path.
CheckItem primary_program_item(const char* key, const char* caption, const GameConfig& config) {
    if (config.clientLaunchModes.empty())
        return {key, false, kNoPrimaryMode};
    platform::Path exe = resolve_config_path(config.clientLaunchModes.front().exe);
    return {key, platform::is_existing_file(exe), std::string(caption) + path_text_lossy(exe)};
}

}  // namespace

std::vector<CheckItem> collect_status_checks(const std::string& mode, const PortProbe& probe) {
    auto config = load_aion_game_config();
    if (!config)
        return {{"aionConfig", false, config.error()}};

    // Without serverHost the deployment's default host is used, so the blank check below fails
    // only for a configured host that is blank.
    std::string host = config->serverHost ? *config->serverHost : deployment::kDefaultGameHost;
    std::string host_text = utf8_lossy(host);
    std::vector<CheckItem> items;
    items.push_back(folder_item("clientRoot", "Client root: ", config->clientRoot));
    items.push_back(folder_item("serverRoot", "Server root: ", config->serverRoot));
    items.push_back(primary_program_item("launchMode", "Primary launcher: ", *config));
    items.push_back(
        {"serverHost", !is_blank_text(host), "Aion host: " + host_text + ":" + std::to_string(config->loginPort)});
    // Port probes run only in mode dev, so a status request in player mode opens no connections.
    if (mode == "dev") {
        items.push_back({"loginPortReachable", probe(host, config->loginPort),
                         "TCP check: " + host_text + ":" + std::to_string(config->loginPort)});
        items.push_back({"gamePortReachable", probe(host, config->gamePort),
                         "TCP check: " + host_text + ":" + std::to_string(config->gamePort)});
    }
    return items;
}

std::vector<CheckItem> collect_client_config_checks() {
    auto config = load_aion_game_config();
    if (!config)
        return {{"aionConfig", false, config.error()}};
    return {primary_program_item("clientLauncher", "Launcher executable: ", *config),
            folder_item("clientRoot", "Client root: ", config->clientRoot)};
}

Expected<GameStatusResult> check_game_status(AppState& state, const std::string& game_id, const PortProbe& probe) {
    std::string mode;
    {
        // The mode is copied inside its own block so the settings lock is released before the
        // checks, which touch the disk and may wait on probes.
        ORVANE_TRY_LET(lock, state.launcher_config.lock_or_error());
        mode = lock->mode;
    }
    if (game_id == kConnectedGameId)
        return GameStatusResult{game_id, mode, collect_status_checks(mode, probe)};
    // coming-soon-1 gets a status with the current mode and an empty check list.
    if (game_id == "coming-soon-1")
        return GameStatusResult{game_id, mode, {}};
    return Error{kGameNotConnected};
}

Expected<std::vector<CheckItem>> check_game_client_config(const std::string& game_id) {
    if (game_id != kConnectedGameId)
        return Error{kGameNotConnected};
    return collect_client_config_checks();
}

Expected<std::string> fix_game_client_config(const std::string& game_id) {
    if (game_id != kConnectedGameId)
        return Error{kGameNotConnected};
    // The connected game always gets this error, and nothing on disk is changed.
    return Error{
        "Автоисправление production client config отключено: используйте bootstrap config и release-пакет "
        "клиента."};
}

}  // namespace orvane
