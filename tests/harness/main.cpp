// Drives every command without a window: one JSON object per line in, one answer per line out.
// Each line goes through the page-message codec, so the answer is exactly what the page receives.
#include <iostream>
#include <string>

#include "app/startup.h"
#include "bridge/page_message.h"
#include "bridge/table_description.h"
#include "platform/page_policy.h"
#include "platform/process.h"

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

int main(int argc, char** argv) {
    orvane::platform::ignore_file_size_limit_signal();
    // For the page's tests, without starting anything: the command surface as JSON, and the
    // policy the window serves the page under.
    if (argc == 2 && std::string(argv[1]) == "--command-table") {
        std::cout << orvane::describe_command_table().dump() << std::endl;
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--page-policy") {
        std::cout << orvane::platform::content_security_policy() << std::endl;
        return 0;
    }

    auto state = orvane::start_up();
    if (!state) {
        std::cerr << state.error() << std::endl;
        return orvane::kFatalExitCode;
    }
    ReportingOpen open;
    orvane::CommandContext context{**state, open};

    // Each line is one page message, read by the page-message codec's own strict, depth-limited reader,
    // so every line gets an answer, however it is malformed.
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Written straight into the stream: a large answer is not held a second time as text.
        orvane::write_page_answer(context, line, std::cout);
        std::cout << std::endl;
    }
    return 0;
}
