#include "games/actions.h"

#include "core/launcher_root.h"
#include "games/game_config.h"
#include "platform/process.h"

namespace orvane {

namespace {

// The script is a Windows batch file by name; here it is handed to the POSIX shell.
constexpr const char* kActionScriptName = "Start_Local_DockerDB.bat";
constexpr const char* kActionShell = "/bin/sh";

}  // namespace

Expected<std::string> run_aion_action(const std::string& action_id) {
    // The parent by the path's text alone: links and ".." are not resolved.
    platform::Path root = resolve_launcher_root();
    if (root.has_relative_path() && root.filename().empty())
        root = root.parent_path();
    platform::Path base = root.has_relative_path() ? root.parent_path() : root;
    if (action_id != "startGame" && action_id != "startLogin" && action_id != "startDatabase") {
        return Error{"Unknown Aion action: " + action_id};
    }
    platform::Path script = base / "Orvane_Aion" / kActionScriptName;
    std::string script_text = platform::path_text_lossy(script);
    if (!platform::is_existing_file(script))
        return Error{"Action script not found: " + script_text};

    // The script runs on its own, like one in a console window of its own: a new session, not waited for.
    platform::DetachedProcess process;
    process.program = kActionShell;
    process.args = {script.native()};
    process.new_session = true;
    ORVANE_TRY(platform::start_detached(process));
    return "Started " + action_id + " via " + script_text;
}

Expected<std::string> run_game_action(const std::string& game_id, const std::string& action_id) {
    if (game_id != kConnectedGameId)
        return Error{kGameNotConnected};
    return run_aion_action(action_id);
}

}  // namespace orvane
