/*
 * Sends each service command through execute_api_request_written by naming its row in the endpoint
 * table, and answers the written envelope. Login, link-code confirmation and launch-token creation
 * send JSON object bodies, and only launch-token creation names a game. Logout also clears the
 * shared client's cookies once its request has returned.
 */
#include "orvane_api/requests.h"

#include "base/unicode_text.h"
#include "orvane_api/endpoints.h"

namespace orvane {
namespace {

// Takes the method and path from the endpoint's row, so no command spells them itself.
Expected<WrittenJson> execute_endpoint(AppState& state, ApiEndpointId id,
                                       const std::optional<Json>& body = std::nullopt,
                                       const std::optional<std::string>& game = std::nullopt,
                                       const ApiRequestOptions& options = {}) {
    const ApiEndpoint& endpoint = api_endpoint(id);
    return execute_api_request_written(state, endpoint.method, endpoint.path, body, game, options);
}

}  // namespace

Expected<WrittenJson> orvane_login(AppState& state, const std::string& email_or_username, const std::string& password,
                                   bool remember_me, const std::optional<std::string>& two_factor_code,
                                   const ApiRequestOptions& options) {
    Json body = Json::object();
    body["emailOrUsername"] = email_or_username;
    body["password"] = password;
    body["rememberMe"] = remember_me;
    // A two-factor code is sent only when it is not blank after Unicode white-space trimming, and
    // it is sent untrimmed. For example, "  " is omitted and " 123 " is sent as " 123 ".
    if (two_factor_code && !trim_unicode_white_space(*two_factor_code).empty())
        body["twoFactorCode"] = *two_factor_code;
    return execute_endpoint(state, ApiEndpointId::Login, body, std::nullopt, options);
}

Expected<WrittenJson> orvane_logout(AppState& state, const ApiRequestOptions& options) {
    auto envelope = execute_endpoint(state, ApiEndpointId::Logout, std::nullopt, std::nullopt, options);
    // Cookies are cleared whatever the envelope says, even after a failed request, but not when
    // the lock is poisoned or no client exists. The request's envelope or error is answered as it
    // came.
    auto client = state.http_client.lock();
    if (!client.broken() && *client)
        platform::clear_http_cookies(**client);
    return envelope;
}

Expected<WrittenJson> orvane_get_me(AppState& state) { return execute_endpoint(state, ApiEndpointId::Me); }

Expected<WrittenJson> orvane_get_bootstrap(AppState& state) {
    return execute_endpoint(state, ApiEndpointId::Bootstrap);
}

Expected<WrittenJson> orvane_create_launch_token(AppState& state, const std::string& game_id) {
    Json body = Json::object();
    // The game id goes both into the body and into the request's game argument.
    body["gameId"] = game_id;
    body["serverCode"] = kLaunchServerCode;
    return execute_endpoint(state, ApiEndpointId::CreateLaunchToken, body, game_id);
}

Expected<WrittenJson> orvane_get_game_link_status(AppState& state) {
    return execute_endpoint(state, ApiEndpointId::GameLinkStatus);
}

Expected<WrittenJson> orvane_create_game_link_code(AppState& state) {
    return execute_endpoint(state, ApiEndpointId::CreateGameLinkCode);
}

Expected<WrittenJson> orvane_confirm_game_link_code(AppState& state, const std::string& code) {
    Json body = Json::object();
    body["code"] = code;
    return execute_endpoint(state, ApiEndpointId::ConfirmGameLinkCode, body);
}

Expected<WrittenJson> orvane_unlink_game_account(AppState& state) {
    return execute_endpoint(state, ApiEndpointId::UnlinkGameAccount);
}

Expected<WrittenJson> orvane_get_achievements(AppState& state) {
    return execute_endpoint(state, ApiEndpointId::Achievements);
}

Expected<WrittenJson> orvane_get_rewards(AppState& state) { return execute_endpoint(state, ApiEndpointId::Rewards); }

Expected<WrittenJson> orvane_get_customization(AppState& state) {
    return execute_endpoint(state, ApiEndpointId::Customization);
}

Expected<WrittenJson> orvane_get_stats(AppState& state) { return execute_endpoint(state, ApiEndpointId::Stats); }

}  // namespace orvane
