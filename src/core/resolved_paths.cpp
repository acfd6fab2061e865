/*
 * Reports where the launcher keeps its files. get_launcher_resolved_paths resolves the root once
 * and derives eleven path texts from it, and to_json_value writes them under keys equal to the
 * field names.
 */
#include "core/resolved_paths.h"

#include "core/launcher_root.h"

namespace orvane {

Json to_json_value(const LauncherResolvedPaths& p) {
    Json out = Json::object();
    out["launcher_root"] = p.launcher_root;
    out["config_dir"] = p.config_dir;
    out["launcher_config_path"] = p.launcher_config_path;
    out["session_hint_path"] = p.session_hint_path;
    out["games_config_dir"] = p.games_config_dir;
    out["logs_dir"] = p.logs_dir;
    out["contract_samples_dir"] = p.contract_samples_dir;
    out["support_bundles_dir"] = p.support_bundles_dir;
    out["api_contract_audit_path"] = p.api_contract_audit_path;
    out["shell_setup_path"] = p.shell_setup_path;
    out["desktop_alpha_checklist_path"] = p.desktop_alpha_checklist_path;
    return out;
}

Expected<LauncherResolvedPaths> get_launcher_resolved_paths() {
    using platform::path_text_lossy;
    // One root for all eleven, so the values agree with each other.
    const Path root = resolve_launcher_root();
    LauncherResolvedPaths p;
    // Each path is turned into text by path_text_lossy, and there is no error branch, so every
    // field is filled and the Expected always holds a value.
    p.launcher_root = path_text_lossy(root);
    p.config_dir = path_text_lossy(root / "config");
    p.launcher_config_path = path_text_lossy(root / "config" / "launcher.config.json");
    p.session_hint_path = path_text_lossy(root / "config" / "session.hint.json");
    // This gives the same folder as games_config_dir_path(), but reuses root instead of resolving
    // it again.
    p.games_config_dir = path_text_lossy(root / "config" / "games");
    p.logs_dir = path_text_lossy(root / "logs");
    p.contract_samples_dir = path_text_lossy(root / "contract-samples");
    p.support_bundles_dir = path_text_lossy(root / "support-bundles");
    p.api_contract_audit_path = path_text_lossy(root / "API_CONTRACT_AUDIT.md");
    p.shell_setup_path = path_text_lossy(root / "SHELL_SETUP.md");
    p.desktop_alpha_checklist_path = path_text_lossy(root / "DESKTOP_ALPHA_CHECKLIST.md");
    return p;
}

}  // namespace orvane
