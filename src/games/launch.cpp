/*
 * Starts the game client from a launch mode of the connected game's config. The config is loaded
 * and a mode is chosen by select_launch_mode. Its exe and cwd are resolved against the launcher
 * root and confined to the client root by ensure_inside_client_root, and then a detached process
 * is started. inspect_launch_mode_paths shares the loading and the selection, but it only resolves
 * the paths and tests them, with no client-root check.
 */
#include "games/launch.h"

#include "platform/process.h"

namespace orvane {

using platform::Path;
using platform::path_text_lossy;

Json to_json_value(const LaunchModeInspect& inspect) {
    return Json{{"mode_id", inspect.mode_id},
                {"exe", inspect.exe},
                {"cwd", inspect.cwd},
                {"exe_exists", inspect.exe_exists},
                {"cwd_exists", inspect.cwd_exists}};
}

Expected<LaunchModeConfig> select_launch_mode(const GameConfig& config, const std::string& launch_mode_id) {
    // With no modes configured, the error names the requested id, although the cause is the empty
    // list.
    if (config.clientLaunchModes.empty())
        return Error{"Launch mode not found: " + launch_mode_id};
    for (const auto& mode : config.clientLaunchModes) {
        if (mode.id == launch_mode_id)
            return mode;
    }
    // An unknown id falls back to the first mode: with modes "default" and "windowed", the id "x"
    // selects "default".
    return config.clientLaunchModes.front();
}

Expected<Path> ensure_inside_client_root(const Path& path, const Path& client_root, const std::string& label) {
    // Both sides are canonicalised, so links and ".." are resolved before the comparison; a path
    // that does not exist fails here as "not found".
    auto canonical = platform::canonicalize(path);
    if (!canonical)
        return Error{label + " not found: " + path_text_lossy(path)};
    auto canonical_root = platform::canonicalize(client_root);
    if (!canonical_root)
        return Error{"Client root not found: " + path_text_lossy(client_root)};
    if (!platform::is_within(*canonical, *canonical_root)) {
        return Error{label + " is outside client root: " + path_text_lossy(*canonical)};
    }
    return *canonical;
}

Expected<std::string> launch_client_mode(const std::string& launch_mode_id) {
    ORVANE_TRY_LET(config, load_aion_game_config());
    ORVANE_TRY_LET(mode, select_launch_mode(config, launch_mode_id));

    Path client_root = resolve_config_path(config.clientRoot);
    ORVANE_TRY_LET(program,
                   ensure_inside_client_root(resolve_config_path(mode.exe), client_root, "Launcher executable"));
    ORVANE_TRY_LET(cwd, ensure_inside_client_root(resolve_config_path(mode.cwd), client_root, "Launcher cwd"));
    // These type checks run on the canonical paths, so a directory given as exe passes confinement
    // but fails here.
    if (!platform::is_existing_file(program)) {
        return Error{"Launcher executable is not a file: " + path_text_lossy(program)};
    }
    if (!platform::is_existing_dir(cwd))
        return Error{"Launcher cwd is not a directory: " + path_text_lossy(cwd)};

    platform::DetachedProcess process;
    process.program = program.native();
    if (mode.args)
        process.args = *mode.args;
    process.cwd = cwd;
    if (mode.env) {
        // Entries are added in map key order, and each name appears once because map keys are
        // unique.
        for (const auto& [name, value] : *mode.env) process.env.emplace_back(name, value);
    }
    ORVANE_TRY(platform::start_detached(process));
    // The text names the mode actually used, which differs from the requested id after a fallback.
    return "Aion launch started via " + mode.id;
}

Expected<std::string> launch_game(const std::string& game_id, const std::string& launch_mode_id) {
    if (game_id != kConnectedGameId)
        return Error{kGameNotConnected};
    return launch_client_mode(launch_mode_id);
}

Expected<LaunchModeInspect> inspect_launch_mode_paths(const std::string& launch_mode_id) {
    ORVANE_TRY_LET(config, load_aion_game_config());
    ORVANE_TRY_LET(mode, select_launch_mode(config, launch_mode_id));
    Path exe = resolve_config_path(mode.exe);
    Path cwd = resolve_config_path(mode.cwd);
    // These paths are neither canonicalised nor checked against the client root, so a mode that
    // points outside it still reports its paths.
    return LaunchModeInspect{mode.id, path_text_lossy(exe), path_text_lossy(cwd), platform::is_existing_file(exe),
                             platform::is_existing_dir(cwd)};
}

}  // namespace orvane
