#include "bridge/page_message.h"

#include <exception>

#include "platform/json_reader.h"

namespace orvane {
namespace {

std::string reply_text(const Json& reply) {
    // Invalid UTF-8 in a value must not abort the reply.
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string error_reply(const std::string& text) {
    Json reply = Json::object();
    reply["ok"] = false;
    reply["error"] = text;
    return reply_text(reply);
}

}  // namespace

std::string refused_caller_reply() { return error_reply("command refused: the caller is not the launcher page"); }

std::string non_text_message_reply() { return error_reply("invalid command message: expected a JSON text"); }

std::string answer_page_message(CommandContext& context, std::string_view message) {
    try {
        auto parsed = platform::parse_json_text(message);
        if (!parsed) return error_reply("invalid command message: " + parsed.error());
        const Json& call = *parsed;
        if (!call.is_object()) return error_reply("invalid command message: expected an object");
        auto name = call.find("command");
        if (name == call.end() || !name->is_string()) {
            return error_reply("invalid command message: the command name must be a string");
        }
        auto args = call.find("args");
        Json arguments = args == call.end() ? Json(nullptr) : *args;

        CommandResult result = dispatch_command(context, name->get<std::string>(), arguments);
        if (!result) return error_reply(result.error());
        Json reply = Json::object();
        reply["ok"] = true;
        reply["value"] = std::move(*result);
        return reply_text(reply);
    } catch (const std::exception& e) {
        return error_reply(std::string("command bridge failure: ") + e.what());
    } catch (...) {
        return error_reply("command bridge failure");
    }
}

}  // namespace orvane
