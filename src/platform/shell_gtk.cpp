// Placeholder until the window shell lands.
#include "platform/shell.h"

namespace orvane::platform {

Status run_shell(AppState&, int, char**) { return Error{"window shell not built yet"}; }

}  // namespace orvane::platform
