// A save's steps, traced: the order in which they reach the disk, and the lock that keeps another
// writer's sweep off the temporary it fills.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/system_call_trace.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::AtStop;
using testing::names_in;
using testing::read_text;
using testing::write_text;

// What a call the save makes does to its data, by the call's number; "" for the calls that do not
// decide what a power loss leaves. The descriptor written is the argument at `fd_arg`.
struct DurableCall {
    const char* step;
    std::size_t fd_arg;
};
DurableCall durable_call(long number) {
    switch (number) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev: return {"write", 0};
        case SYS_copy_file_range: return {"write", 2};
        case SYS_fsync:
        case SYS_fdatasync: return {"fsync", 0};
        case SYS_ftruncate: return {"cut", 0};
#ifdef SYS_rename
        case SYS_rename:
#endif
        case SYS_renameat:
        case SYS_renameat2: return {"rename", 0};
        default: return {"", 0};
    }
}

// "file" or "temporary" for a descriptor of the held child that names `target` or one of its
// temporaries, "" for any other (the pipe of its answer, say).
std::string which_file(pid_t child, std::uint64_t fd, const Path& target) {
    const std::string name = Path(testing::file_of_descriptor(child, fd)).filename();
    if (name == target.filename())
        return "file";
    return name.rfind("." + target.filename().string() + ".tmp-", 0) == 0 ? "temporary" : "";
}

// The steps of `save` on `target` that reach the target or its temporary, in order, a step
// repeated at once (a write in several calls) counted once: "write temporary", "fsync file", ...,
// then the save's answer.
std::vector<std::string> durable_steps(const Path& target, const std::function<Status()>& save) {
    std::vector<std::string> steps;
    auto run = testing::trace_answered_step(
        [&] { return testing::outcome_of(save()); },
        [&](pid_t child) {
            const auto call = testing::entered_call(child);
            const DurableCall durable = call ? durable_call(call->number) : DurableCall{"", 0};
            std::string step = durable.step;
            if (!step.empty() && step != "rename") {
                const std::string file = which_file(child, call->args[durable.fd_arg], target);
                step = file.empty() ? "" : step + " " + file;
            }
            if (!step.empty() && (steps.empty() || steps.back() != step))
                steps.push_back(step);
            return AtStop::go_on;
        });
    if (!run.exit_code)
        return {"refused: tracing a child"};
    steps.push_back(run.answer);
    return steps;
}

// The new text reaches the disk before the name points to it: on the rename way the temporary is
// synced before it is renamed; in place the text is written and synced before the file is cut to
// its length, and the cut is synced.
TEST(SaveSteps, TextIsSyncedBeforeTheNameOrTheLengthChanges) {
    testing::TempDir dir;
    const Path source = dir.path() / "source.json";
    write_text(source, "{\"copied\":true}");
    const std::string long_text = "{\"long\":\"" + std::string(3000, 'l') + "\"}", short_text = "{\"short\":1}";
    const std::vector<std::string> rename_way = {"write temporary", "fsync temporary", "rename", "written"};
    struct Case {
        const char* name;
        std::string old_text;  // "" for no file
        bool linked;           // a second name: saved in place
        std::function<Status(const Path&)> save;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"a new file", "", false, [&](const Path& t) { return write_file_atomic(t, short_text); }, rename_way},
        {"a file replaced", long_text, false, [&](const Path& t) { return write_file_atomic(t, short_text); },
         rename_way},
        {"a copy", long_text, false, [&](const Path& t) { return copy_file_atomic(source, t); }, rename_way},
        {"in place, shrinking",
         long_text,
         true,
         [&](const Path& t) { return write_file_atomic(t, short_text); },
         {"write file", "fsync file", "cut file", "fsync file", "written"}},
        {"in place, growing",
         short_text,
         true,
         [&](const Path& t) { return write_file_atomic(t, long_text); },
         {"write file", "fsync file", "written"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path target = dir.path() / "target.json", other = dir.path() / "other-name.json";
        fs::remove(target);
        fs::remove(other);
        if (!c.old_text.empty())
            write_text(target, c.old_text);
        if (c.linked)
            fs::create_hard_link(target, other);
        const auto steps = durable_steps(target, [&] { return c.save(target); });
        if (steps.front().rfind("refused: ", 0) == 0)
            GTEST_SKIP() << "this machine does not let a process trace its child";
        EXPECT_EQ(steps, c.steps);
    }
}

// Another launcher sweeps the leftovers of killed writers (at its start, before each of its saves)
// while this one fills its temporary: the sweep passes over it, as this writer holds it locked from
// its making to its rename. Here a sweep runs at every call of the save but the lock's own, between
// a temporary's making and its lock, where a sweep may take it and the writer makes another.
TEST(SaveSteps, AnotherWritersSweepLeavesTheTemporaryBeingFilled) {
    testing::TempDir dir;
    const Path source = dir.path() / "source.json";
    write_text(source, "{\"copied\":true}");
    struct Case {
        const char* name;
        bool exists;
        std::function<Status(const Path&)> save;
        std::string saved;
    };
    const Case cases[] = {
        {"a new file", false, [](const Path& t) { return write_file_atomic(t, "{\"new\":1}"); }, "{\"new\":1}"},
        {"a file replaced", true, [](const Path& t) { return write_file_atomic(t, "{\"new\":1}"); }, "{\"new\":1}"},
        {"a copy", true, [&](const Path& t) { return copy_file_atomic(source, t); }, "{\"copied\":true}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path target = dir.path() / "target.json";
        fs::remove(target);
        if (c.exists)
            write_text(target, "{\"old\":1}");
        int sweeps = 0;
        auto run = testing::trace_answered_step([&] { return testing::outcome_of(c.save(target)); },
                                                [&](pid_t child) {
                                                    const auto call = testing::entered_call(child);
                                                    if (call && call->number != SYS_flock) {
                                                        remove_abandoned_temporaries(target);
                                                        ++sweeps;
                                                    }
                                                    return AtStop::go_on;
                                                });
        if (!run.exit_code)
            GTEST_SKIP() << "this machine does not let a process trace its child";
        EXPECT_EQ(run.answer, "written");
        EXPECT_EQ(fs::exists(target) ? read_text(target) : "missing", c.saved);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"source.json", "target.json"}));
        EXPECT_GT(sweeps, 4);
    }
}

}  // namespace
}  // namespace orvane::platform
