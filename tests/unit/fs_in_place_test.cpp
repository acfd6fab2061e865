// A save in place (here: of a file with a second name, which a rename would cut loose) never leaves
// a file that reads as neither record: not when killed at any of its system calls, not when one of
// them fails.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "base/json.h"
#include "base/json_tree_parser.h"
#include "platform/fs.h"
#include "support/process_runner.h"
#include "support/system_call_trace.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::AtStop;
using testing::read_text;
using testing::write_text;

// A JSON record of exactly `size` bytes.
std::string record_of_size(const std::string& key, std::size_t size) {
    const std::string frame = "{\"" + key + "\":\"\"}";
    return "{\"" + key + "\":\"" + std::string(size - frame.size(), key[0]) + "\"}";
}

// "old" or "new" for what the next start would read (the record, perhaps followed by blanks), else
// what the file holds.
std::string record_seen(const std::string& now, const std::string& old_text, const std::string& new_text) {
    auto value = parse_json_text(now);
    if (value && *value == *parse_json_text(old_text))
        return "old";
    if (value && *value == *parse_json_text(new_text))
        return "new";
    return std::to_string(now.size()) + " bytes: " + now.substr(0, 24) + "..." +
           now.substr(now.size() > 24 ? now.size() - 24 : 0);
}

// The file `volume`/a.json holding `old_text`, with a second name beside it.
Path linked_file(const Path& volume, const std::string& old_text) {
    const Path file = volume / "a.json", other = volume / "other-name.json";
    fs::remove(other);
    write_text(file, old_text);
    fs::create_hard_link(file, other);
    return file;
}

struct Volume {
    const char* type;  // "" for the test's own folder, which needs no mount
    const char* options;
};

// Runs `work` on a volume of `kind` in a child with a mount table of its own; "refused: ..." when
// the machine mounts nothing of the test's own.
std::string on_volume(const Volume& kind, const std::function<std::string(const Path& volume)>& work) {
    testing::TempDir dir;
    return testing::run_in_child([&] {
        if (*kind.type) {
            std::string refused = testing::mount_in_own_namespace({});
            if (refused.empty())
                refused = testing::mount_file_system(dir.path(), kind.type, kind.options);
            if (!refused.empty())
                return "refused: " + refused;
        }
        return work(dir.path());
    });
}

const Volume kOwnFolder{"", ""}, kTmpfs{"tmpfs", "size=1m,mode=0755"}, kRamfs{"ramfs", "mode=0755"};

// Killed before each of its system calls in turn, growing, shrinking or keeping its size, on a volume
// that reserves room (the test's own folder, tmpfs) and on one that does not (ramfs): the file left
// reads as the old record until it reads as the new one, never as anything else, and the last run
// leaves the new text exactly, under both names.
TEST(InPlaceSave, KilledAtAnySystemCallLeavesTheOldOrTheNewRecord) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        const char* name;
        Volume volume;
        std::size_t old_size, new_size;
    };
    const Case cases[] = {
        {"growing by pages", kOwnFolder, 100, 2 * page + 50},
        {"shrinking by pages", kOwnFolder, 2 * page + 50, 100},
        {"same size", kOwnFolder, 300, 300},
        {"growing, tmpfs", kTmpfs, 100, page + 50},
        {"shrinking, tmpfs", kTmpfs, page + 50, 100},
        {"growing, no reservation", kRamfs, 100, page + 50},
        {"shrinking, no reservation", kRamfs, page + 50, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old_text = record_of_size("old", c.old_size), new_text = record_of_size("new", c.new_size);
        const std::string seen = on_volume(c.volume, [&](const Path& volume) {
            Json report{{"seen", Json::array()}};
            for (int stop = 1; stop < 1000; ++stop) {
                const Path file = linked_file(volume, old_text);
                int at = 0;
                auto exit_code =
                    testing::trace_system_calls([&] { ::_exit(write_file_atomic(file, new_text) ? 0 : 1); },
                                                [&](pid_t child) {
                                                    if (!testing::entering_a_call_beyond_memory(child))
                                                        return AtStop::go_on;
                                                    return ++at == stop ? AtStop::kill : AtStop::go_on;
                                                });
                if (!exit_code)
                    return std::string("refused: tracing a child");
                const std::string now = record_seen(read_text(file), old_text, new_text);
                if (report["seen"].empty() || report["seen"].back() != now)
                    report["seen"].push_back(now);
                if (*exit_code != 128 + SIGKILL) {
                    report["exit"] = *exit_code;
                    report["exact"] = read_text(file) == new_text && read_text(volume / "other-name.json") == new_text;
                    report["kills"] = stop - 1;
                    break;
                }
            }
            return report.dump();
        });
        if (seen.rfind("refused: ", 0) == 0) {
            std::cout << "skipped " << c.name << ": " << seen << std::endl;
            continue;
        }
        const Json report = Json::parse(seen);
        EXPECT_EQ(report["seen"], Json::array({"old", "new"}));
        EXPECT_EQ(report["exit"], 0);
        EXPECT_EQ(report["exact"], true);
        EXPECT_GT(report["kills"], 4);  // the save made its calls; a kill met each of them
    }
}

