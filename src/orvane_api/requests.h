#pragma once
// The web-service request commands: each answers the envelope of its one request, written as the
// page receives it.
#include <optional>
#include <string>

#include "orvane_api/api_client.h"

namespace orvane {

inline constexpr const char* kLaunchServerCode = "RU-1";

Expected<WrittenJson> orvane_login(AppState& state, const std::string& email_or_username, const std::string& password,
                                   bool remember_me, const std::optional<std::string>& two_factor_code,
                                   const ApiRequestOptions& options = {});
// Sends the sign-out request, then forgets the run's cookies whatever the reply, so a failed
// sign-out never leaves a live session behind.
Expected<WrittenJson> orvane_logout(AppState& state, const ApiRequestOptions& options = {});
Expected<WrittenJson> orvane_get_me(AppState& state);
Expected<WrittenJson> orvane_get_bootstrap(AppState& state);
Expected<WrittenJson> orvane_create_launch_token(AppState& state, const std::string& game_id);
Expected<WrittenJson> orvane_get_game_link_status(AppState& state);
Expected<WrittenJson> orvane_create_game_link_code(AppState& state);
Expected<WrittenJson> orvane_confirm_game_link_code(AppState& state, const std::string& code);
Expected<WrittenJson> orvane_unlink_game_account(AppState& state);
Expected<WrittenJson> orvane_get_achievements(AppState& state);
Expected<WrittenJson> orvane_get_rewards(AppState& state);
Expected<WrittenJson> orvane_get_customization(AppState& state);
Expected<WrittenJson> orvane_get_stats(AppState& state);

}  // namespace orvane
