/*
 * Defines the settings record's eight fields once, as a table of name, member pointer, default and
 * production-lock order. The defaults, the JSON object, the reader and the hand-built file text
 * are all generated from that table, in its order. The start-up load seeds the built-in game file
 * if it is absent. It then reads the settings file, writing the defaults when there is none or it
 * cannot be read. Finally it parses the text, normalises the two API URLs, and writes the result
 * back in canonical layout.
 */
#include "core/settings_file.h"

#include <cerrno>
#include <functional>
#include <vector>

#include "base/ascii_text.h"
#include "base/json_reader.h"
#include "base/json_string_quote.h"
#include "base/unicode_text.h"
#include "core/builtin_game_file.h"
#include "core/launcher_root.h"
#include "deployment.h"
#include "platform/fs.h"

namespace orvane {
namespace {

std::string production_host() { return deployment::kProductionHost; }
std::string www_host() { return "www." + production_host(); }

Expected<LauncherConfig> read_config(JsonReader& reader) {
    LauncherConfig config;
    std::vector<StructField> fields;
    for (const auto& field : launcher_config_fields()) {
        auto member = field.member;
        // member is copied into each lambda, and config is captured by reference. That works
        // because the lambdas run only inside the read_struct call below, while config is alive.
        // Every field is read as a string.
        fields.push_back({field.name, [&config, member](JsonReader& r) -> Status {
                              ORVANE_TRY_LET(value, r.read_string());
                              config.*member = std::move(value);
                              return ok_status();
                          }});
    }
    ORVANE_TRY(reader.read_struct("LauncherConfig", fields));
    ORVANE_TRY(reader.finish());
    return config;
}

}  // namespace

const std::vector<LauncherConfigField>& launcher_config_fields() {
    static const std::vector<LauncherConfigField> fields = [] {
        const std::string api = "https://" + production_host();
        return std::vector<LauncherConfigField>{
            {"projectRoot", &LauncherConfig::projectRoot, "d:\\ORVANE", 5},
            {"activeGameId", &LauncherConfig::activeGameId, deployment::kConnectedGameId, std::nullopt},
            {"theme", &LauncherConfig::theme, "neon-dark", std::nullopt},
            {"logsDir", &LauncherConfig::logsDir, "d:\\ORVANE\\OrvaneLauncher\\logs", 6},
            {"apiBaseUrl", &LauncherConfig::apiBaseUrl, api, 3},
            {"productionApiBaseUrl", &LauncherConfig::productionApiBaseUrl, api, 4},
            {"environment", &LauncherConfig::environment, "production", 1},
            {"mode", &LauncherConfig::mode, "player", 2},
        };
    }();
    return fields;
}

LauncherConfig default_launcher_config() {
    LauncherConfig config;
    for (const auto& field : launcher_config_fields()) config.*field.member = field.default_value;
    return config;
}

std::string normalize_api_base_url(const std::string& text) {
    std::string_view trimmed = without_trailing_slashes(trim_unicode_white_space(text));
    if (ascii_iequals(trimmed, "http://" + production_host())) {
        return "https://" + ascii_lower(production_host());
    }
    if (ascii_iequals(trimmed, "http://" + www_host()))
        return "https://" + www_host();
    return std::string(trimmed);
}

Json to_json_value(const LauncherConfig& config) {
    Json object = Json::object();
    for (const auto& field : launcher_config_fields()) object[field.name] = config.*field.member;
    return object;
}

Expected<LauncherConfig> launcher_config_from_json(const Json& value) {
    // Writing the value out and reading it back applies exactly the file's reading rules to values
    // that come from the page.
    JsonReader reader(write_json(value).text, false);
    return read_config(reader);
}

Expected<LauncherConfig> launcher_config_from_text(std::string_view text) {
    JsonReader reader(text);
    return read_config(reader);
}

Expected<std::string> encode_launcher_config(const LauncherConfig& config) {
    std::string text = "{\n";
    const auto& fields = launcher_config_fields();
    // Eight fields give "{", then eight key lines with a comma after all but the last, then "}"
    // with no final break, ten lines in all.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& value = config.*fields[i].member;
        // A bad field stops the encode before any text is returned, so nothing is written to disk
        // for it.
        if (!is_valid_utf8(value)) {
            return Error{std::string("invalid UTF-8 in field `") + fields[i].name + "`"};
        }
        text += "  \"";
        text += fields[i].name;
        text += "\": ";
        append_json_string(text, value);
        if (i + 1 < fields.size())
            text += ',';
        text += '\n';
    }
    text += '}';
    return text;
}

