/*
 * Routes a named command from a table to its body. find_command picks the row by exact name, and
 * answer_command decodes each argument spec in table order, checks the dev-only gate against the
 * current launcher mode, runs the body and turns any exception into an error text.
 * dispatch_command wraps answer_command and parses a body's written JSON text, so its callers get
 * a Json tree or an error.
 */
#include "bridge/dispatcher.h"

#include <exception>

#include "base/json_tree_parser.h"
#include "core/settings_access.h"

namespace orvane {

std::optional<std::string> refusal_of(const CommandRow& row) {
    if (!row.gate.dev_only_refusal)
        return std::nullopt;
    std::string text = row.gate.dev_only_refusal;
    // Only the first "{}" is replaced, and a refusal without one comes back as written; for
    // example, "{} only" on row "x" gives "x only".
    if (auto at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, row.name);
    return text;
}

const CommandRow* find_command(const std::vector<CommandRow>& table, const std::string& name) {
    for (const auto& row : table) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

CommandResult dispatch_command(CommandContext& context, const std::string& name, const Json& args) {
    return dispatch_command(command_table(), context, name, args);
}

CommandResult dispatch_command(const std::vector<CommandRow>& table, CommandContext& context, const std::string& name,
                               const Json& args) {
    ORVANE_TRY_LET(answer, answer_command(table, context, name, args));
    if (auto* value = std::get_if<Json>(&answer))
        return std::move(*value);
    // A WrittenJson answer is still text, so it is parsed here to hand back a tree; a parse
    // failure names the command.
    auto value = parse_json_text(std::get<WrittenJson>(answer).text);
    if (!value)
        return Error{"command " + name + " answered malformed JSON: " + value.error()};
    return value;
}

CommandAnswer answer_command(CommandContext& context, const std::string& name, const Json& args) {
    return answer_command(command_table(), context, name, args);
}

CommandAnswer answer_command(const std::vector<CommandRow>& table, CommandContext& context, const std::string& name,
                             const Json& args) {
    const CommandRow* row = find_command(table, name);
    if (!row)
        return Error{"command " + name + " not found"};

    std::vector<ArgValue> values;
    values.reserve(row->args.size());
    for (const auto& spec : row->args) {
        auto decoded = decode_arg(args, name, spec);
        if (!decoded) {
            return Error{"invalid args `" + std::string(spec.key) + "` for command `" + name + "`: " + decoded.error()};
        }
        values.push_back(std::move(*decoded));
    }

    // The mode is read only for gated rows, so a broken settings lock fails only those commands.
    // The check comes after decoding, so a bad argument is reported before a refusal.
    if (auto refusal = refusal_of(*row)) {
        ORVANE_TRY_LET(mode, current_launcher_mode(context.state));
        if (mode != "dev")
            return Error{std::move(*refusal)};
    }

    // An unexpected failure inside a body rejects the call; a lock it held is marked broken
    // by the lock's own unwinding.
    try {
        return row->body(context, DecodedArgs(std::move(values)));
    } catch (const std::exception& e) {
        return Error{"command " + name + " failed unexpectedly: " + e.what()};
    } catch (...) {
        return Error{"command " + name + " failed unexpectedly"};
    }
}

}  // namespace orvane
