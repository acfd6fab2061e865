#pragma once
// The one request path to the web service and the result envelope that every outcome becomes.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "core/app_state.h"
#include "deployment.h"
#include "platform/http.h"

namespace orvane {

using deployment::kLauncherVersion;
inline constexpr const char* kLauncherPlatform = "windows";

// Limits of one executor request; tests shorten them so no test waits for the real ones.
struct ApiRequestOptions {
    long timeout_ms = 15000;
    std::size_t max_body_bytes = platform::kDefaultMaxBodyBytes;
};

// Joins the settings' base with an endpoint path: trimmed base without trailing '/', one '/',
// the path without leading '/'. The exact http forms of the production hosts become https.
std::string join_api_url(const std::string& base, const std::string& path);

Json make_success_envelope(Json data, std::uint16_t status);
Json make_error_envelope(const std::string& kind, const std::string& message, std::optional<std::uint16_t> status,
                         const std::optional<std::string>& details);
// The envelope of a request that got no response: Timeout, Unreachable or NetworkError.
Json envelope_for_failure(const platform::HttpFailure& failure);

// The envelope of a reply, status plus raw body bytes (not UTF-8, not JSON and empty included), in
// two forms. The product's path is the written one, envelope_text_from_reply, built from the body's
// text without a tree in between. The tree forms below serve it only for a body whose top level
// repeats a key, and are what the tests' reference executor (tests/support/reference_forms.h)
// reads. Envelopes.WrittenFromTheTextAsTheTreeWritesThem and Envelopes.InterpretServiceBodies
// (tests/unit/api_client_test.cpp) and the fuzz target orvane-fuzz-web-reply hold the two equal,
// byte for byte: a change to an envelope rule goes into both.
WrittenJson envelope_text_from_reply(std::uint16_t status, const std::string& body_bytes);
Json envelope_from_reply(std::uint16_t status, const std::string& body_bytes);
// A parsed reply body in the service's result format (or any other JSON) as an envelope.
Json interpret_api_body(Json body, std::uint16_t status);

// Sends one request over the shared client under the client lock: the launcher headers, the body
// as compact JSON. The only error is a poisoned lock; no client is a failure without a response.
Expected<platform::HttpOutcome> send_api_request(AppState& state, const std::string& method, const std::string& path,
                                                 const std::optional<Json>& body,
                                                 const std::optional<std::string>& game,
                                                 const ApiRequestOptions& options = {});
// The one request path of the commands: sends the request and answers its envelope in the
// written form, as commands pass it to the page.
Expected<WrittenJson> execute_api_request_written(AppState& state, const std::string& method, const std::string& path,
                                                  const std::optional<Json>& body,
                                                  const std::optional<std::string>& game,
                                                  const ApiRequestOptions& options = {});

}  // namespace orvane
