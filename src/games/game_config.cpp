/*
 * Reads game configuration files. The connected game's file becomes a typed GameConfig through
 * JsonReader callbacks, while list_games and get_game_config return other game files as plain
 * parsed JSON. The small factories below each build one callback that captures the field it fills
 * by reference, so the target struct must outlive the read; parse_game_config_text builds and
 * consumes them within one call. resolve_config_path turns path texts from a config into paths
 * against the launcher root, and the launch code resolves exe, cwd and clientRoot through it.
 */
#include "games/game_config.h"

#include "base/json_reader.h"
#include "base/json_tree_parser.h"
#include "core/launcher_root.h"
#include "core/settings_access.h"

namespace orvane {
namespace {

// The callback writes into `target` only after the string was read, so a failed read leaves the
// earlier value in place.
std::function<Status(JsonReader&)> text_into(std::string& target) {
    return [&target](JsonReader& r) -> Status {
        ORVANE_TRY_LET(s, r.read_string());
        target = std::move(s);
        return ok_status();
    };
}

std::function<Status(JsonReader&)> port_into(std::uint16_t& target) {
    return [&target](JsonReader& r) -> Status {
        // The reader is given 65535 as its bound, and the narrowing cast below relies on that
        // bound to keep every accepted value intact.
        ORVANE_TRY_LET(n, r.read_unsigned("u16", 65535));
        target = static_cast<std::uint16_t>(n);
        return ok_status();
    };
}

// A member that may be null: null empties `slot`, anything else is read whole into it by `read`.
template <class T, class Read>
std::function<Status(JsonReader&)> optional_into(std::optional<T>& slot, Read read) {
    // `value` starts empty on each call, so readers that append, as the args and env readers do,
    // fill a fresh container rather than extend the slot's old contents.
    return [&slot, read](JsonReader& r) -> Status {
        T value;
        ORVANE_TRY_LET(present, r.read_null_or([&](JsonReader& r) { return read(r, value); }));
        if (present)
            slot = std::move(value);
        else
            slot.reset();
        return ok_status();
    };
}

Status read_launch_mode(JsonReader& r, LaunchModeConfig& mode) {
    return r.read_struct("LaunchModeConfig",
                         {
                             {"id", text_into(mode.id)},
                             {"cwd", text_into(mode.cwd)},
                             {"exe", text_into(mode.exe)},
                             {"args",
                              optional_into(mode.args,
                                            [](JsonReader& r, std::vector<std::string>& args) {
                                                // Elements are appended in array order; a non-string
                                                // element fails this mode and with it the whole
                                                // parse.
                                                return r.read_seq([&](JsonReader& r) -> Status {
                                                    ORVANE_TRY_LET(s, r.read_string());
                                                    args.push_back(std::move(s));
                                                    return ok_status();
                                                });
                                            }),
                              false},
                             {"env",
                              optional_into(mode.env,
                                            [](JsonReader& r, std::map<std::string, std::string>& env) {
                                                // read_map supplies each member's key, and the
                                                // reader is then positioned at that member's value.
                                                return r.read_map([&](JsonReader& r, const std::string& key) -> Status {
                                                    ORVANE_TRY_LET(s, r.read_string());
                                                    env[key] = std::move(s);  // a repeated key keeps its last value
                                                    return ok_status();
                                                });
                                            }),
                              false},
                         });
}

}  // namespace

Expected<GameConfig> parse_game_config_text(std::string_view text) {
    GameConfig config;
    JsonReader reader(text);
    ORVANE_TRY(reader.read_struct("GameConfig", {
                                                    {"clientRoot", text_into(config.clientRoot)},
                                                    {"serverRoot", text_into(config.serverRoot)},
                                                    {"loginPort", port_into(config.loginPort)},
                                                    {"gamePort", port_into(config.gamePort)},
                                                    {"serverHost",
                                                     [&config](JsonReader& r) -> Status {
                                                         ORVANE_TRY_LET(s, r.read_optional_string());
                                                         config.serverHost = std::move(s);
                                                         return ok_status();
                                                     },
                                                     false},
                                                    {"clientLaunchModes",
                                                     [&config](JsonReader& r) -> Status {
                                                         // Clearing first makes the list hold only the modes
                                                         // read by this call, even if this reader runs more
                                                         // than once.
                                                         config.clientLaunchModes.clear();
                                                         return r.read_seq([&](JsonReader& r) -> Status {
                                                             LaunchModeConfig mode;
                                                             // A mode is appended only once it has been read
                                                             // whole, so no half-read entry is ever stored.
                                                             if (auto s = read_launch_mode(r, mode); !s)
                                                                 return s;
                                                             config.clientLaunchModes.push_back(std::move(mode));
                                                             return ok_status();
                                                         });
                                                     }},
                                                }));
    ORVANE_TRY(reader.finish());
    return config;
}

Expected<GameConfig> load_aion_game_config() {
    auto text = platform::read_text_file(games_config_dir_path() / (std::string(kConnectedGameId) + ".json"));
    if (!text)
        return Error{"Aion config is not readable: " + text.error()};
    auto config = parse_game_config_text(*text);
    if (!config)
        return Error{"Aion config parse error: " + config.error()};
    return config;
}

// Example: "client\bin\game.exe" becomes "client/bin/game.exe", which is not absolute and so is
// joined to the launcher root.
platform::Path resolve_config_path(const std::string& text) {
    std::string generic = text;
    for (char& c : generic) {
        if (c == '\\')
            c = '/';
    }
    platform::Path path(generic);
    if (path.is_absolute())
        return path;
    // Joining an empty text would add a trailing separator; it names the root itself.
    if (generic.empty())
        return resolve_launcher_root();
    return resolve_launcher_root() / path;
}

namespace {

Expected<Json> read_game_file(const platform::Path& path) {
    // A read failure and a parse failure both come back as the callee's error, with no prefix
    // naming the file.
    ORVANE_TRY_LET(text, platform::read_text_file(path));
    return parse_json_text(text);
}

// "json" exactly after the last dot; a name that is only a leading dot plus text has no extension.
bool has_json_extension(const std::string& name) {
    // Examples: "a.json" has its dot at 1 and passes; ".json" has its dot at 0 and fails; "a.JSON"
    // and "a.json.bak" fail because the comparison is exact.
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    return name.compare(dot + 1, std::string::npos, "json") == 0;
}

}  // namespace

Expected<std::vector<Json>> list_games() {
    platform::Path dir = games_config_dir_path();
    ORVANE_TRY_LET(names, platform::list_dir(dir));
    std::vector<Json> games;
    for (const auto& name : names) {
        if (!has_json_extension(name))
            continue;
        // One unreadable or malformed .json file fails the whole list; it is not skipped.
        ORVANE_TRY_LET(value, read_game_file(dir / name));
        games.push_back(std::move(value));
    }
    return games;
}

Expected<Json> get_game_config(const std::string& game_id) {
    // The id goes into a file path only after it exactly equals one of list_game_ids; the loop
    // still visits every id after a match.
    ORVANE_TRY_LET(ids, list_game_ids());
    bool known = false;
    for (const auto& id : ids) known = known || id == game_id;
    if (!known)
        return Error{"Unknown game id: " + game_id};
    return read_game_file(games_config_dir_path() / (game_id + ".json"));
}

}  // namespace orvane