// One system call of the save fails: the save answers its error and the file holds the old text
// exactly, under both names, whichever step it was.
TEST(InPlaceSave, AFailedStepLeavesTheOldText) {
    if (!testing::FailedSystemCall::supported())
        GTEST_SKIP() << "the test sets a failed call's registers only on x86-64";
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        const char* name;
        Volume volume;
        std::size_t old_size, new_size;
        long call;
        int nth;
        int error_number;
    };
    const Case cases[] = {
        {"growing: the sync of the new text", kOwnFolder, 100, page + 50, SYS_fsync, 1, EIO},
        {"growing: the write of the new text", kOwnFolder, 100, page + 50, SYS_pwrite64, 1, ENOSPC},
        {"shrinking: the sync of the padded text", kOwnFolder, page + 50, 100, SYS_fsync, 1, EIO},
        {"shrinking: the cut", kOwnFolder, page + 50, 100, SYS_ftruncate, 1, EIO},
        {"shrinking: the sync after the cut", kOwnFolder, page + 50, 100, SYS_fsync, 2, EIO},
        {"same size: the write", kOwnFolder, 300, 300, SYS_pwrite64, 1, EIO},
        {"no reservation, growing: the blanks that take the room", kRamfs, 100, page + 50, SYS_pwrite64, 1, ENOSPC},
        {"no reservation, growing: the sync of the new text", kRamfs, 100, page + 50, SYS_fsync, 1, EIO},
        {"no reservation, shrinking: the sync after the cut", kRamfs, page + 50, 100, SYS_fsync, 2, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old_text = record_of_size("old", c.old_size), new_text = record_of_size("new", c.new_size);
        const std::string seen = on_volume(c.volume, [&](const Path& volume) {
            const Path file = linked_file(volume, old_text);
            testing::FailedSystemCall failure(c.call, c.nth, c.error_number);
            auto run = testing::trace_answered_step(
                [&] { return testing::outcome_of(write_file_atomic(file, new_text)); }, std::ref(failure));
            if (!run.exit_code)
                return std::string("refused: tracing a child");
            return Json{{"outcome", run.answer},
                        {"failed", failure.failed()},
                        {"after", read_text(file) == old_text
                                      ? std::string("old")
                                      : "not exactly old: " + record_seen(read_text(file), old_text, new_text)},
                        {"other name", read_text(volume / "other-name.json") == read_text(file)}}
                .dump();
        });
        if (seen.rfind("refused: ", 0) == 0) {
            std::cout << "skipped " << c.name << ": " << seen << std::endl;
            continue;
        }
        const Json report = Json::parse(seen);
        EXPECT_EQ(report["failed"], true) << "the save made no such call";
        EXPECT_EQ(report["outcome"], system_error_text(c.error_number));
        EXPECT_EQ(report["after"], "old");
        EXPECT_EQ(report["other name"], true);
    }
}

}  // namespace
}  // namespace orvane::platform
