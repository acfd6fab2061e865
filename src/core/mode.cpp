#include "core/mode.h"

#include "core/settings_access.h"
#include "core/settings_file.h"

namespace orvane {

Expected<std::string> get_launcher_mode(AppState& state) { return current_launcher_mode(state); }

Expected<std::string> set_launcher_mode(AppState& state, const std::string& mode) {
    ORVANE_TRY_LET(lock, state.launcher_config.lock_or_error());
    if (mode == "dev") {
        if (lock->environment != "development")
            return Error{kDevModeForbiddenInProduction};
    } else if (mode != "player") {
        return Error{"mode must be player or dev"};
    }
    lock->mode = mode;
    // The page follows up with a settings update carrying this mode, which must pass the
    // production lock; so the new mode stays in memory even when the write fails.
    ORVANE_TRY(save_launcher_config_file(*lock));
    return mode;
}

}  // namespace orvane
