/*
 * Tests how a LauncherConfig becomes text and back, how API base URLs are normalised, the exact
 * built-in game file text, and the start-up load and save against real files. Encoding and reading
 * are checked in pairs: whatever is written must read back as the same record. Read errors must
 * match exact messages with their line and column. The file tests pin down the load order. Load
 * first makes sure config/games and the built-in game file exist, and only then reads the
 * settings. A missing or non-UTF-8 file is replaced by the defaults, while text that fails to
 * parse is an error and is left alone. A loaded record is normalised and rewritten in canonical
 * layout. Save replaces the whole file, keeps its permissions and never creates folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/json_tree_parser.h"
#include "core/builtin_game_file.h"
#include "core/launcher_root.h"
#include "core/settings_file.h"
#include "deployment.h"
#include "support/process_runner.h"
#include "support/standalone_root.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Taking the host from the deployment constants keeps the expected texts in step with it.
const std::string kHost = deployment::kProductionHost;

// The search resumes after the text just inserted, so a replacement that contains `from` is not
// replaced again. Replacing "." with "." in a host moves past each dot and then stops.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

LauncherConfig sample_config() {
    // The values follow field order: projectRoot, activeGameId, theme, logsDir, apiBaseUrl,
    // productionApiBaseUrl, environment, mode.
    return {"p", "aion35", "t", "l", "https://a.example", "https://b.example", "development", "dev"};
}

TEST(SettingsText, DefaultsAreWrittenAsTenLines) {
    auto text = encode_launcher_config(default_launcher_config());
    ASSERT_TRUE(text) << text.error();
    // Ten lines: two braces and the eight fields in fixed order, with a two-space indent and no
    // trailing newline. The backslashes in the Windows paths are doubled.
    EXPECT_EQ(*text, replace_all(R"({
  "projectRoot": "d:\\ORVANE",
  "activeGameId": "aion35",
  "theme": "neon-dark",
  "logsDir": "d:\\ORVANE\\OrvaneLauncher\\logs",
  "apiBaseUrl": "https://@HOST@",
  "productionApiBaseUrl": "https://@HOST@",
  "environment": "production",
  "mode": "player"
})",
                                 "@HOST@", kHost));
}

TEST(SettingsText, EscapesOnlyWhatJsonNeeds) {
    struct Case {
        std::string value;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"a\\b", R"("a\\b")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"tab\there", R"("tab\there")"},
        {"\b\f\n\r", R"("\b\f\n\r")"},
        {std::string("\x1b\x01\x1f", 3), R"("\u001b\u0001\u001f")"},
        {std::string("nul\0", 4), R"("nul\u0000")"},
        {"Тема / \x7f", "\"Тема / \x7f\""},
        {"😀", "\"😀\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        LauncherConfig config = sample_config();
        config.theme = c.value;
        auto text = encode_launcher_config(config);
        ASSERT_TRUE(text) << text.error();
        // Matching the newline, indent and trailing comma checks the whole theme line, not just
        // part of it.
        EXPECT_NE(text->find("\n  \"theme\": " + c.written + ",\n"), std::string::npos) << *text;
        // What is written reads back as the same record.
        auto back = launcher_config_from_text(*text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->theme, c.value);
    }
}

TEST(SettingsText, TextThatIsNotUtf8CannotBeEncoded) {
    LauncherConfig config = sample_config();
    config.logsDir = "bad\xff";
    auto text = encode_launcher_config(config);
    ASSERT_FALSE(text);
    // Bytes that are not UTF-8 stop the encoding, and the error names the field.
    EXPECT_EQ(text.error(), "invalid UTF-8 in field `logsDir`");
}

TEST(SettingsJson, ObjectFormHasTheEightKeysInOrder) {
    EXPECT_EQ(to_json_value(sample_config()).dump(),
              R"({"projectRoot":"p","activeGameId":"aion35","theme":"t","logsDir":"l",)"
              R"("apiBaseUrl":"https://a.example","productionApiBaseUrl":"https://b.example",)"
              R"("environment":"development","mode":"dev"})");
}

TEST(SettingsUrl, Normalisation) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {" HTTP://" + replace_all(kHost, ".", ".") + "/// ", "https://" + kHost},
        {"\t\n HTTP://ORVANE.EXAMPLE///", "https://orvane.example"},
        {"\u00a0http://orvane.example\u3000", "https://orvane.example"},
        {"http://orvane.example/ ", "https://orvane.example"},
        {"http://www.orvane.example/", "https://www.orvane.example"},
        {"HTTP://WWW.Orvane.Example", "https://www.orvane.example"},
        // Only the two whole texts are upgraded.
        {"http://dev.orvane.example", "http://dev.orvane.example"},
        {"http://orvane.example:8080/", "http://orvane.example:8080"},
        {"http://orvane.example/api/", "http://orvane.example/api"},
        {"http://other.example/", "http://other.example"},
        {"ftp://orvane.example", "ftp://orvane.example"},
        {"HTTPS://ORVANE.EXAMPLE/", "HTTPS://ORVANE.EXAMPLE"},
        {"http://orvane.examplé", "http://orvane.examplé"},
        // White space that removing slashes uncovers stays.
        {"https://orvane.example/ /", "https://orvane.example/ "},
        {"///", ""},
        {"", ""},
        {" \u2003 ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_api_base_url(c.input), c.expected) << c.input;
}

struct ReadCase {
    std::string text;
    // An empty error means the text is expected to read.
    std::string error;  // empty: reads
};

// The seven other fields, after a first member `{"projectRoot":X`.
const std::string kRest =
    R"(,"activeGameId":"b","theme":"c","logsDir":"d","apiBaseUrl":"e","productionApiBaseUrl":"f",)"
    R"("environment":"g","mode":"h"})";

TEST(SettingsRead, TextErrorsCarryReaderTextsAndPositions) {
    const std::string full = R"({"projectRoot":"a")" + kRest;
    // The full text is 137 characters long. Trailing characters are reported at their own column,
    // 138 for the comma and 139 for the x, and a missing field at the closing brace. A scalar of
    // the wrong type is reported at its last character: after the 15 characters of
    // `{"projectRoot":`, null ends at 19 and 1.5 at 18. An array or object is reported at column
    // 15. A leading byte-order mark is refused at column 1.
    const std::vector<ReadCase> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF" + full, "expected value at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {full + " x", "trailing characters at line 1 column 139"},
        {full + ",", "trailing characters at line 1 column 138"},
        {R"({"projectRoot":null)" + kRest, "invalid type: null, expected a string at line 1 column 19"},
        {R"({"projectRoot":true)" + kRest, "invalid type: boolean `true`, expected a string at line 1 column 19"},
        {R"({"projectRoot":false)" + kRest, "invalid type: boolean `false`, expected a string at line 1 column 20"},
        {R"({"projectRoot":5)" + kRest, "invalid type: integer `5`, expected a string at line 1 column 16"},
        {R"({"projectRoot":-3)" + kRest, "invalid type: integer `-3`, expected a string at line 1 column 17"},
        {R"({"projectRoot":1.5)" + kRest, "invalid type: floating point `1.5`, expected a string at line 1 column 18"},
        {R"({"projectRoot":["a"])" + kRest, "invalid type: sequence, expected a string at line 1 column 15"},
        {R"({"projectRoot":{})" + kRest, "invalid type: map, expected a string at line 1 column 15"},
        {R"({"projectRoot":"a","projectRoot":"b")" + kRest, "duplicate field `projectRoot` at line 1 column 32"},
        // The first absent key in field order is named.
        {R"({"mode":"h"})", "missing field `projectRoot` at line 1 column 12"},
        {replace_all(full, R"(,"mode":"h")", ""), "missing field `mode` at line 1 column 126"},
        // Keys match exactly: another spelling is an unknown key, and the field stays absent.
        {R"({"ProjectRoot":"a")" + kRest, "missing field `projectRoot` at line 1 column 137"},
        {R"({"project_root":"a")" + kRest, "missing field `projectRoot` at line 1 column 138"},
        // An unknown key's value must still be well-formed JSON.
        {R"({"extra":tru,)" + full.substr(1), "expected ident at line 1 column 13"},
        {R"({"extra":[1 2],)" + full.substr(1), "expected `,` or `]` at line 1 column 13"},
        {"5", "invalid type: integer `5`, expected struct LauncherConfig at line 1 column 1"},
        {"null", "invalid type: null, expected struct LauncherConfig at line 1 column 4"},
        {R"("x")", "invalid type: string \"x\", expected struct LauncherConfig at line 1 column 3"},
        {R"(["a","b","c","d","e","f","g"])",
         "invalid length 7, expected struct LauncherConfig with 8 elements at line 1 column 29"},
        {R"(["a","b","c","d","e","f","g","h","i"])",
         "invalid length 9, expected struct LauncherConfig with 8 elements at line 1 column 37"},
        {R"(["a","b","c","d","e","f","g",8])", "invalid type: integer `8`, expected a string at line 1 column 30"},
        // Lines and columns count from the start of each line.
        {replace_all(*encode_launcher_config(sample_config()), "\"mode\": \"dev\"", "\"mode\": 5"),
         "invalid type: integer `5`, expected a string at line 9 column 11"},
    };
    for (const auto& c : cases) {
        auto read = launcher_config_from_text(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.error) << c.text;
    }
}

TEST(SettingsRead, AcceptedForms) {
    struct Case {
        std::string text;
        LauncherConfig expected;
    };
    // Reading field order from these letters makes a shifted or swapped field visible.
    const LauncherConfig abc = {"a", "b", "c", "d", "e", "f", "g", "h"};
    // Any key order, white space and unknown keys are accepted, as is an array of exactly eight
    // strings. JSON escapes are decoded, even in keys, so an escaped key still matches. Values are
    // kept as they are, not trimmed or checked, and empty strings included.
    const std::vector<Case> cases = {
        {R"({"projectRoot":"a")" + kRest, abc},
        // Any key order, white space around tokens, unknown keys dropped.
        {" \t\r\n{ \"mode\" : \"h\", \"devToolsEnabled\": {\"x\": [true, null, 1.5e3]}, \"environment\":\"g\","
         "\"productionApiBaseUrl\":\"f\",\"apiBaseUrl\":\"e\",\"logsDir\":\"d\",\"theme\":\"c\","
         "\"activeGameId\":\"b\",\"projectRoot\":\"a\"}\n\n",
         abc},
        {R"(["a","b","c","d","e","f","g","h"])", abc},
        // Escapes are decoded, keys too; nothing is trimmed or validated.
        {R"({"proj\u0065ctRoot":" \u0041\\\/\n ")" + kRest, {" A\\/\n ", "b", "c", "d", "e", "f", "g", "h"}},
        {R"({"projectRoot":"")" + replace_all(kRest, "\"h\"", "\"\""), {"", "b", "c", "d", "e", "f", "g", ""}},
    };
    for (const auto& c : cases) {
        auto read = launcher_config_from_text(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(to_json_value(*read), to_json_value(c.expected)) << c.text;
    }
}

// Reading an already parsed value gives the same messages as reading text, but with no line or
// column.
TEST(SettingsRead, ParsedValuesGiveErrorsWithoutPosition) {
    Json object = to_json_value(sample_config());
    Json without_mode = object;
    without_mode.erase("mode");
    Json numeric = object;
    numeric["theme"] = 5;
    Json with_extra = object;
    with_extra["devToolsEnabled"] = true;
    const std::vector<std::pair<Json, std::string>> cases = {
        {without_mode, "missing field `mode`"},
        {numeric, "invalid type: integer `5`, expected a string"},
        {Json(nullptr), "invalid type: null, expected struct LauncherConfig"},
        {Json::array({"a"}), "invalid length 1, expected struct LauncherConfig with 8 elements"},
        {Json(2.5), "invalid type: floating point `2.5`, expected struct LauncherConfig"},
    };
    for (const auto& [value, error] : cases) {
        auto read = launcher_config_from_json(value);
        ASSERT_FALSE(read) << value.dump();
        EXPECT_EQ(read.error(), error) << value.dump();
    }
    // An unknown key is dropped here as well.
    auto read = launcher_config_from_json(with_extra);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(to_json_value(*read), object);
    // The array form works from a parsed value too.
    auto from_array = launcher_config_from_json(
        Json::array({"p", "aion35", "t", "l", "https://a.example", "https://b.example", "development", "dev"}));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(to_json_value(*from_array), object);
}

TEST(BuiltinGameFile, ExactText) {
    // The IP is inserted first, then the host. The file ends with a newline, unlike the settings
    // text.
    const std::string expected = replace_all(replace_all(R"({
  "id": "aion35",
  "title": "Aion",
  "subtitle": "ORVANE RU-1",
  "status": "active",
  "blocked": false,
  "clientRoot": "..\\Orvane_Aion\\Client",
  "serverRoot": "..\\Orvane_Aion\\Server",
  "dockerContainer": "orvane-aion-mysql",
  "databasePort": 3306,
  "loginPort": 2106,
  "gsAuthPort": 9014,
  "gamePort": 7777,
  "defaultAccount": "orvane",
  "serverHost": "@IP@",
  "clientPackageUrl": "https://@HOST@/download/aion/orvane-aion-client.zip",
  "clientPackageChecksum": "",
  "clientLaunchModes": [
    {
      "id": "orvaneLocalLauncher",
      "title": "ORVANE Game Launcher",
      "cwd": "..\\Orvane_Aion\\Client",
      "exe": "..\\Orvane_Aion\\Client\\OrvaneLocalLauncher.exe",
      "primary": true,
      "args": [],
      "env": {
        "ORVANE_LS_IP": "@IP@",
        "ORVANE_LS_PORT": "2106"
      }
    },
    {
      "id": "directAionBin",
      "title": "Direct Aion client",
      "cwd": "..\\Orvane_Aion\\Client\\bin32",
      "exe": "..\\Orvane_Aion\\Client\\bin32\\AION.bin",
      "primary": false,
      "args": ["-ip:@IP@", "-port:2106", "-cc:1", "-lang:enu", "-ingameshop"],
      "requiresConfirmation": true,
      "warning": "Direct launch requires a compatible client package."
    }
  ]
}
)",
                                                         "@IP@", deployment::kGameServerIp),
                                             "@HOST@", kHost);
    EXPECT_EQ(builtin_aion_game_file_text(), expected);
    // The text must also parse as JSON.
    auto parsed = parse_json_text(builtin_aion_game_file_text());
    ASSERT_TRUE(parsed) << parsed.error();
    // After parsing, each doubled backslash from the text is a single backslash.
    EXPECT_EQ((*parsed)["clientRoot"], "..\\Orvane_Aion\\Client");
}

// The start-up load and the save, in a temporary project tree.
class SettingsFile : public ::testing::Test {
protected:
    // The settings path and the built-in game file path inside the fixture's root.
    Path settings() const { return root.root() / "config" / "launcher.config.json"; }
    Path aion() const { return root.root() / "config" / "games" / "aion35.json"; }
    // The canonical text of the defaults, which load writes when it falls back to them.
    std::string defaults_text() const { return *encode_launcher_config(default_launcher_config()); }

    testing::LauncherRootFixture root;
};

// With no settings file, load returns the defaults and writes them. It also writes the built-in
// game file.
TEST_F(SettingsFile, MissingFileGivesDefaultsWrittenToDisk) {
    auto loaded = load_launcher_config_file();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(to_json_value(*loaded), to_json_value(default_launcher_config()));
    EXPECT_EQ(read_text(settings()), defaults_text());
    EXPECT_EQ(read_text(aion()), builtin_aion_game_file_text());
    // No temporary file is left beside the settings.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root.root() / "config")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // Exactly these two names are left under config.
    EXPECT_EQ(names, (std::vector<std::string>{"games", "launcher.config.json"}));
}

TEST_F(SettingsFile, UnusableFileIsReplacedByDefaults) {
    // A non-UTF-8 byte inside a value or alone counts as unusable: load returns the defaults and
    // writes them over the file.
    const std::vector<std::string> contents = {std::string("{\"projectRoot\": \"\xff\"}"), "\xc3"};
    for (const auto& content : contents) {
        write_text(settings(), content);
        auto loaded = load_launcher_config_file();
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(to_json_value(*loaded), to_json_value(default_launcher_config()));
        EXPECT_EQ(read_text(settings()), defaults_text());
    }
}

TEST_F(SettingsFile, ParseFailuresLeaveTheFileAlone) {
    // Valid UTF-8 that fails to parse gives an error prefixed "config parse error: ", and the file
    // keeps its text. A leading byte-order mark is in this group.
    const std::vector<ReadCase> cases = {
        {"", "config parse error: EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF" + defaults_text(), "config parse error: expected value at line 1 column 1"},
        {"{\"x\":1", "config parse error: EOF while parsing an object at line 1 column 6"},
        {"[]",
         "config parse error: invalid length 0, expected struct LauncherConfig with 8 elements at line 1 column 2"},
    };
    for (const auto& c : cases) {
        write_text(settings(), c.text);
        auto loaded = load_launcher_config_file();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), c.error);
        EXPECT_EQ(read_text(settings()), c.text);
    }
}

TEST_F(SettingsFile, LoadNormalisesAndRewritesInCanonicalLayout) {
    // Not in canonical layout, with an unknown key, untrimmed URLs, an unlisted game and dev mode
    // in production.
    write_text(settings(), R"({"mode":"dev","environment":"production","devToolsEnabled":true,
        "apiBaseUrl":"  HTTP://ORVANE.EXAMPLE///  ","productionApiBaseUrl":"http://orvane.example:8443/",
        "projectRoot":"p","activeGameId":"missing-game","theme":"","logsDir":"Журнал"}   )");
    auto loaded = load_launcher_config_file();
    ASSERT_TRUE(loaded) << loaded.error();
    // Loaded without value rules: dev mode in production and an unknown game stay.
    const LauncherConfig expected = {
        "p", "missing-game", "", "Журнал", "https://orvane.example", "http://orvane.example:8443", "production", "dev"};
    EXPECT_EQ(to_json_value(*loaded), to_json_value(expected));
    // Load then rewrites the file in canonical layout without the unknown key.
    EXPECT_EQ(read_text(settings()), *encode_launcher_config(expected));
}

TEST_F(SettingsFile, ExistingGameFileIsNeverTouched) {
    // An existing game file is neither checked nor rewritten, even when it is not JSON.
    write_text(aion(), "not json at all");
    write_text(settings(), defaults_text());
    ASSERT_TRUE(load_launcher_config_file());
    EXPECT_EQ(read_text(aion()), "not json at all");
}

TEST_F(SettingsFile, BuiltinGameFileIsWrittenBesideOthers) {
    // Seeding adds only aion35.json and leaves other game files as they are.
    write_text(root.root() / "config" / "games" / "other.json", "{}");
    ASSERT_TRUE(load_launcher_config_file());
    EXPECT_EQ(read_text(aion()), builtin_aion_game_file_text());
    EXPECT_EQ(read_text(root.root() / "config" / "games" / "other.json"), "{}");
}

TEST_F(SettingsFile, SeedingFailuresEndTheLoad) {
    // A folder at the game file's path makes the seeding write fail. The error gives the step's
    // prefix, then the system message.
    fs::create_directories(aion());
    write_text(settings(), "this would not parse");
    auto folder = load_launcher_config_file();
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "aion config write error: Is a directory");

    fs::remove_all(root.root() / "config" / "games");
    // A plain file where the games folder belongs makes the folder creation fail.
    write_text(root.root() / "config" / "games", "a file where the folder belongs");
    auto file = load_launcher_config_file();
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), "games config dir create error: File exists");
    // The settings file is not read.
    EXPECT_EQ(read_text(settings()), "this would not parse");
}

TEST_F(SettingsFile, SettingsPathThatIsAFolderCannotTakeTheDefaults) {
    // A folder in the settings file's place ends the load with a write error, not a parse error.
    fs::create_directories(settings());
    auto loaded = load_launcher_config_file();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "config write error: Is a directory");
}

TEST_F(SettingsFile, SaveReplacesTheWholeFile) {
    // The old content is longer than the new text, so any leftover tail would show in the
    // comparison.
    write_text(settings(), std::string(4096, 'x'));
    ASSERT_TRUE(save_launcher_config_file(sample_config()));
    EXPECT_EQ(read_text(settings()), *encode_launcher_config(sample_config()));
    LauncherConfig bad = sample_config();
    // An encoding failure is prefixed "config encode error: " and leaves the file as it was.
    bad.mode = "\xfe";
    auto refused = save_launcher_config_file(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "config encode error: invalid UTF-8 in field `mode`");
    EXPECT_EQ(read_text(settings()), *encode_launcher_config(sample_config()));
}

TEST_F(SettingsFile, ReadOnlyFileLoadsAndStaysAsItIs) {
    // Valid but not in canonical layout, and it ends with a newline.
    const std::string hand_edited = R"({"projectRoot":"a")" + kRest + "\n";
    write_text(settings(), hand_edited);
    chmod(settings().c_str(), 0444);
    testing::give_to_unprivileged_user(root.outer());
    // The child process cannot write the 0444 file. Load still returns the stored values, while
    // save reports a permission error.
    std::string outcome = testing::run_unprivileged([] {
        auto loaded = load_launcher_config_file();
        if (!loaded)
            return "load failed: " + loaded.error();
        auto saved = save_launcher_config_file(*loaded);
        return to_json_value(*loaded).dump() + "|" + (saved ? "saved" : saved.error());
    });
    EXPECT_EQ(outcome, to_json_value(LauncherConfig{"a", "b", "c", "d", "e", "f", "g", "h"}).dump() +
                           "|config write error: Permission denied");
    // The file's text is unchanged.
    EXPECT_EQ(read_text(settings()), hand_edited);
    struct stat st {};
    ASSERT_EQ(stat(settings().c_str(), &st), 0);
    // The file's mode bits are unchanged.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(SettingsFile, ReplacementKeepsThePermissions) {
    write_text(settings(), defaults_text());
    // Save must keep 0600 and not take the mode a newly created file would get.
    chmod(settings().c_str(), 0600);
    ASSERT_TRUE(save_launcher_config_file(sample_config()));
    struct stat st {};
    ASSERT_EQ(stat(settings().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A root outside any project tree, where the config folder may be missing.
class StandaloneSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture can only give a root outside any project tree when one is available, so the
        // test is skipped otherwise.
        if (!standalone.usable())
            GTEST_SKIP() << "inside a project tree";
    }
    Path root() const { return standalone.root(); }
    testing::StandaloneRootFixture standalone;
};

TEST_F(StandaloneSettings, LoadCreatesTheFoldersItNeeds) {
    // Load creates the config and games folders it needs, then writes both files.
    auto loaded = load_launcher_config_file();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(read_text(root() / "config" / "launcher.config.json"),
              *encode_launcher_config(default_launcher_config()));
    EXPECT_TRUE(fs::is_regular_file(root() / "config" / "games" / "aion35.json"));
}

TEST_F(StandaloneSettings, SaveDoesNotCreateTheConfigFolder) {
    auto saved = save_launcher_config_file(sample_config());
    ASSERT_FALSE(saved);
    // Unlike load, save reports the missing folder and creates nothing, not even the root.
    EXPECT_EQ(saved.error(), "config write error: No such file or directory");
    EXPECT_FALSE(fs::exists(root()));
}

}  // namespace
}  // namespace orvane
