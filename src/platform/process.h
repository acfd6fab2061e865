#pragma once
// Process facility: start a program detached (it is never waited for and never left a zombie),
// and run a program to its end with its output captured.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/fs.h"

namespace orvane::platform {

struct DetachedProcess {
    // A path, or a bare name looked up in PATH.
    std::string program;
    // Each element arrives as one argument; no shell is involved.
    std::vector<std::string> args;
    // Working folder; the launcher's own when absent.
    std::optional<Path> cwd;
    // Set over the launcher's environment, in this order.
    std::vector<std::pair<std::string, std::string>> env;
    // Detach from the launcher's session and terminal (the program runs like one in its own window).
    bool new_session = false;
    // Standard input, output and error go to /dev/null instead of the launcher's.
    bool quiet = false;
};

// The refusal of a text that holds a nul byte, which no program could receive whole.
inline constexpr const char* kNulByteInText = "nul byte found in provided data";

// The launcher's first step: past the file-size limit (ulimit -f, a service's LimitFSIZE) a write
// answers "File too large" instead of the signal ending the launcher midway through a save. Started
// programs get the signal's default back.
void ignore_file_size_limit_signal();

// A program named with a slash is taken as it stands; a bare name is looked up in PATH.
// Fails with the system's message when no executable file is found.
Expected<std::string> locate_program(const std::string& program);

// Environment names are case-sensitive on this system: an entry replaces only the variable
// spelled exactly the same.
inline constexpr bool kEnvNamesIgnoreCase = false;

// Starts the program and forgets it. Fails with the system's message when it cannot be started
// (missing, not executable, not a program, working folder unusable).
Status start_detached(const DetachedProcess& process);

struct CapturedRun {
    std::string standard_output;
    std::string standard_error;
    int exit_code = -1;  // -1 when ended by a signal
};

// Runs the program (bare names looked up in PATH) in the launcher's environment and current folder,
// with no standard input, and waits for it. Fails only when it cannot be started.
Expected<CapturedRun> run_and_capture(const std::string& program, const std::vector<std::string>& args);

}  // namespace orvane::platform
