#pragma once
// The page's side of the command bridge: one message text in, one reply text out.
#include <ostream>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "platform/page_call.h"

namespace orvane {

using platform::PageCall;

// The message is the JSON text {"command": NAME, "args": VALUE}; the reply is the JSON text
// {"ok": true, "value": VALUE} or {"ok": false, "error": TEXT}. Nothing runs until the call's
// answer is asked for; a message that is no call is answered with its refusal. Never throws.
PageCall read_page_message(CommandContext& context, std::string_view message);

// Reads the message and answers it at once.
std::string answer_page_message(CommandContext& context, std::string_view message);

// The same reply, written into a stream: a large value is not held a second time as text.
void write_page_answer(CommandContext& context, std::string_view message, std::ostream& out);

// The reply to a caller that is not the launcher's own page.
std::string refused_caller_reply();

// The reply to a message that is not a text.
std::string non_text_message_reply();

}  // namespace orvane
