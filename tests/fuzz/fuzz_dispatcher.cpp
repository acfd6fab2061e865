// The dispatcher over the commands that neither start programs, open the desktop nor send
// requests, in a temporary launcher root. The first byte picks the command, the rest is its
// argument text.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/startup.h"
#include "bridge/dispatcher.h"
#include "bridge/page_message.h"

namespace {

constexpr const char* kCommands[] = {
    "get_launcher_settings",
    "load_launcher_config",
    "update_launcher_settings",
    "reset_launcher_settings",
    "get_launcher_mode",
    "set_launcher_mode",
    "session_get_status",
    "session_restore",
    "session_clear",
    "session_store_secure",
    "write_launcher_log",
    "write_launcher_log_level",
    "clear_launcher_log",
    "get_launcher_resolved_paths",
    "list_games",
    "get_game_config",
    "inspect_launch_mode",
    "check_game_client_config",
    "fix_game_client_config",
    "read_game_logs",
    "export_support_bundle",
    "orvane_redact_json",
};

class NoOpen final : public orvane::platform::OpenFacility {
public:
    orvane::Status open(const std::string&) override { __builtin_trap(); }
};

std::unique_ptr<orvane::AppState> state;
NoOpen no_open;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The game folders lie beside the root, so the root is one level down in the temporary folder.
    char outer[] = "/tmp/orvane-fuzz-XXXXXX";
    if (!mkdtemp(outer))
        return 1;
    const std::string root = std::string(outer) + "/root";
    for (const std::string& dir : {root, root + "/src-desktop", root + "/config"}) {
        if (mkdir(dir.c_str(), 0700) != 0)
            return 1;
    }
    if (chdir(root.c_str()) != 0)
        return 1;
    static const std::string to_remove = outer;
    std::atexit([] { std::filesystem::remove_all(to_remove); });
    auto started = orvane::start_up();
    if (!started) {
        std::fprintf(stderr, "start-up failed: %s\n", started.error().c_str());
        std::abort();
    }
    state = std::move(*started);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string command = kCommands[data[0] % std::size(kCommands)];
    const std::string args(reinterpret_cast<const char*>(data + 1), size - 1);
    orvane::CommandContext context{*state, no_open};
    // Through the page bridge's own reader, as every call arrives.
    const std::string message = "{\"command\":\"" + command + "\",\"args\":" + args + "}";
    (void)orvane::answer_page_message(context, message);
    // The log must not grow without end over millions of runs.
    if (command.rfind("write_launcher_log", 0) == 0) {
        (void)orvane::dispatch_command(context, "clear_launcher_log", orvane::Json::object());
    }
    return 0;
}
