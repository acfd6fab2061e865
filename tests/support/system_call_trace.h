#pragma once
// Tracing a child's system calls: to see what a kill between any two of them would leave, to kill
// it at one, or to make one fail.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace orvane::testing {

// What to do with a traced child held at a system call.
enum class AtStop { go_on, kill };

// Runs `step` in a child that is held at every system call it makes, on entry and on return, and
// calls `at_each_stop` while it is held: what a kill at that moment would leave is there to see.
// Gives the child's exit code (128 + SIGKILL when `at_each_stop` had it killed); nothing when this
// machine does not let a process trace its child.
std::optional<int> trace_system_calls(const std::function<void()>& step,
                                      const std::function<AtStop(pid_t child)>& at_each_stop);

// A traced step's exit code (nothing when no child may be traced) and the text it answered.
struct TracedAnswer {
    std::optional<int> exit_code;
    std::string answer;
};
// trace_system_calls for a step whose answer comes back from the child.
TracedAnswer trace_answered_step(const std::function<std::string()>& step,
                                 const std::function<AtStop(pid_t child)>& at_each_stop);

std::optional<int> hold_at_each_system_call(const std::function<void()>& step,
                                            const std::function<void()>& at_each_stop);

// The call a held child is entering, with its arguments; nothing when it is returning from one.
struct EnteredCall {
    long number = -1;
    std::array<std::uint64_t, 6> args{};
};
std::optional<EnteredCall> entered_call(pid_t child);

// The file that descriptor `fd` of the held child names ("... (deleted)" once it has no name).
std::string file_of_descriptor(pid_t child, std::uint64_t fd);

// The text at `address` in the held child's memory, up to its NUL: a path argument, say.
std::string text_in_child(pid_t child, std::uint64_t address);
// Whether the call a held child is entering has a path argument at `arg` whose last component is
// `name`.
bool names_file_called(pid_t child, const EnteredCall& call, std::size_t arg, const std::string& name);

// Whether the held child is entering a system call other than one that only manages its memory
// (mmap, brk and the like, whose number varies from run to run, under the sanitizers most of all):
// the stops at which a kill can leave something else behind, always the same ones for the same step.
bool entering_a_call_beyond_memory(pid_t child);

// Makes the `nth` call (from 1) of system call `number` fail with `error_number` instead of
// running, or each of them for kEveryCall; with `counts` given, only the calls it answers true for
// (a path argument, say) count. For `at_each_stop`. Only where the test knows how to set a call's
// registers.
class FailedSystemCall {
public:
    using Filter = std::function<bool(pid_t child, const EnteredCall& call)>;
    static constexpr int kEveryCall = 0;
    FailedSystemCall(long number, int nth, int error_number, Filter counts = {})
        : number_(number), nth_(nth), error_(error_number), counts_(std::move(counts)) {}
    static bool supported();
    AtStop operator()(pid_t child);
    bool failed() const { return failures_ > 0; }
    int failures() const { return failures_; }

private:
    long number_;
    int nth_;
    int error_;
    Filter counts_;
    int seen_ = 0;
    bool failing_ = false;
    int failures_ = 0;
};

}  // namespace orvane::testing
