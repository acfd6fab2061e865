// Drives every command without a window: one JSON object per line in, one answer per line out.
#include <iostream>
#include <string>

#include "bridge/dispatcher.h"
#include "core/startup.h"

namespace {

// The harness never hands anything to the desktop; it reports what would have been opened.
class ReportingOpen final : public orvane::platform::OpenFacility {
public:
    orvane::Status open(const std::string& target) override {
        std::cerr << "open: " << target << std::endl;
        return orvane::ok_status();
    }
};

}  // namespace

int main() {
    auto state = orvane::start_up();
    if (!state) {
        std::cerr << state.error() << std::endl;
        return orvane::kFatalExitCode;
    }
    ReportingOpen open;
    orvane::CommandContext context{**state, open};

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        orvane::Json answer;
        orvane::Json call = orvane::Json::parse(line, nullptr, false);
        if (call.is_discarded() || !call.is_object() || !call.contains("command") ||
            !call["command"].is_string()) {
            answer = {{"ok", false}, {"error", "harness: expected {\"command\": NAME, \"args\": VALUE}"}};
        } else {
            orvane::Json args = call.contains("args") ? call["args"] : orvane::Json::object();
            auto result = orvane::dispatch_command(context, call["command"].get<std::string>(), args);
            if (result) answer = {{"ok", true}, {"value", std::move(*result)}};
            else answer = {{"ok", false}, {"error", result.error()}};
        }
        // Serialised straight into the stream: a large answer is not held a second time as text.
        nlohmann::detail::serializer<orvane::Json>(nlohmann::detail::output_adapter<char>(std::cout), ' ',
                                                   orvane::Json::error_handler_t::replace)
            .dump(answer, false, false, 0);
        std::cout << std::endl;
    }
    return 0;
}
