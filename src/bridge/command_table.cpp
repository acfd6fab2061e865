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

using A = ArgKind;
using C = CommandContext;
using D = DecodedArgs;

}  // namespace

// The command surface: exact names, argument keys and kinds in decode order, and the body.
const std::vector<CommandRow>& command_table() {
    static const std::vector<CommandRow> rows = {
        {"get_launcher_settings", {}, [](C& c, const D&) { return to_command_result(get_launcher_settings(c.state)); }},
        {"load_launcher_config", {}, [](C& c, const D&) { return to_command_result(get_launcher_settings(c.state)); }},
        {"update_launcher_settings", {{"partialSettings", A::JsonValue}},
         [](C& c, const D& a) { return to_command_result(update_launcher_settings(c.state, a.json(0))); }},
        {"reset_launcher_settings", {}, [](C& c, const D&) { return to_command_result(reset_launcher_settings(c.state)); }},
        {"get_launcher_mode", {}, [](C& c, const D&) { return to_command_result(get_launcher_mode(c.state)); }},
        {"set_launcher_mode", {{"mode", A::Text}},
         [](C& c, const D& a) { return to_command_result(set_launcher_mode(c.state, a.text(0))); }},
        {"session_get_status", {}, [](C& c, const D&) { return to_command_result(session_get_status(c.state)); }},
        {"session_restore", {}, [](C& c, const D&) { return to_command_result(session_restore(c.state)); }},
        {"session_clear", {}, [](C& c, const D&) { return to_command_result(session_clear(c.state)); }},
        {"session_store_secure", {{"rememberMe", A::Boolean}, {"loginHint", A::OptionalText}},
         [](C& c, const D& a) {
             return to_command_result(session_store_secure(c.state, a.boolean(0), a.optional_text(1)));
         }},
        {"write_launcher_log", {{"message", A::Text}},
         [](C&, const D& a) { return to_command_result(write_launcher_log(a.text(0))); }},
        {"write_launcher_log_level", {{"level", A::Text}, {"area", A::Text}, {"message", A::Text}, {"details", A::OptionalText}},
         [](C&, const D& a) {
             return to_command_result(write_launcher_log_level(a.text(0), a.text(1), a.text(2), a.optional_text(3)));
         }},
        {"clear_launcher_log", {}, [](C&, const D&) { return to_command_result(clear_launcher_log()); }},
        {"open_url", {{"url", A::Text}},
         [](C& c, const D& a) { return to_command_result(open_in_scope(c.state, c.open, a.text(0))); }},
        {"open_path", {{"path", A::Text}},
         [](C& c, const D& a) { return to_command_result(open_in_scope(c.state, c.open, a.text(0))); }},
        {"open_project_path", {{"pathKey", A::Text}},
         [](C& c, const D& a) { return to_command_result(open_project_path(c.state, c.open, a.text(0))); }},
        {"get_launcher_resolved_paths", {},
         [](C& c, const D&) { return to_command_result(get_launcher_resolved_paths(c.state)); }},
        {"list_games", {}, [](C&, const D&) { return to_command_result(list_games()); }},
        {"get_game_config", {{"gameId", A::Text}}, [](C&, const D& a) { return to_command_result(get_game_config(a.text(0))); }},
        {"launch_game", {{"gameId", A::Text}, {"launchModeId", A::Text}},
         [](C&, const D& a) { return to_command_result(launch_game(a.text(0), a.text(1))); }},
        {"inspect_launch_mode", {{"launchModeId", A::Text}},
         [](C&, const D& a) { return to_command_result(inspect_launch_mode_paths(a.text(0))); }},
        {"run_game_action", {{"gameId", A::Text}, {"actionId", A::Text}},
         [](C& c, const D& a) { return to_command_result(run_game_action(c.state, a.text(0), a.text(1))); }},
        {"check_game_status", {{"gameId", A::Text}},
         [](C& c, const D& a) { return to_command_result(check_game_status(c.state, a.text(0))); }},
        {"check_game_client_config", {{"gameId", A::Text}},
         [](C&, const D& a) { return to_command_result(check_game_client_config(a.text(0))); }},
        {"fix_game_client_config", {{"gameId", A::Text}},
         [](C& c, const D& a) { return to_command_result(fix_game_client_config(c.state, a.text(0))); }},
        {"run_game_diagnostics", {{"gameId", A::Text}},
         [](C& c, const D&) { return to_command_result(run_game_diagnostics(c.state)); }},
        {"read_game_logs", {{"gameId", A::Text}, {"lines", A::UnsignedInteger}},
         [](C& c, const D&) { return to_command_result(read_game_logs(c.state)); }},
        {"export_support_bundle", {{"includeAionLogs", A::Boolean}},
         [](C& c, const D&) { return to_command_result(export_support_bundle(c.state)); }},
        {"orvane_login", {{"emailOrUsername", A::Text}, {"password", A::Text}, {"rememberMe", A::Boolean}, {"twoFactorCode", A::OptionalText}},
         [](C& c, const D& a) { return orvane_login(c.state, a.text(0), a.text(1), a.boolean(2), a.optional_text(3)); }},
        {"orvane_logout", {}, [](C& c, const D&) { return orvane_logout(c.state); }},
        {"orvane_get_me", {}, [](C& c, const D&) { return orvane_get_me(c.state); }},
        {"orvane_get_bootstrap", {}, [](C& c, const D&) { return orvane_get_bootstrap(c.state); }},
        {"orvane_create_launch_token", {{"gameId", A::Text}},
         [](C& c, const D& a) { return orvane_create_launch_token(c.state, a.text(0)); }},
        {"orvane_get_game_link_status", {}, [](C& c, const D&) { return orvane_get_game_link_status(c.state); }},
        {"orvane_create_game_link_code", {}, [](C& c, const D&) { return orvane_create_game_link_code(c.state); }},
        {"orvane_confirm_game_link_code", {{"code", A::Text}},
         [](C& c, const D& a) { return orvane_confirm_game_link_code(c.state, a.text(0)); }},
        {"orvane_unlink_game_account", {}, [](C& c, const D&) { return orvane_unlink_game_account(c.state); }},
        {"orvane_get_achievements", {}, [](C& c, const D&) { return orvane_get_achievements(c.state); }},
        {"orvane_get_rewards", {}, [](C& c, const D&) { return orvane_get_rewards(c.state); }},
        {"orvane_get_customization", {}, [](C& c, const D&) { return orvane_get_customization(c.state); }},
        {"orvane_get_stats", {}, [](C& c, const D&) { return orvane_get_stats(c.state); }},
        {"orvane_redact_json", {{"value", A::JsonValue}},
         [](C& c, const D& a) { return orvane_redact_json(c.state, a.json(0)); }},
        {"orvane_capture_contract", {{"endpointKey", A::Text}},
         [](C& c, const D& a) { return orvane_capture_contract(c.state, a.text(0)); }},
        {"orvane_capture_all_contracts", {}, [](C& c, const D&) { return orvane_capture_all_contracts(c.state); }},
        {"orvane_api_smoke_test", {}, [](C& c, const D&) { return orvane_api_smoke_test(c.state); }},
        {"api_health_check", {}, [](C& c, const D&) { return api_health_check(c.state); }},
    };
    return rows;
}

}  // namespace orvane
