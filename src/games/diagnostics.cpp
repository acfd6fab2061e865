#include "games/diagnostics.h"

#include "base/ascii_text.h"
#include "base/unicode_text.h"
#include "core/launcher_root.h"
#include "core/settings_access.h"
#include "platform/process.h"

namespace orvane {

std::string build_diagnostics_text(const PortProbe& probe) {
    std::string text = "Orvane Aion diagnostics\n";
    for (const auto& item : collect_status_checks("dev", probe)) {
        text += "[" + std::string(item.ok ? "ok" : "fail") + "] " + item.key + " - " + item.message + "\n";
    }
    // Every Java on the search path; what is not found, and the exit status, add nothing.
    auto lookup = platform::run_and_capture("which", {"-a", "java"});
    if (lookup)
        text += utf8_lossy(lookup->standard_output);
    return text;
}

Expected<std::string> run_game_diagnostics() { return build_diagnostics_text(); }

std::vector<std::string> collect_game_log_sections() {
    const std::vector<std::vector<const char*>> candidates = {
        {"logs", "launcher.log"},
        {"..", "Orvane_Aion", "Client", "launcher.log"},
        {"..", "Orvane_Aion", "Server", "login", "log", "console.log"},
        {"..", "Orvane_Aion", "Server", "game", "log", "console.log"},
    };
    std::vector<std::string> sections;
    for (const auto& parts : candidates) {
        platform::Path path = resolve_launcher_root();
        for (const char* part : parts) path /= part;
        // The file is read straight behind its header, so the section is its only copy.
        std::string section = "==== " + platform::path_text_lossy(path) + " ====\n";
        std::size_t header = section.size();
        if (!platform::append_file_bytes(path, section))
            continue;
        if (!is_valid_utf8(std::string_view(section).substr(header)))
            continue;
        sections.push_back(std::move(section));
    }
    return sections;
}

Expected<std::vector<std::string>> read_game_logs(AppState& state) {
    ORVANE_TRY_LET(mode, current_launcher_mode(state));
    auto sections = collect_game_log_sections();
    if (mode == "dev")
        return sections;
    // Outside dev, keep only what concerns the launcher log: a section header switches the filter.
    // The header is searched in place: a section can be as large as its log.
    std::vector<std::string> kept;
    bool keep = false;
    for (auto& item : sections) {
        if (item.size() >= 5 && item.compare(0, 5, "==== ") == 0) {
            keep = contains_ascii_case_insensitive(item, "launcher.log");
        }
        if (keep)
            kept.push_back(std::move(item));
    }
    return kept;
}

}  // namespace orvane
