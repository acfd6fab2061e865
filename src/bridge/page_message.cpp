/*
 * Turns one page message into one reply text. read_call parses the JSON, requires an object with a
 * string "command", and takes "args" or null; any failure becomes a ready error reply.
 * write_call_answer runs answer_command and wraps the value in {"ok":true,"value":...}, copying a
 * body's written text as is, or writes {"ok":false,"error":...}. read_page_message defers that
 * work into a PageCall flagged by the row's pace, while answer_page_message and write_page_answer
 * run it at once.
 */
#include "bridge/page_message.h"

#include <exception>
#include <sstream>
#include <variant>

#include "base/json_tree_parser.h"

namespace orvane {
namespace {

// The serializer writes straight into out, compact and with no indent, with no intermediate
// string.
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

// A null pointer stands for an exception of no standard type, which has no message to add.
std::string failure_reply(const std::exception* e) {
    return error_reply(e ? std::string("command bridge failure: ") + e->what() : "command bridge failure");
}

// A message read as a call: its command's name and argument value.
struct ReadCall {
    std::string name;
    Json arguments;
};

// The call, or the reply that refuses the message.
std::variant<ReadCall, std::string> read_call(std::string_view message) {
    try {
        auto parsed = parse_json_text(message);
        if (!parsed)
            return error_reply("invalid command message: " + parsed.error());
        Json& call = *parsed;
        if (!call.is_object())
            return error_reply("invalid command message: expected an object");
        auto name = call.find("command");
        if (name == call.end() || !name->is_string())
            return error_reply("invalid command message: the command name must be a string");
        auto args = call.find("args");
        // A missing "args" key is passed on as null; a present one is moved out of the parsed
        // tree.
        return ReadCall{name->get<std::string>(), args == call.end() ? Json(nullptr) : std::move(*args)};
    } catch (const std::exception& e) {
        return failure_reply(&e);
    } catch (...) {
        return failure_reply(nullptr);
    }
}

void write_call_answer(CommandContext& context, const ReadCall& call, std::ostream& out) {
    try {
        CommandAnswer answer = answer_command(context, call.name, call.arguments);
        if (!answer)
            return void(out << error_reply(answer.error()));
        // {"ok":true,"value":VALUE}, as the reply object would be written.
        out << R"({"ok":true,"value":)";
        // A tree is serialized like any reply; a WrittenJson text is copied as is, without
        // parsing.
        if (auto* value = std::get_if<Json>(&*answer))
            write_reply(*value, out);
        else
            out << std::get<WrittenJson>(*answer).text;
        out << '}';
    } catch (const std::exception& e) {
        out << failure_reply(&e);
    } catch (...) {
        out << failure_reply(nullptr);
    }
}

}  // namespace

std::string refused_caller_reply() { return error_reply("command refused: the caller is not the launcher page"); }

std::string non_text_message_reply() { return error_reply("invalid command message: expected a JSON text"); }

PageCall read_page_message(CommandContext& context, std::string_view message) {
    auto refused = [](std::string text) { return PageCall{false, [text = std::move(text)] { return text; }}; };
    try {
        auto read = read_call(message);
        if (auto* refusal = std::get_if<std::string>(&read))
            return refused(std::move(*refusal));
        auto& call = std::get<ReadCall>(read);
        const CommandRow* row = find_command(command_table(), call.name);
        // An unknown name still yields a call, marked quick; its answer is the not-found error
        // from answer_command.
        bool waits = row && row->pace == Pace::waits_on_outside;
        // The closure holds context by reference, so the context must outlive the PageCall until
        // its answer is taken.
        return PageCall{waits, [&context, call = std::move(call)] {
                            std::ostringstream out;
                            write_call_answer(context, call, out);
                            return std::move(out).str();
                        }};
    } catch (const std::exception& e) {
        return refused(failure_reply(&e));
    } catch (...) {
        return refused(failure_reply(nullptr));
    }
}

std::string answer_page_message(CommandContext& context, std::string_view message) {
    return read_page_message(context, message).answer();
}

// There is no try here, because read_call and write_call_answer each catch their own exceptions.
void write_page_answer(CommandContext& context, std::string_view message, std::ostream& out) {
    auto read = read_call(message);
    if (auto* refusal = std::get_if<std::string>(&read))
        out << *refusal;
    else
        write_call_answer(context, std::get<ReadCall>(read), out);
}

}  // namespace orvane
