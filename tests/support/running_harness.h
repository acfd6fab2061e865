#pragma once
// A harness that stays up between calls, as a launcher whose window is open, and a gate that lets
// several of them start at one moment.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/json.h"
#include "support/test_support.h"

namespace orvane::testing {

// Harnesses given the same gate wait, once started, until it opens, then go on together (each
// after its own pause, when it has one). A process has one gate shut at a time: a child forked
// while another's is shut holds that one shut as well.
class StartGate {
public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;
    void open();
    // In a child forked while the gate is shut: waits until the test opens it.
    void wait_in_child() const;

private:
    int read_end_ = -1, write_end_ = -1;
};

// Each call is a line sent, each answer a line read back. Every wait for it is bounded: an answer
// that does not come within `kAnswerSeconds` counts as the harness ended, and one that does not end
// then is killed.
class RunningHarness {
public:
    static constexpr int kAnswerSeconds = 60;
    RunningHarness(const Path& program, const Path& cwd, bool unprivileged, const StartGate* gate = nullptr,
                   std::chrono::microseconds after_gate = {});
    ~RunningHarness();
    RunningHarness(const RunningHarness&) = delete;
    RunningHarness& operator=(const RunningHarness&) = delete;

    void send(const Json& message);
    // The next answer, or nothing when the harness has ended (a failed start, say) or gave none in time.
    std::optional<Json> answer();
    // Ends its input and gives its exit code (-1 when it was killed or did not end in time).
    int finish();
    // What it wrote to its standard error stream, once finished.
    const std::string& errors() const { return errors_; }

private:
    TempDir io_;  // its standard error stream's file
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_, errors_;
};

}  // namespace orvane::testing
