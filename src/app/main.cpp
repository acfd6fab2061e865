// The launcher's only entry point: start-up, then the window's event loop.
#include <iostream>

#include "app/startup.h"
#include "bridge/page_message.h"
#include "core/launcher_log.h"
#include "platform/process.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
    orvane::platform::ignore_file_size_limit_signal();
    auto state = orvane::start_up();
    if (!state) {
        std::cerr << state.error() << std::endl;
        return orvane::kFatalExitCode;
    }
    // The shell hands every text message of the page to the codec; it never sees the state.
    orvane::CommandContext context{**state, orvane::platform::desktop_open_facility()};
    orvane::platform::ShellOptions options{
        [&context](std::string_view message) { return orvane::read_page_message(context, message); },
        orvane::refused_caller_reply(), orvane::non_text_message_reply(),
        [](const std::string& line) { (void)orvane::write_launcher_log(line); }};
    auto run = orvane::platform::run_shell(options, argc, argv);
    if (!run) {
        std::cerr << "failed to run the application: " << run.error() << std::endl;
        return orvane::kFatalExitCode;
    }
    return 0;
}
