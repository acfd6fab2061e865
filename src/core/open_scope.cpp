#include "core/open_scope.h"

#include <string_view>

#include "core/launcher_root.h"
#include "core/settings_access.h"

namespace orvane {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

Expected<std::string> check_url_scope(const std::string& target, const LauncherConfig& config) {
    auto url = parse_url(target);
    if (!url)
        return Error{kUrlNotValid};
    auto api = parse_url(config.apiBaseUrl);
    if (!api)
        return Error{kApiBaseUrlNotValid};
    auto production = parse_url(config.productionApiBaseUrl);
    if (!production)
        return Error{kProductionApiBaseUrlNotValid};
    // A user name or password in front of an allowed host is how a look-alike link hides its
    // real target; base URLs never carry credentials, so such a target is not ours.
    if (url->has_credentials())
        return Error{kUrlNotAllowed};
    if (!same_origin(*url, *api) && !same_origin(*url, *production))
        return Error{kUrlNotAllowed};
    // The serialised form is returned so the facility opens exactly what was checked.
    return url->href();
}

Expected<std::string> check_path_scope(const std::string& target, const LauncherConfig& config) {
    // Canonicalizing fails for a target that cannot be resolved, which is reported as not
    // accessible.
    auto canonical = platform::canonicalize(Path(target));
    if (!canonical)
        return Error{kPathNotAccessible};
    const Path roots[] = {Path(config.projectRoot), Path(config.logsDir), resolve_launcher_root()};
    for (const auto& root : roots) {
        // An empty setting is skipped, and so is a root that cannot be canonicalized, so a missing
        // folder neither matches nor stops the check.
        if (root.empty())
            continue;
        auto canonical_root = platform::canonicalize(root);
        if (!canonical_root)
            continue;
        if (platform::is_within(*canonical, *canonical_root))
            return canonical->string();
    }
    return Error{kPathOutsideScope};
}

}  // namespace

bool same_origin(const Url& a, const Url& b) {
    if (a.scheme != b.scheme)
        return false;
    if (a.host != b.host)
        return false;
    auto port_a = a.port ? a.port : default_port(a.scheme);
    auto port_b = b.port ? b.port : default_port(b.scheme);
    return port_a == port_b;
}

Expected<std::string> check_open_scope(const std::string& target, const LauncherConfig& config) {
    if (starts_with(target, "https://") || starts_with(target, "http://"))
        return check_url_scope(target, config);
    return check_path_scope(target, config);
}

Expected<std::string> project_path_for_key(const std::string& key, const LauncherConfig& config) {
    using platform::path_text_lossy;
    const Path root = resolve_launcher_root();
    if (key == "shellSetup")
        return path_text_lossy(shell_setup_file_path());
    if (key == "launcherLogs")
        return config.projectRoot + "/logs";
    if (key == "launcherConfig")
        return path_text_lossy(launcher_config_file_path());
    if (key == "supportBundles")
        return path_text_lossy(support_bundles_dir_path());
    if (key == "aionDiscoveryReport")
        return path_text_lossy(root / "AION_CLIENT_LAUNCH_DISCOVERY.md");
    if (key == "aionReplacementPlan")
        return path_text_lossy(root / "AION_CLIENT_REPLACEMENT_PLAN.md");
    if (key == "aionClientRequirements")
        return path_text_lossy(root / "AION_CLIENT_REQUIREMENTS.md");
    return Error{kUnsupportedPathKey};
}

Status open_in_scope(AppState& state, platform::OpenFacility& open, const std::string& target) {
    ORVANE_TRY_LET(config, snapshot_launcher_config(state));
    ORVANE_TRY_LET(checked, check_open_scope(target, config));
    return open.open(checked);
}

Status open_project_path(AppState& state, platform::OpenFacility& open, const std::string& path_key) {
    ORVANE_TRY_LET(config, snapshot_launcher_config(state));
    ORVANE_TRY_LET(path, project_path_for_key(path_key, config));
    ORVANE_TRY_LET(checked, check_open_scope(path, config));
    return open.open(checked);
}

}  // namespace orvane