Status save_launcher_config_file(const LauncherConfig& config) {
    auto text = encode_launcher_config(config);
    if (!text)
        return Error{"config encode error: " + text.error()};
    if (auto written = platform::write_file_atomic(launcher_config_file_path(), *text); !written) {
        return Error{"config write error: " + written.error()};
    }
    return ok_status();
}

Expected<LauncherConfig> load_launcher_config_file() {
    // The built-in game file is seeded only when missing; an existing one is never touched.
    Path games_dir = games_config_dir_path();
    Path aion_file = games_dir / (std::string(deployment::kConnectedGameId) + ".json");
    if (!platform::is_existing_file(aion_file)) {
        // The games folder is created first because it may not exist on first start.
        if (auto made = platform::create_dir_all(games_dir); !made) {
            return Error{"games config dir create error: " + made.error()};
        }
        if (auto written = platform::write_file_atomic(aion_file, builtin_aion_game_file_text()); !written) {
            return Error{"aion config write error: " + written.error()};
        }
    }

    const Path file = launcher_config_file_path();
    std::string text;
    // The loop leaves by break once text is read, or by a return. looked counts the attempts, so a
    // file that keeps vanishing and reappearing stops after kLooksAtAFileBeingRenamed tries.
    for (int looked = 1;; ++looked) {
        auto found = platform::read_text_file_locked_if_there(file);
        // found has three outcomes: an error (a file is there but cannot be read), an empty
        // optional (no file), or the file's text. Only the last one breaks out of the loop.
        if (found && *found) {
            text = std::move(**found);
            break;
        }
        LauncherConfig defaults = default_launcher_config();
        auto encoded = encode_launcher_config(defaults);
        if (!encoded)
            return Error{"config encode error: " + encoded.error()};
        (void)platform::create_dir_all(resolve_launcher_root() / "config");
        // A file that cannot be read (not UTF-8, a folder, a pipe) is replaced by the defaults.
        if (!found) {
            if (auto written = platform::write_file_atomic(file, *encoded); !written)
                return Error{"config write error: " + written.error()};
            return defaults;
        }
        // None found: the defaults go only where there is still none, as on a FUSE volume the open
        // can miss a file that another launcher renames over it at that moment; the file that is
        // there then is read instead. One that never reads is never written over.
        auto made = platform::write_new_file(file, *encoded);
        if (!made)
            return Error{"config write error: " + made.error()};
        // written means this call created the file with the defaults. Otherwise a file appeared
        // first, and the next pass reads that file instead.
        if (*made == platform::NewFile::written)
            return defaults;
        // On the last allowed look the error is the system text for EEXIST: the file keeps
        // existing but never reads.
        if (looked == platform::kLooksAtAFileBeingRenamed)
            return Error{"config write error: " + platform::system_error_text(EEXIST)};
        platform::pause_before_looking_again(looked);
    }

    // An unparsable file is an error here and is not replaced, unlike an unreadable one, which is
    // overwritten with the defaults above.
    auto config = launcher_config_from_text(text);
    if (!config)
        return Error{"config parse error: " + config.error()};
    // Only the two URL fields are normalised. validate_launcher_config does not run at load, so
    // other values are kept exactly as read.
    config->apiBaseUrl = normalize_api_base_url(config->apiBaseUrl);
    config->productionApiBaseUrl = normalize_api_base_url(config->productionApiBaseUrl);
    // Brings a hand-edited file back to the canonical layout; a failure (read-only file) is harmless.
    (void)save_launcher_config_file(*config);
    return config;
}

}  // namespace orvane
