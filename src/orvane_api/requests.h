#pragma once
// The web-service request commands: each answers the envelope of its one request.
#include <optional>
#include <string>

#include "orvane_api/api_client.h"

namespace orvane {

inline constexpr const char* kLaunchServerCode = "RU-1";

Expected<Json> orvane_login(AppState& state, const std::string& email_or_username, const std::string& password,
                           bool remember_me, const std::optional<std::string>& two_factor_code,
                           const ApiRequestOptions& options = {});
// Sends the sign-out request, then forgets the run's cookies whatever the reply, so a failed
// sign-out never leaves a live session behind.
Expected<Json> orvane_logout(AppState& state, const ApiRequestOptions& options = {});
Expected<Json> orvane_get_me(AppState& state);
Expected<Json> orvane_get_bootstrap(AppState& state);
Expected<Json> orvane_create_launch_token(AppState& state, const std::string& game_id);
Expected<Json> orvane_get_game_link_status(AppState& state);
Expected<Json> orvane_create_game_link_code(AppState& state);
Expected<Json> orvane_confirm_game_link_code(AppState& state, const std::string& code);
Expected<Json> orvane_unlink_game_account(AppState& state);
Expected<Json> orvane_get_achievements(AppState& state);
Expected<Json> orvane_get_rewards(AppState& state);
Expected<Json> orvane_get_customization(AppState& state);
Expected<Json> orvane_get_stats(AppState& state);

}  // namespace orvane
