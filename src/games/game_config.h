#pragma once
// Game configuration files: the typed view of the connected game's file, path resolution, and the
// raw files the page reads.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "deployment.h"
#include "platform/fs.h"

namespace orvane {

using deployment::kConnectedGameId;
inline constexpr const char* kGameNotConnected = "Игра не подключена.";

struct LaunchModeConfig {
    std::string id;
    std::string cwd;
    std::string exe;
    std::optional<std::vector<std::string>> args;
    // Ordered by key so entries are always applied in key order.
    std::optional<std::map<std::string, std::string>> env;
};

struct GameConfig {
    std::string clientRoot;
    std::string serverRoot;
    std::uint16_t loginPort = 0;
    std::uint16_t gamePort = 0;
    std::optional<std::string> serverHost;
    std::vector<LaunchModeConfig> clientLaunchModes;
};

// Reads a game file text by the typed reading rules; errors are the JSON reader's messages.
Expected<GameConfig> parse_game_config_text(std::string_view text);

// config/games/aion35.json, read anew on every call.
Expected<GameConfig> load_aion_game_config();

// An absolute path stays as written; anything else is joined to the launcher root. A '\' in the
// text separates components like '/'. Nothing is normalised or tested.
platform::Path resolve_config_path(const std::string& text);

// Every config/games/*.json file as parsed JSON, in listing order.
Expected<std::vector<Json>> list_games();
// One game file as parsed JSON; the id must name a file of the games folder exactly.
Expected<Json> get_game_config(const std::string& game_id);

}  // namespace orvane
