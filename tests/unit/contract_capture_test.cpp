/*
 * Checks the dev-only contract capture. orvane_capture_contract fetches one named endpoint, writes
 * a redacted, pretty-printed sample under contract-samples in the launcher root and answers with
 * status, timestamp and a shape summary. orvane_capture_all_contracts runs all eight endpoints and
 * rewrites a marked table inside API_CONTRACT_AUDIT.md. The tests also cover the timestamp format,
 * key order and redaction, refusal outside dev mode, file system failures that stop a run, and
 * build_capture_block on its own. Each test uses a LauncherRootFixture for the root folder and a
 * TestWebService with scripted replies.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "orvane_api/contract_capture.h"
#include "support/api_state.h"
#include "support/standalone_root.h"
#include "support/test_support.h"
#include "support/web_service.h"

namespace orvane {
namespace {

using testing::dispatch;
using testing::make_api_state;
using testing::Path;
using testing::ScriptedReply;
using testing::TestWebService;

// Sets only status and body; other reply fields keep their defaults.
ScriptedReply json_reply(int status, const std::string& body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

TEST(ContractCapture, FractionOfTheSecondUsesTheFewestDigits) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2025-05-04T18:22:07.000000+03:00", "2025-05-04T18:22:07+03:00"},
        {"2025-05-04T18:22:07.250000+03:00", "2025-05-04T18:22:07.250+03:00"},
        {"2025-05-04T18:22:07.250100-01:30", "2025-05-04T18:22:07.250100-01:30"},
        {"2025-05-04T18:22:07.000000001+00:00", "2025-05-04T18:22:07.000000001+00:00"},
        {"2025-05-04T18:22:07.1+00:00", "2025-05-04T18:22:07.100+00:00"},
        {"2025-05-04T18:22:07+00:00", "2025-05-04T18:22:07+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(rfc3339_with_trimmed_fraction(c.in), c.out);
}

// Key matching is exact: a different case, a trailing space, the file-style name launch-token and
// an empty key are all rejected, with no request and no samples folder.
TEST(ContractCapture, UnsupportedKeysRequestNothing) {
    testing::LauncherRootFixture root;
    TestWebService service;
    auto state = make_api_state(service.base_url(), "dev");
    for (const char* key : {"Me", "me ", "launch-token", ""}) {
        auto result = dispatch(*state, "orvane_capture_contract", {{"endpointKey", key}});
        ASSERT_TRUE(result) << result.error();
        // The refusal is an ok:false envelope that echoes the key, with a null status because
        // nothing was sent.
        Json expected{{"ok", false},
                      {"endpoint", key},
                      {"error", {{"kind", "unknown"}, {"message", "Unsupported endpoint key"}, {"status", nullptr}}}};
        EXPECT_EQ(result->dump(), expected.dump());
    }
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(root.root() / "contract-samples"));
}

// The sample holds only the data part, indented by two spaces. The email keeps its first letter
// and domain, the password becomes <redacted>, arrays are cut to their first three items, and
// empty containers stay as {} and [].
TEST(ContractCapture, SuccessWritesTheRedactedSample) {
    testing::LauncherRootFixture root;
    TestWebService service;
    service.answer(
        "/api/me",
        json_reply(
            200,
            R"({"ok":true,"data":{"user":{"email":"john@example.org","name":"Jörg","password":"hunter2","tags":[1,2,3,4],"empty":{},"none":[]}}})"));
    auto state = make_api_state(service.base_url(), "dev");
    auto result = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "me"}});
    ASSERT_TRUE(result) << result.error();

    auto sent = service.last_request();
    EXPECT_EQ(sent.method, "GET");
    // The capture request carries the game header with the value aion35, although the command was
    // given no game argument.
    EXPECT_EQ(sent.header("X-Orvane-Launcher-Game"), "aion35");

    Path file = root.root() / "contract-samples" / "me.sample.redacted.json";
    EXPECT_EQ(
        testing::read_text(file),
        "{\n  \"user\": {\n    \"email\": \"j***@example.org\",\n    \"name\": \"Jörg\",\n    \"password\": \"<redacted>\",\n"
        "    \"tags\": [\n      1,\n      2,\n      3\n    ],\n    \"empty\": {},\n    \"none\": []\n  }\n}");

    // Iterating the result checks key order, so the answer must keep insertion order rather than
    // sorting.
    std::vector<std::string> keys;
    for (auto it = result->begin(); it != result->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "endpoint", "status", "capturedAt", "shapeSummary",
                                              "redactedSamplePath", "warnings"}));
    EXPECT_EQ((*result)["ok"], true);
    EXPECT_EQ((*result)["endpoint"], "me");
    EXPECT_EQ((*result)["status"], 200);
    // The fraction, when present, has 3, 6 or 9 digits, matching rfc3339_with_trimmed_fraction.
    EXPECT_TRUE(
        std::regex_match((*result)["capturedAt"].get<std::string>(),
                         std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d)")))
        << (*result)["capturedAt"];
    // Redacted strings appear as string:redacted in the summary instead of a plain string.
    EXPECT_EQ((*result)["shapeSummary"]["keys"]["user"]["keys"]["password"], "string:redacted");
    // The answer reports the full path the file was written to.
    EXPECT_EQ((*result)["redactedSamplePath"], file.string());
    EXPECT_EQ((*result)["warnings"], Json::array());
}

// Null data writes null, and a reply without data writes {} while keeping its 201 status. The
// launch-token reply has no data field, so the whole reply minus ok is saved, with keys sorted and
// the token redacted.
TEST(ContractCapture, DataVariantsAndTheLaunchTokenBody) {
    testing::LauncherRootFixture root;
    TestWebService service;
    service.answer("/api/me/stats", json_reply(200, R"({"ok":true,"data":null})"));
    service.answer("/api/me/rewards", json_reply(201, R"({"ok":true})"));
    service.answer("/api/launcher/create-launch-token",
                   json_reply(200, R"({"ok":true,"launchToken":"abc","expiresIn":60})"));
    auto state = make_api_state(service.base_url(), "dev");

    auto stats = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "stats"}});
    EXPECT_EQ(testing::read_text(root.root() / "contract-samples/stats.sample.redacted.json"), "null");
    EXPECT_EQ((*stats)["shapeSummary"], "null");

    auto rewards = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "rewards"}});
    EXPECT_EQ(testing::read_text(root.root() / "contract-samples/rewards.sample.redacted.json"), "{}");
    EXPECT_EQ((*rewards)["status"], 201);

    // The endpoint key launchToken is saved under the file name launch-token.
    auto token = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "launchToken"}});
    EXPECT_EQ(service.last_request().method, "POST");
    // Only gameId is sent, without the serverCode that the regular launch-token command adds.
    EXPECT_EQ(service.last_request().body, R"({"gameId":"aion35"})");
    EXPECT_EQ(testing::read_text(root.root() / "contract-samples/launch-token.sample.redacted.json"),
              "{\n  \"expiresIn\": 60,\n  \"launchToken\": \"<redacted>\"\n}");
}

// A repeated key keeps its first place and takes its last value; escaped keys sort by their text.
TEST(ContractCapture, RepeatedAndEscapedKeys) {
    testing::LauncherRootFixture root;
    TestWebService service;
    service.answer("/api/me", json_reply(200, R"({"ok":true,"data":{"b":1,"\u0061uth":"x","a\"":2,"b":[3,4,5,6]}})"));
    auto state = make_api_state(service.base_url(), "dev");
    auto result = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "me"}});
    ASSERT_TRUE(result) << result.error();
    // The sample keeps first-appearance order: b comes first but holds its last value [3,4,5,6],
    // cut to three items.
    EXPECT_EQ(testing::read_text(root.root() / "contract-samples/me.sample.redacted.json"),
              "{\n  \"b\": [\n    3,\n    4,\n    5\n  ],\n  \"auth\": \"<redacted>\",\n  \"a\\\"\": 2\n}");
    // The shape summary sorts keys by their decoded text, so a" comes before auth and auth before
    // b, and an array is described by the shape of its sample item.
    EXPECT_EQ(
        (*result)["shapeSummary"].dump(),
        R"({"type":"object","keys":{"a\"":"number","auth":"string:redacted","b":{"type":"array","sample":"number"}}})");
}

// A first successful capture writes the sample. A later 401 answers with the service's error text
// and status and leaves that file byte for byte as it was.
TEST(ContractCapture, ServiceFailureKeepsThePreviousSample) {
    testing::LauncherRootFixture root;
    TestWebService service;
    auto state = make_api_state(service.base_url(), "dev");
    ASSERT_TRUE(dispatch(*state, "orvane_capture_contract", {{"endpointKey", "bootstrap"}}));
    Path file = root.root() / "contract-samples/bootstrap.sample.redacted.json";
    std::string before = testing::read_text(file);

    // The scripted reply replaces the earlier answer for that path.
    service.answer("/api/launcher/bootstrap", json_reply(401, R"({"ok":false,"error":"Not signed in"})"));
    auto result = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "bootstrap"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(
        result->dump(),
        R"({"ok":false,"endpoint":"bootstrap","error":{"kind":"Unauthorized","message":"Not signed in","status":401}})");
    EXPECT_EQ(testing::read_text(file), before);
}

// Both commands are refused at dispatch with a message naming the command and Dev/Admin Mode,
// before any request is sent.
TEST(ContractCapture, GateRefusesOutsideDevMode) {
    testing::LauncherRootFixture root;
    TestWebService service;
    auto state = make_api_state(service.base_url(), "player");
    auto one = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "me"}});
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error(), "orvane_capture_contract доступно только в Dev/Admin Mode");
    auto all = dispatch(*state, "orvane_capture_all_contracts");
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error(), "orvane_capture_all_contracts доступно только в Dev/Admin Mode");
    EXPECT_TRUE(service.requests().empty());
}

// A regular file named contract-samples makes creating the folder fail with the system's File
// exists message, and both the single capture and the full run stop with it.
TEST(ContractCapture, SamplesFolderThatIsAFileStopsTheRun) {
    testing::LauncherRootFixture root;
    testing::write_text(root.root() / "contract-samples", "not a folder");
    testing::write_text(root.root() / "API_CONTRACT_AUDIT.md", "# Audit\n");
    TestWebService service;
    service.answer("/api/me", json_reply(200, R"({"ok":true,"data":{}})"));
    auto state = make_api_state(service.base_url(), "dev");
    auto one = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "me"}});
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error(), "File exists");
    auto all = dispatch(*state, "orvane_capture_all_contracts");
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error(), one.error());
    EXPECT_EQ(service.requests().size(), 2u);  // the first row of the run, then it stopped
    // The stopped run leaves the audit document unchanged.
    EXPECT_EQ(testing::read_text(root.root() / "API_CONTRACT_AUDIT.md"), "# Audit\n");
}

// Needs a root outside any project tree so that the root itself can be replaced by a file; when
// that isn't possible the test is skipped.
TEST(ContractCapture, RootThatIsAFileLeavesNoSamplesFolder) {
    testing::StandaloneRootFixture standalone;
    if (!standalone.usable())
        GTEST_SKIP() << "inside a project tree";
    testing::write_text(standalone.root(), "a file where the root belongs");
    TestWebService service;
    service.answer("/api/me", json_reply(200, R"({"ok":true,"data":{}})"));
    auto state = make_api_state(service.base_url(), "dev");
    auto one = dispatch(*state, "orvane_capture_contract", {{"endpointKey", "me"}});
    ASSERT_FALSE(one);
    // Creating the folder under a file fails with Not a directory.
    EXPECT_EQ(one.error(), "Not a directory");
}

// Unreachable endpoints still give a successful run with eight error rows in a fixed order. No
// samples folder is made, but the audit document gets its table, with dash cells, unknown
// confidence and the error kind as the mismatch.
TEST(ContractCapture, FullRunAgainstAnUnreachableService) {
    testing::LauncherRootFixture root;
    auto state = make_api_state(testing::refused_base_url(), "dev");
    testing::write_text(root.root() / "API_CONTRACT_AUDIT.md", "# Audit");
    auto run = dispatch(*state, "orvane_capture_all_contracts");
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ((*run)["ok"], true);
    ASSERT_EQ((*run)["data"].size(), 8u);
    const char* keys[] = {"me",      "bootstrap",     "gameLinkStatus", "achievements",
                          "rewards", "customization", "stats",          "launchToken"};
    std::string rows;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ((*run)["data"][i]["endpoint"], keys[i]);
        EXPECT_EQ((*run)["data"][i]["error"]["kind"], "Unreachable");
        rows += std::string("| ") + keys[i] + " | - | - | unknown | Unreachable |\n";
    }
    EXPECT_FALSE(std::filesystem::exists(root.root() / "contract-samples"));
    // The existing text has no trailing newline, so one is added before the blank line and the
    // Captured samples heading.
    EXPECT_EQ(testing::read_text(root.root() / "API_CONTRACT_AUDIT.md"),
              "# Audit\n\n## Captured samples\n\n<!-- CONTRACT_CAPTURE_START -->\n"
              "| endpoint | sample file | last captured | contract confidence | mismatches |\n|---|---|---|---|---|\n" +
                  rows + "<!-- CONTRACT_CAPTURE_END -->");
}

// Takes the audit document through absent, unmarked, marked, half-marked, oddly ordered and
// non-UTF-8 states, checking that repeated runs leave exactly one START marker.
TEST(ContractCapture, AuditDocumentKeepsOneBlock) {
    testing::LauncherRootFixture root;
    TestWebService service;
    service.answer("/api/me", json_reply(200, R"({"ok":true,"data":{}})"));
    auto state = make_api_state(service.base_url(), "dev");
    Path doc = root.root() / "API_CONTRACT_AUDIT.md";

    // Absent: never created, the run still answers.
    auto run = dispatch(*state, "orvane_capture_all_contracts");
    ASSERT_TRUE(run);
    EXPECT_EQ((*run)["data"].size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(doc));

    const std::string start = "<!-- CONTRACT_CAPTURE_START -->", end = "<!-- CONTRACT_CAPTURE_END -->";
    // Counts START markers only, resuming the search one character past each hit.
    auto block_count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) ++n;
        return n;
    };

    // No markers: appended once, then replaced in place.
    testing::write_text(doc, "# Audit\nintro");
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    std::string first = testing::read_text(doc);
    EXPECT_EQ(first.rfind("# Audit\nintro\n\n## Captured samples\n\n" + start + "\n", 0), 0u);
    EXPECT_NE(first.find("| me | contract-samples/me.sample.redacted.json | "), std::string::npos);
    // Rows for captured endpoints show partial confidence and an empty mismatch cell.
    EXPECT_NE(first.find(" | partial |  |\n"), std::string::npos);
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    std::string second = testing::read_text(doc);
    EXPECT_EQ(block_count(second), 1u);
    EXPECT_EQ(second.rfind("# Audit\nintro\n\n## Captured samples\n\n" + start, 0), 0u);
    // The appended block ends the document, with no newline after END.
    EXPECT_EQ(second.substr(second.size() - end.size()), end);

    // Markers around an old table: only that stretch changes.
    testing::write_text(doc, "before\n" + start + "\nold table\n" + end + "\nafter " + end);
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    std::string replaced = testing::read_text(doc);
    EXPECT_EQ(replaced.rfind("before\n" + start + "\n| endpoint |", 0), 0u);
    // The tail after the first END, including the stray second END, is kept; 7 is the length of
    // "\nafter ".
    EXPECT_EQ(replaced.substr(replaced.size() - (end.size() * 2 + 7)), end + "\nafter " + end);
    EXPECT_EQ(replaced.find("old table"), std::string::npos);

    // A START marker without END: a new block is appended; the next run spans the older START.
    testing::write_text(doc, "a\n" + start + "\nbroken");
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    std::string appended = testing::read_text(doc);
    // The lone START is treated as text, and a full new block follows it.
    EXPECT_EQ(appended.rfind("a\n" + start + "\nbroken\n\n## Captured samples\n\n" + start, 0), 0u);
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    std::string spanned = testing::read_text(doc);
    // On the next run the first START pairs with the new block's END, and the broken text between
    // them disappears.
    EXPECT_EQ(spanned.rfind("a\n" + start + "\n| endpoint |", 0), 0u);
    EXPECT_EQ(block_count(spanned), 1u);

    // An END marker before the first START: the END behind the START closes the block.
    testing::write_text(doc, end + "\nx " + start + " y");
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    std::string odd = testing::read_text(doc);
    // The leading END does not count, so the first run appends a block; the second run then
    // replaces from the original START onward.
    EXPECT_EQ(odd.rfind(end + "\nx " + start + " y\n\n## Captured samples\n\n", 0), 0u);
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    EXPECT_EQ(block_count(testing::read_text(doc)), 1u);

    // Not UTF-8: left alone.
    testing::write_text(doc, "bad \xff byte");
    ASSERT_TRUE(dispatch(*state, "orvane_capture_all_contracts"));
    // A file that is not valid UTF-8 is neither parsed nor rewritten.
    EXPECT_EQ(testing::read_text(doc), "bad \xff byte");
}

// build_capture_block works on raw result objects. Paths under the root become relative, paths
// elsewhere are kept as they are, and a row whose ok is false or not the boolean true becomes an
// error row with dashes; the empty array counts as one such row.
TEST(ContractCapture, AuditCells) {
    std::vector<Json> results = {
        Json{{"ok", true},
             {"endpoint", "me"},
             {"capturedAt", "T"},
             {"redactedSamplePath", "C:\\root\\contract-samples\\me.json"}},
        Json{{"ok", true}, {"endpoint", "x"}, {"capturedAt", "T"}, {"redactedSamplePath", "/elsewhere/x.json"}},
        Json{{"ok", false}, {"endpoint", 5}, {"error", {{"kind", 7}}}},
        Json{{"ok", "true"}},
        Json::array(),
    };
    // The root uses backslashes, and the relative path drops the root prefix and uses forward
    // slashes.
    EXPECT_EQ(build_capture_block(results, "C:\\root"),
              "<!-- CONTRACT_CAPTURE_START -->\n"
              "| endpoint | sample file | last captured | contract confidence | mismatches |\n|---|---|---|---|---|\n"
              "| me | contract-samples/me.json | T | partial |  |\n"
              "| x | /elsewhere/x.json | T | partial |  |\n"
              "| - | - | - | unknown | error |\n"
              "| - | - | - | unknown | error |\n"
              "| - | - | - | unknown | error |\n"
              "<!-- CONTRACT_CAPTURE_END -->");
}

}  // namespace
}  // namespace orvane
