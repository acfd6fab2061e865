#pragma once
// Starting the game client by a launch mode of the connected game's file, and inspecting a mode.
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "games/game_config.h"

namespace orvane {

struct LaunchModeInspect {
    std::string mode_id;
    std::string exe;
    std::string cwd;
    bool exe_exists = false;
    bool cwd_exists = false;
};

Json to_json_value(const LaunchModeInspect& inspect);

// The first mode with exactly this id, else the first mode; an error only when there is none.
Expected<LaunchModeConfig> select_launch_mode(const GameConfig& config, const std::string& launch_mode_id);

// The canonical form of `path` when it lies inside the canonical client root (component-wise).
Expected<platform::Path> ensure_inside_client_root(const platform::Path& path, const platform::Path& client_root,
                                                   const std::string& label);

Expected<std::string> launch_client_mode(const std::string& launch_mode_id);
Expected<std::string> launch_game(const std::string& game_id, const std::string& launch_mode_id);

Expected<LaunchModeInspect> inspect_launch_mode_paths(const std::string& launch_mode_id);

}  // namespace orvane
