#pragma once
// The window shell: one window with the embedded page, the command bridge, the new-window rule,
// and the page loaded again when its web process ends.
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/page_call.h"

namespace orvane::platform {

// One message text from the launcher's own page in, the call that answers it out.
using PageMessageHandler = std::function<PageCall(std::string_view)>;
// One line for the launcher log.
using LogLineWriter = std::function<void(const std::string&)>;

struct ShellOptions {
    PageMessageHandler on_message;
    std::string refused_caller_reply;    // to a caller that is not the launcher's own page
    std::string non_text_message_reply;  // to a message that is not a text
    LogLineWriter log_line;              // what the shell itself has to report
};

// Builds the window and runs the event loop on this thread until the window closes. Calls are run
// one at a time on this thread and answered in the order in which they arrive.
Status run_shell(const ShellOptions& options, int argc, char** argv);

}  // namespace orvane::platform
