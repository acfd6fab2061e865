/*
 * Builds a support bundle: a new folder under the support-bundles folder, named by the local time
 * to the second. It is filled with copies of the launcher log, several documents, the launcher
 * config file and, when that folder's metadata can be read, every regular file of the contract
 * samples folder. Sources whose metadata cannot be read are skipped. Any failed copy ends the
 * export with that error and keeps the copies already made.
 */
#include "games/support_bundle.h"

#include <cerrno>

#include "base/unicode_text.h"
#include "core/launcher_root.h"
#include "platform/clock.h"
#include "platform/fs_metadata.h"

namespace orvane {

using platform::Path;

namespace {

// A bundle folder found in place as a link would send the copies outside the bundles folder.
Status create_bundle_dir(const Path& dir) {
    if (auto made = platform::create_dir_all(dir); !made)
        return made;
    if (platform::is_symbolic_link(dir))
        return Error{platform::system_error_text(ELOOP)};
    return ok_status();
}

}  // namespace

Status copy_into_bundle(const Path& bundle, const Path& source, const std::string& name) {
    if (!platform::metadata_readable(source))
        return ok_status();
    return platform::copy_file_atomic(source, bundle / name);
}

Expected<std::string> export_support_bundle() {
    Path root = resolve_launcher_root();
    // Two exports within the same second use the same folder name, and the second one's copies
    // replace files of the same names.
    Path bundle = support_bundles_dir_path() / platform::local_time_text("%Y%m%d-%H%M%S");
    ORVANE_TRY(create_bundle_dir(bundle));

    const std::pair<Path, const char*> sources[] = {
        {root / "logs" / "launcher.log", "launcher.log"},
        {root / "API_CONTRACT_AUDIT.md", "API_CONTRACT_AUDIT.md"},
        {shell_setup_file_path(), "SHELL_SETUP.md"},
        {root / "DESKTOP_ALPHA_CHECKLIST.md", "DESKTOP_ALPHA_CHECKLIST.md"},
        {launcher_config_file_path(), "launcher.config.redacted.json"},
    };
    for (const auto& [source, name] : sources) {
        ORVANE_TRY(copy_into_bundle(bundle, source, name));
    }

    Path samples = contract_samples_dir_path();
    if (platform::metadata_readable(samples)) {
        Path target = bundle / "contract-samples";
        ORVANE_TRY(create_bundle_dir(target));
        ORVANE_TRY_LET(names, platform::list_dir(samples));
        for (const auto& name : names) {
            Path source = samples / name;
            // Only regular files are copied; subfolders are skipped, not descended into.
            if (!platform::is_existing_file(source))
                continue;
            // Every sample whose name is not valid UTF-8 is written to the one target name
            // "sample.json".
            std::string target_name = is_valid_utf8(name) ? name : "sample.json";
            if (auto copied = platform::copy_file_atomic(source, target / target_name); !copied) {
                return Error{copied.error()};
            }
        }
    }
    return platform::path_text_lossy(bundle);
}

}  // namespace orvane
