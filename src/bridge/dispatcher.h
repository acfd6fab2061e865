#pragma once
// The one handler of every command call from the page.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/args.h"
#include "bridge/command_result.h"
#include "core/app_state.h"
#include "platform/open.h"

namespace orvane {

// Context values a body may receive; never supplied by the argument object.
struct CommandContext {
    AppState& state;
    platform::OpenFacility& open;  // the application handle's open facility
};

using CommandBody = std::function<CommandAnswer(CommandContext&, const DecodedArgs&)>;

// Who may run a command: anyone, or only in mode "dev" (exactly), with the command's own refusal,
// where "{}" stands for the command's name. The gate is checked after the arguments decode and
// before the body runs.
struct AccessGate {
    const char* dev_only_refusal = nullptr;
};
inline constexpr AccessGate kAnyone{};
constexpr AccessGate dev_only(const char* refusal) { return AccessGate{refusal}; }
// The dev-mode gate shared by the developer tools, refusing with the command's name.
constexpr AccessGate require_dev_mode() { return dev_only("{} доступно только в Dev/Admin Mode"); }

// How long a body holds the window's thread: a quick one answers from the launcher's own state and
// files; one that waits on the outside world (the web service, a port probe, a program it starts or
// asks) may hold it up to its time-out, so the window shows the page's last state before it runs.
enum class Pace { quick, waits_on_outside };

struct CommandRow {
    const char* name;
    std::vector<ArgSpec> args;
    CommandBody body;
    AccessGate gate = kAnyone;
    Pace pace = Pace::quick;
};

const std::vector<CommandRow>& command_table();

// The row of that exact name; null when there is none.
const CommandRow* find_command(const std::vector<CommandRow>& table, const std::string& name);

// A dev-only row's refusal text with its name in place of "{}"; none for a row anyone may run.
std::optional<std::string> refusal_of(const CommandRow& row);

// Selects the command by exact name, decodes its arguments in table order, runs the body and
// answers exactly once: a value, or an error text. Never throws.
CommandResult dispatch_command(CommandContext& context, const std::string& name, const Json& args);
// The same over a given table (tests use small tables of their own).
CommandResult dispatch_command(const std::vector<CommandRow>& table, CommandContext& context, const std::string& name,
                               const Json& args);
// The same answer as the body gave it: a written value stays text (the page's writer passes it on).
CommandAnswer answer_command(CommandContext& context, const std::string& name, const Json& args);
CommandAnswer answer_command(const std::vector<CommandRow>& table, CommandContext& context, const std::string& name,
                             const Json& args);

}  // namespace orvane
