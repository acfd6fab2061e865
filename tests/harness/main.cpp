// Drives every command without a window: one JSON object per line in, one answer per line out.
// Each line goes through the page-message codec, so the answer is exactly what the page receives.
#include <iostream>
#include <string>

#include "app/startup.h"
#include "bridge/page_message.h"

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
        std::cout << orvane::answer_page_message(context, line) << std::endl;
    }
    return 0;
}
