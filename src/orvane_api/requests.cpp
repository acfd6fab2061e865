#include "orvane_api/requests.h"

#include "base/unicode_text.h"

namespace orvane {

Expected<WrittenJson> orvane_login(AppState& state, const std::string& email_or_username,
                                   const std::string& password, bool remember_me,
                                   const std::optional<std::string>& two_factor_code,
                                   const ApiRequestOptions& options) {
    Json body = Json::object();
    body["emailOrUsername"] = email_or_username;
    body["password"] = password;
    body["rememberMe"] = remember_me;
    if (two_factor_code && !trim_unicode_white_space(*two_factor_code).empty())
        body["twoFactorCode"] = *two_factor_code;
    return execute_api_request_written(state, "POST", "/api/auth/login", body, std::nullopt, options);
}

Expected<WrittenJson> orvane_logout(AppState& state, const ApiRequestOptions& options) {
    auto envelope =
        execute_api_request_written(state, "POST", "/api/auth/logout", std::nullopt, std::nullopt, options);
    auto client = state.http_client.lock();
    if (!client.broken() && *client) platform::clear_http_cookies(**client);
    return envelope;
}

Expected<WrittenJson> orvane_get_me(AppState& state) {
    return execute_api_request_written(state, "GET", "/api/me", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_get_bootstrap(AppState& state) {
    return execute_api_request_written(state, "GET", "/api/launcher/bootstrap", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_create_launch_token(AppState& state, const std::string& game_id) {
    Json body = Json::object();
    body["gameId"] = game_id;
    body["serverCode"] = kLaunchServerCode;
    return execute_api_request_written(state, "POST", "/api/launcher/create-launch-token", body, game_id);
}

Expected<WrittenJson> orvane_get_game_link_status(AppState& state) {
    return execute_api_request_written(state, "GET", "/api/game-link/status", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_create_game_link_code(AppState& state) {
    return execute_api_request_written(state, "POST", "/api/game-link/create", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_confirm_game_link_code(AppState& state, const std::string& code) {
    Json body = Json::object();
    body["code"] = code;
    return execute_api_request_written(state, "POST", "/api/game-link/confirm", body, std::nullopt);
}

Expected<WrittenJson> orvane_unlink_game_account(AppState& state) {
    return execute_api_request_written(state, "DELETE", "/api/game-link/unlink", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_get_achievements(AppState& state) {
    return execute_api_request_written(state, "GET", "/api/me/achievements", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_get_rewards(AppState& state) {
    return execute_api_request_written(state, "GET", "/api/me/rewards", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_get_customization(AppState& state) {
    return execute_api_request_written(state, "GET", "/api/me/customization", std::nullopt, std::nullopt);
}

Expected<WrittenJson> orvane_get_stats(AppState& state) {
    return execute_api_request_written(state, "GET", "/api/me/stats", std::nullopt, std::nullopt);
}

}  // namespace orvane
