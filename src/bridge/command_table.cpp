/*
 * Builds the bridge's command table, where each row pairs an exact command name with an access
 * gate, a pace and a body. `command` reads each row's argument specs off the lambda's parameter
 * types, so arguments decode in parameter order. Rows given no pace are quick, and kWaitsOnOutside
 * marks bodies that wait on the outside world. Gates come from kAnyone, require_dev_mode() or
 * dev_only with its own message text. Some names share a body: get_launcher_settings and
 * load_launcher_config, and also open_url and open_path.
 */
#include "bridge/command_binding.h"
#include "bridge/dispatcher.h"

// Command bodies by subsystem.
#include "core/launcher_log.h"
#include "core/mode.h"
#include "core/open_scope.h"
#include "core/resolved_paths.h"
#include "core/session_commands.h"
#include "core/session_hint.h"
#include "core/settings_commands.h"
#include "core/settings_file.h"
#include "games/actions.h"
#include "games/checks.h"
#include "games/diagnostics.h"
#include "games/game_config.h"
#include "games/launch.h"
#include "games/support_bundle.h"
#include "orvane_api/contract_capture.h"
#include "orvane_api/redaction.h"
#include "orvane_api/requests.h"
#include "orvane_api/smoke_test.h"

namespace orvane {
namespace {

using C = CommandContext;

}  // namespace

// The command surface: exact names, the access gate, whether the body waits on the outside world,
// and the body; each body parameter carries its argument key and kind, in decode order.
const std::vector<CommandRow>& command_table() {
    // The static local is built on the first call, and C++ runs that initialisation once even if
    // the first calls overlap. Later calls reuse the same vector. A declared parameter stays a
    // required argument even when its body ignores it. For example, read_game_logs still needs
    // "gameId" as a string and "lines" as a non-negative integer, and export_support_bundle needs
    // a boolean "includeAionLogs", or the call fails at decoding before the body runs.
    static const std::vector<CommandRow> rows = {
        command("get_launcher_settings", kAnyone, [](C& c) { return get_launcher_settings(c.state); }),
        command("load_launcher_config", kAnyone, [](C& c) { return get_launcher_settings(c.state); }),
        command("update_launcher_settings", kAnyone,
                [](C& c, AnyValue<"partialSettings"> partial) { return update_launcher_settings(c.state, partial); }),
        command("reset_launcher_settings", kAnyone, [](C& c) { return reset_launcher_settings(c.state); }),
        command("get_launcher_mode", kAnyone, [](C& c) { return get_launcher_mode(c.state); }),
        command("set_launcher_mode", kAnyone, [](C& c, Text<"mode"> mode) { return set_launcher_mode(c.state, mode); }),
        command("session_get_status", kAnyone, [](C& c) { return session_get_status(c.state); }),
        command("session_restore", kAnyone, [](C& c) { return session_restore(c.state); }),
        command("session_clear", kAnyone, [](C& c) { return session_clear(c.state); }),
        command("session_store_secure", kAnyone,
                [](C& c, Flag<"rememberMe"> remember, MaybeText<"loginHint"> hint) {
                    // remember and hint are BoundArg wrappers over references into the decoded
                    // argument list. Passing them converts them implicitly to const bool& and
                    // const std::optional<std::string>&, and those references are meant to last
                    // only for the body's call.
                    return session_store_secure(c.state, remember, hint);
                }),
        command("write_launcher_log", kAnyone, [](C&, Text<"message"> message) { return write_launcher_log(message); }),
        command("write_launcher_log_level", kAnyone,
                [](C&, Text<"level"> level, Text<"area"> area, Text<"message"> message, MaybeText<"details"> details) {
                    // The four keys decode in the order written: level, area, message, then
                    // details. Only details may be left out or set to null, and either way it
                    // arrives as an empty optional. A non-string details is still a type error.
                    // This body ignores the context.
                    return write_launcher_log_level(level, area, message, details);
                }),
        command("clear_launcher_log", kAnyone, [](C&) { return clear_launcher_log(); }),
        command("open_url", kAnyone, [](C& c, Text<"url"> url) { return open_in_scope(c.state, c.open, url); }),
        command("open_path", kAnyone, [](C& c, Text<"path"> path) { return open_in_scope(c.state, c.open, path); }),
        command("open_project_path", require_dev_mode(),
                [](C& c, Text<"pathKey"> key) { return open_project_path(c.state, c.open, key); }),
        command("get_launcher_resolved_paths", require_dev_mode(), [](C&) { return get_launcher_resolved_paths(); }),
        command("list_games", kAnyone, [](C&) { return list_games(); }),
        command("get_game_config", kAnyone, [](C&, Text<"gameId"> game) { return get_game_config(game); }),
        command("launch_game", kAnyone, kWaitsOnOutside,
                [](C&, Text<"gameId"> game, Text<"launchModeId"> mode) { return launch_game(game, mode); }),
        command("inspect_launch_mode", kAnyone,
                [](C&, Text<"launchModeId"> mode) { return inspect_launch_mode_paths(mode); }),
        command("run_game_action", dev_only("{} is available only in Dev / Operator mode"), kWaitsOnOutside,
                [](C&, Text<"gameId"> game, Text<"actionId"> action) { return run_game_action(game, action); }),
        command("check_game_status", kAnyone, kWaitsOnOutside,
                [](C& c, Text<"gameId"> game) { return check_game_status(c.state, game); }),
        command("check_game_client_config", kAnyone,
                [](C&, Text<"gameId"> game) { return check_game_client_config(game); }),
        command("fix_game_client_config", dev_only("{} is available only in Dev mode"),
                [](C&, Text<"gameId"> game) { return fix_game_client_config(game); }),
        command("run_game_diagnostics", dev_only("{} is available only in Dev mode"), kWaitsOnOutside,
                [](C&, Text<"gameId">) { return run_game_diagnostics(); }),
        command("read_game_logs", kAnyone,
                [](C& c, Text<"gameId">, Count<"lines">) { return read_game_logs(c.state); }),
        command("export_support_bundle", dev_only("Export support bundle is available only in Dev mode"),
                [](C&, Flag<"includeAionLogs">) { return export_support_bundle(); }),
        command("orvane_login", kAnyone, kWaitsOnOutside,
                [](C& c, Text<"emailOrUsername"> login, Text<"password"> password, Flag<"rememberMe"> remember,
                   MaybeText<"twoFactorCode"> code) { return orvane_login(c.state, login, password, remember, code); }),
        command("orvane_logout", kAnyone, kWaitsOnOutside, [](C& c) { return orvane_logout(c.state); }),
        command("orvane_get_me", kAnyone, kWaitsOnOutside, [](C& c) { return orvane_get_me(c.state); }),
        command("orvane_get_bootstrap", kAnyone, kWaitsOnOutside, [](C& c) { return orvane_get_bootstrap(c.state); }),
        command("orvane_create_launch_token", kAnyone, kWaitsOnOutside,
                [](C& c, Text<"gameId"> game) { return orvane_create_launch_token(c.state, game); }),
        command("orvane_get_game_link_status", kAnyone, kWaitsOnOutside,
                [](C& c) { return orvane_get_game_link_status(c.state); }),
        command("orvane_create_game_link_code", kAnyone, kWaitsOnOutside,
                [](C& c) { return orvane_create_game_link_code(c.state); }),
        command("orvane_confirm_game_link_code", kAnyone, kWaitsOnOutside,
                [](C& c, Text<"code"> code) { return orvane_confirm_game_link_code(c.state, code); }),
        command("orvane_unlink_game_account", kAnyone, kWaitsOnOutside,
                [](C& c) { return orvane_unlink_game_account(c.state); }),
        command("orvane_get_achievements", kAnyone, kWaitsOnOutside,
                [](C& c) { return orvane_get_achievements(c.state); }),
        command("orvane_get_rewards", kAnyone, kWaitsOnOutside, [](C& c) { return orvane_get_rewards(c.state); }),
        command("orvane_get_customization", kAnyone, kWaitsOnOutside,
                [](C& c) { return orvane_get_customization(c.state); }),
        command("orvane_get_stats", kAnyone, kWaitsOnOutside, [](C& c) { return orvane_get_stats(c.state); }),
        command("orvane_redact_json", require_dev_mode(),
                [](C&, AnyValue<"value"> value) { return orvane_redact_json(value); }),
        command("orvane_capture_contract", require_dev_mode(), kWaitsOnOutside,
                [](C& c, Text<"endpointKey"> key) { return orvane_capture_contract(c.state, key); }),
        command("orvane_capture_all_contracts", require_dev_mode(), kWaitsOnOutside,
                [](C& c) { return orvane_capture_all_contracts(c.state); }),
        command("orvane_api_smoke_test", require_dev_mode(), kWaitsOnOutside,
                [](C& c) { return orvane_api_smoke_test(c.state); }),
        command("api_health_check", require_dev_mode(), kWaitsOnOutside,
                [](C& c) { return api_health_check(c.state); }),
    };
    // Every caller gets a reference to the same const vector, so rows cannot change after the
    // first build and the references stay valid for the rest of the program.
    return rows;
}

}  // namespace orvane
