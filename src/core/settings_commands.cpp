/*
 * Implements the settings commands over the shared config record. An update holds the settings
 * lock from start to end. It first refuses changes to production-locked keys, then merges the
 * partial object over the current record's JSON form. It validates the result, writes the file,
 * and only then replaces the record, so a failure at any step leaves memory unchanged. Reset skips
 * the lock check and validation and writes the defaults directly.
 */
#include "core/settings_commands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/unicode_text.h"
#include "base/url.h"
#include "core/launcher_log.h"
#include "core/settings_access.h"
#include "core/settings_file.h"
#include "deployment.h"

namespace orvane {
namespace {

// The fields locked in production, in the order they are tested.
const std::vector<const LauncherConfigField*>& production_locked_fields() {
    // Built once, on first use, from the fields that carry a lock order, sorted by it:
    // environment, mode, apiBaseUrl, productionApiBaseUrl, projectRoot, logsDir.
    static const std::vector<const LauncherConfigField*> locked = [] {
        std::vector<const LauncherConfigField*> fields;
        for (const auto& field : launcher_config_fields()) {
            if (field.production_lock_order)
                fields.push_back(&field);
        }
        std::sort(fields.begin(), fields.end(),
                  [](const auto* a, const auto* b) { return *a->production_lock_order < *b->production_lock_order; });
        return fields;
    }();
    return locked;
}

Status check_production_lock(const LauncherConfig& current, const Json& partial) {
    // The test reads the record as it was before the merge. So in production, a partial that sets
    // environment to development is itself refused, because environment is the first locked key.
    if (current.environment != "production" || !partial.is_object())
        return ok_status();
    for (const auto* field : production_locked_fields()) {
        auto it = partial.find(field->name);
        // An absent key, or a value that is not a string, passes this check and is left to the
        // merge, whose reader reads every field as a string.
        if (it == partial.end() || !it->is_string())
            continue;
        // Resending the current value passes. The first locked key, in lock order, whose string
        // differs names the error.
        if (it->get_ref<const std::string&>() != current.*field->member) {
            return Error{std::string(field->name) + " cannot be changed from production launcher settings"};
        }
    }
    return ok_status();
}

}  // namespace

Expected<LauncherConfig> get_launcher_settings(AppState& state) { return snapshot_launcher_config(state); }

Expected<LauncherConfig> merge_partial_settings(const LauncherConfig& current, const Json& partial) {
    Json merged = to_json_value(current);
    // A partial that is not an object changes nothing, so the current record is simply read back
    // and revalidated.
    if (partial.is_object()) {
        for (const auto& [key, value] : partial.items()) merged[key] = value;
    }
    auto config = launcher_config_from_json(merged);
    if (!config)
        return Error{"settings validation error: " + config.error()};
    return config;
}

Status validate_api_url(const std::string& value, const std::string& name, bool strict) {
    auto url = parse_url(value);
    if (!url)
        return Error{name + " is not a valid URL: " + url.error()};
    // Example: in production an http URL fails here. In development http passes, but credentials
    // still fail on the next check.
    if (strict && url->scheme != "https")
        return Error{name + " must use https in production"};
    if (url->has_credentials())
        return Error{name + " must not contain credentials"};
    if (strict) {
        const std::string production = deployment::kProductionHost;
        const std::string allowed[] = {production, "www." + production, "dev." + production};
        bool ok = false;
        for (const auto& host : allowed) ok = ok || (url->host && *url->host == host);
        if (!ok)
            return Error{name + " host is not allowed in production"};
    }
    return ok_status();
}

Status validate_launcher_config(const LauncherConfig& config) {
    if (config.mode != "dev" && config.mode != "player")
        return Error{"mode must be player or dev"};
    bool strict;
    if (config.environment == "production")
        strict = true;
    else if (config.environment == "development")
        strict = false;
    else
        return Error{"environment must be development or production"};
    if (auto s = validate_api_url(config.apiBaseUrl, "apiBaseUrl", strict); !s)
        return s;
    if (auto s = validate_api_url(config.productionApiBaseUrl, "productionApiBaseUrl", strict); !s)
        return s;
    if (is_blank_text(config.projectRoot) || is_blank_text(config.logsDir)) {
        return Error{"projectRoot/logsDir cannot be empty"};
    }
    // The game list is read from disk on every validation, so a game file deleted since start
    // makes an otherwise unchanged record fail. Example: ids a and b with activeGameId c give
    // "(available: a, b)".
    ORVANE_TRY_LET(ids, list_game_ids());
    std::string available;
    for (const auto& id : ids) {
        if (id == config.activeGameId)
            return ok_status();
        if (!available.empty())
            available += ", ";
        available += id;
    }
    return Error{"activeGameId must exist in config/games (available: " + available + ")"};
}

Expected<LauncherConfig> update_launcher_settings(AppState& state, const Json& partial) {
    ORVANE_TRY_LET(lock, state.launcher_config.lock_or_error());
    ORVANE_TRY(check_production_lock(*lock, partial));
    ORVANE_TRY_LET(merged, merge_partial_settings(*lock, partial));
    ORVANE_TRY(validate_launcher_config(merged));
    // The file is written before memory changes. The log line follows, and a failure to log is
    // ignored.
    ORVANE_TRY(save_launcher_config_file(merged));
    *lock = merged;
    (void)write_launcher_log(kSettingsUpdatedLogLine);
    return merged;
}

Expected<LauncherConfig> reset_launcher_settings(AppState& state) {
    ORVANE_TRY_LET(lock, state.launcher_config.lock_or_error());
    LauncherConfig defaults = default_launcher_config();
    // No validation runs here, and the game list is not checked, so reset succeeds whenever the
    // file can be written.
    ORVANE_TRY(save_launcher_config_file(defaults));
    *lock = defaults;
    (void)write_launcher_log(kSettingsResetLogLine);
    return defaults;
}

}  // namespace orvane
