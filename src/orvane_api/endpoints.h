#pragma once
// The web service's endpoints, each named once: the request commands, the contract capture and
// the smoke test take method and path from this table. Every request through the executor carries
// the launcher headers; the smoke test and the health check send their paths bare, so the headers
// belong to the sender, not to the row.
#include <array>
#include <cstddef>

namespace orvane {

enum class ApiEndpointId : std::size_t {
    Login,
    Logout,
    Me,
    Bootstrap,
    CreateLaunchToken,
    GameLinkStatus,
    CreateGameLinkCode,
    ConfirmGameLinkCode,
    UnlinkGameAccount,
    Achievements,
    Rewards,
    Customization,
    Stats,
    Count,  // not an endpoint: the number of rows
};

struct ApiEndpoint {
    ApiEndpointId id;
    const char* method;
    const char* path;  // joined to the settings' base by join_api_url
};

inline constexpr std::array<ApiEndpoint, static_cast<std::size_t>(ApiEndpointId::Count)> kApiEndpoints = {{
    {ApiEndpointId::Login, "POST", "/api/auth/login"},
    {ApiEndpointId::Logout, "POST", "/api/auth/logout"},
    {ApiEndpointId::Me, "GET", "/api/me"},
    {ApiEndpointId::Bootstrap, "GET", "/api/launcher/bootstrap"},
    {ApiEndpointId::CreateLaunchToken, "POST", "/api/launcher/create-launch-token"},
    {ApiEndpointId::GameLinkStatus, "GET", "/api/game-link/status"},
    {ApiEndpointId::CreateGameLinkCode, "POST", "/api/game-link/create"},
    {ApiEndpointId::ConfirmGameLinkCode, "POST", "/api/game-link/confirm"},
    {ApiEndpointId::UnlinkGameAccount, "DELETE", "/api/game-link/unlink"},
    {ApiEndpointId::Achievements, "GET", "/api/me/achievements"},
    {ApiEndpointId::Rewards, "GET", "/api/me/rewards"},
    {ApiEndpointId::Customization, "GET", "/api/me/customization"},
    {ApiEndpointId::Stats, "GET", "/api/me/stats"},
}};

constexpr const ApiEndpoint& api_endpoint(ApiEndpointId id) { return kApiEndpoints[static_cast<std::size_t>(id)]; }

// Rows stand at their id's place, so the look-up above is the row of that id (a missing row
// fails here too).
constexpr bool endpoint_rows_in_id_order() {
    for (std::size_t i = 0; i < kApiEndpoints.size(); ++i)
        if (static_cast<std::size_t>(kApiEndpoints[i].id) != i)
            return false;
    return true;
}
static_assert(endpoint_rows_in_id_order(), "kApiEndpoints must list its rows in ApiEndpointId order");

}  // namespace orvane
