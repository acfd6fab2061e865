/*
 * Drives the launcher harness against a scripted local web service and checks both the harness's
 * JSON answers and the requests the service received. Each test first points the launcher root's
 * settings file at the service's base URL and mode, then runs a list of commands in one harness
 * run and compares the answers by index. The tests cover sign-in with a two-factor step, sign-out
 * and a launch token; the developer tools that redact and capture contracts; and one reply holding
 * a hundred thousand members.
 */
#include <gtest/gtest.h>

#include "base/json_tree_parser.h"
#include "core/settings_file.h"
#include "support/test_support.h"
#include "support/web_service.h"

namespace orvane {
namespace {

using testing::call;
using testing::LauncherRootFixture;
using testing::TestWebService;

// Builds fixed settings that vary only in base URL and mode; dump(2) writes them indented two
// spaces.
std::string settings_text(const std::string& api_base_url, const std::string& mode) {
    Json settings = Json::object();
    settings["projectRoot"] = "/tmp/orvane";
    settings["activeGameId"] = "aion35";
    settings["theme"] = "neon-dark";
    settings["logsDir"] = "/tmp/orvane/logs";
    settings["apiBaseUrl"] = api_base_url;
    settings["productionApiBaseUrl"] = "https://orvane.example";
    settings["environment"] = "development";
    settings["mode"] = mode;
    return settings.dump(2);
}

// Points the launcher root's settings at the service; false when the file does not load as
// written, which would send the harness's requests elsewhere.
bool point_settings_at(const LauncherRootFixture& root, const std::string& base, const std::string& mode) {
    testing::write_text(root.root() / "config" / "launcher.config.json", settings_text(base, mode));
    // The loaded result decides the return value, so a settings text the loader rejects or
    // rewrites differently fails the test's first assertion.
    auto loaded = load_launcher_config_file();
    // The same text is written again after the load, so the harness starts from exactly what
    // settings_text produced.
    testing::write_text(root.root() / "config" / "launcher.config.json", settings_text(base, mode));
    return loaded && loaded->apiBaseUrl == base && loaded->mode == mode;
}

// There are seven calls but six requests: the sixth call lacks `password` and is refused before
// any request is made, so sent[5] is the launch token request.
TEST(WebServiceCommandsThroughHarness, SignInSessionAndSignOut) {
    LauncherRootFixture root;
    TestWebService service;
    // With this code required, the first login, which has no code, gets the two-factor reply
    // checked in answers[0].
    service.require_two_factor("777000");
    ASSERT_TRUE(point_settings_at(root, service.base_url(), "player")) << "the settings file does not load as written";

    Json login{{"emailOrUsername", "neo"}, {"password", "harness-secret"}, {"rememberMe", true}};
    Json with_code = login;
    with_code["twoFactorCode"] = "777000";
    auto run =
        testing::run_harness(root.root(), {
                                              call("orvane_login", login),
                                              call("orvane_login", with_code),
                                              call("orvane_get_me"),
                                              call("orvane_logout"),
                                              call("orvane_get_me"),
                                              call("orvane_login", {{"emailOrUsername", "neo"}, {"rememberMe", true}}),
                                              call("orvane_create_launch_token", {{"gameId", "aion35"}}),
                                          });
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_EQ(run.answers.size(), 7u) << run.stdout_text;
    EXPECT_EQ(
        run.answers[0].dump(),
        R"({"ok":true,"value":{"ok":false,"error":{"kind":"Unauthorized","message":"Two-factor code required","status":401,"twoFactorRequired":true}}})");
    EXPECT_EQ(run.answers[1]["value"]["ok"], true);
    EXPECT_EQ(run.answers[2]["value"]["data"]["user"]["username"], "tester");
    EXPECT_EQ(run.answers[3]["ok"], true);
    EXPECT_EQ(run.answers[4]["value"]["error"]["kind"], "Unauthorized");
    // A refused call has ok false at the top level. A service error instead arrives as ok true,
    // with the service's own ok false nested inside value.
    EXPECT_EQ(
        run.answers[5].dump(),
        R"({"ok":false,"error":"invalid args `password` for command `orvane_login`: command orvane_login missing required key password"})");
    EXPECT_EQ(run.answers[6]["value"]["ok"], true);
    auto sent = service.requests();
    ASSERT_EQ(sent.size(), 6u);
    // The body carries a serverCode that the call itself did not pass.
    EXPECT_EQ(sent[5].body, R"({"gameId":"aion35","serverCode":"RU-1"})");
    EXPECT_EQ(sent[5].header("X-Orvane-Launcher-Environment"), "development");
    // The password must appear in neither output stream.
    EXPECT_EQ(run.stdout_text.find("harness-secret"), std::string::npos);
    EXPECT_EQ(run.stderr_text.find("harness-secret"), std::string::npos);
}

TEST(WebServiceCommandsThroughHarness, DeveloperTools) {
    LauncherRootFixture root;
    TestWebService service;
    ASSERT_TRUE(point_settings_at(root, service.base_url(), "dev")) << "the settings file does not load as written";
    // The audit file exists before the run; afterwards it must hold the contract capture's end
    // marker.
    testing::write_text(root.root() / "API_CONTRACT_AUDIT.md", "# Audit");

    auto run = testing::run_harness(root.root(),
                                    {
                                        call("orvane_redact_json", {{"value", {{"sessionId", 1}, {"email", "ab@c"}}}}),
                                        call("orvane_capture_contract", {{"endpointKey", "bootstrap"}}),
                                        call("orvane_capture_all_contracts"),
                                        call("orvane_api_smoke_test"),
                                        call("api_health_check"),
                                    });
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_EQ(run.answers.size(), 5u) << run.stdout_text;
    // The session id is replaced whole, while the email keeps its first character and its domain:
    // "ab@c" becomes "a***@c".
    EXPECT_EQ(run.answers[0]["value"].dump(), R"({"sessionId":"<redacted>","email":"a***@c"})");
    EXPECT_EQ(run.answers[1]["value"]["ok"], true);
    EXPECT_EQ(run.answers[1]["value"]["redactedSamplePath"],
              (root.root() / "contract-samples" / "bootstrap.sample.redacted.json").string());
    // Capturing all contracts answers with eight entries.
    EXPECT_EQ(run.answers[2]["value"]["data"].size(), 8u);
    EXPECT_NE(testing::read_text(root.root() / "API_CONTRACT_AUDIT.md").find("<!-- CONTRACT_CAPTURE_END -->"),
              std::string::npos);
    EXPECT_EQ(run.answers[3]["value"]["data"]["checks"].size(), 3u);
    EXPECT_EQ(run.answers[4]["value"], "API status: 200 OK");
}

// A reply of one object with many members is answered whole and in order, and captured with its
// sensitive members redacted; a quadratic reader or redaction would take minutes here.
TEST(WebServiceCommandsThroughHarness, RepliesWithManyMembers) {
    LauncherRootFixture root;
    TestWebService service;
    ASSERT_TRUE(point_settings_at(root, service.base_url(), "dev")) << "the settings file does not load as written";
    constexpr int kMembers = 100000;
    std::string members;
    // Members are written in descending order, m99999 down to m0, and authToken comes last, so any
    // sorting shows up in the checks below.
    for (int i = kMembers - 1; i >= 0; --i) members += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    members += "\"authToken\":\"t-1\"";
    testing::ScriptedReply reply;
    reply.body = "{\"ok\":true,\"data\":{" + members + "}}";
    service.answer("/api/launcher/bootstrap", reply);

    auto run = testing::run_harness(root.root(), {
                                                     call("orvane_get_bootstrap"),
                                                     call("orvane_capture_contract", {{"endpointKey", "bootstrap"}}),
                                                 });
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    ASSERT_EQ(run.answers.size(), 2u);
    // The first stdout line is the answer to orvane_get_bootstrap, compared verbatim: member order
    // must survive, and meta is appended after data.
    EXPECT_EQ(run.stdout_text.substr(0, run.stdout_text.find('\n')),
              "{\"ok\":true,\"value\":{\"ok\":true,\"data\":{" + members + "},\"meta\":{\"status\":200}}}");

    const Json& captured = run.answers[1]["value"];
    ASSERT_EQ(captured["ok"], true) << captured.dump().substr(0, 200);
    const Json& keys = captured["shapeSummary"]["keys"];
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(kMembers + 1));
    // The shape summary is sorted, and "authToken" sorts before every "m…" key.
    EXPECT_EQ(keys.begin().key(), "authToken");  // sorted
    EXPECT_EQ(keys["authToken"], "string:redacted");
    auto sample =
        parse_json_text(testing::read_text(root.root() / "contract-samples" / "bootstrap.sample.redacted.json"));
    ASSERT_TRUE(sample) << sample.error();
    EXPECT_EQ(sample->size(), static_cast<std::size_t>(kMembers + 1));
    // The redacted sample keeps the reply's order, so its first key is m99999.
    EXPECT_EQ(sample->begin().key(), "m" + std::to_string(kMembers - 1));
    EXPECT_EQ((*sample)["authToken"], "<redacted>");
}

}  // namespace
}  // namespace orvane
