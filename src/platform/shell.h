#pragma once
// The window shell: one window with the embedded page, the command bridge, the new-window rule.
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane::platform {

// One message text from the launcher's own page in, one reply text out.
using PageMessageHandler = std::function<std::string(std::string_view)>;

struct ShellOptions {
    PageMessageHandler on_message;
    std::string refused_caller_reply;    // to a caller that is not the launcher's own page
    std::string non_text_message_reply;  // to a message that is not a text
};

// Builds the window and runs the event loop on this thread until the window closes.
Status run_shell(const ShellOptions& options, int argc, char** argv);

}  // namespace orvane::platform
