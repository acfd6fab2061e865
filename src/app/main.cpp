// The launcher's only entry point: start-up, then the window's event loop.
#include <iostream>

#include "core/startup.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
    auto state = orvane::start_up();
    if (!state) {
        std::cerr << state.error() << std::endl;
        return orvane::kFatalExitCode;
    }
    auto run = orvane::platform::run_shell(**state, argc, argv);
    if (!run) {
        std::cerr << "failed to run the application: " << run.error() << std::endl;
        return orvane::kFatalExitCode;
    }
    return 0;
}
