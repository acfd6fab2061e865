#include "bridge/page_message.h"

#include <exception>
#include <sstream>

#include "base/json_tree_parser.h"

namespace orvane {
namespace {

void write_reply(const Json& reply, std::ostream& out) {
    // Invalid UTF-8 in a value must not abort the reply.
    nlohmann::detail::serializer<Json>(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace)
        .dump(reply, false, false, 0);
}

std::string reply_text(const Json& reply) {
    std::ostringstream out;
    write_reply(reply, out);
    return std::move(out).str();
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

void write_page_answer(CommandContext& context, std::string_view message, std::ostream& out) {
    try {
        auto parsed = parse_json_text(message);
        if (!parsed)
            return void(out << error_reply("invalid command message: " + parsed.error()));
        Json& call = *parsed;
        if (!call.is_object())
            return void(out << error_reply("invalid command message: expected an object"));
        auto name = call.find("command");
        if (name == call.end() || !name->is_string()) {
            return void(out << error_reply("invalid command message: the command name must be a string"));
        }
        auto args = call.find("args");
        Json arguments = args == call.end() ? Json(nullptr) : std::move(*args);

        CommandAnswer answer = answer_command(context, name->get<std::string>(), arguments);
        if (!answer)
            return void(out << error_reply(answer.error()));
        // {"ok":true,"value":VALUE}, as the reply object would be written.
        out << R"({"ok":true,"value":)";
        if (auto* value = std::get_if<Json>(&*answer))
            write_reply(*value, out);
        else
            out << std::get<WrittenJson>(*answer).text;
        out << '}';
    } catch (const std::exception& e) {
        out << error_reply(std::string("command bridge failure: ") + e.what());
    } catch (...) {
        out << error_reply("command bridge failure");
    }
}

std::string answer_page_message(CommandContext& context, std::string_view message) {
    std::ostringstream out;
    write_page_answer(context, message, out);
    return std::move(out).str();
}

}  // namespace orvane
