// Another process renames a file over the one this process saves or, at its start, reads: on FUSE
// volumes an open can then answer "No such file or directory" while a file is there, and on network
// file systems a call can answer "Stale file handle". Each way to meet that race is held here at the
// system call where it shows, in a traced child: a save is planned again and does not fail, and a
// start reads the file that is there instead of writing its defaults over it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/launcher_root.h"
#include "core/settings_file.h"
#include "platform/fs.h"
#include "support/system_call_trace.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::AtStop;
using testing::EnteredCall;
using testing::FailedSystemCall;
using testing::Path;
using testing::read_text;
using testing::write_text;

#ifdef SYS_faccessat2
constexpr long kFaccessat2 = SYS_faccessat2;
#else
constexpr long kFaccessat2 = 439;  // x86-64; the C library asks it before faccessat
#endif

// A call of the traced child that names `file` in its path argument `arg`: the `nth` such call
// (from 1), or each one for FailedSystemCall::kEveryCall.
struct CallOn {
    long number;
    std::size_t arg;
    int nth = 1;
};

FailedSystemCall::Filter naming(const std::string& file, std::size_t arg) {
    return [file, arg](pid_t child, const EnteredCall& call) {
        return testing::names_file_called(child, call, arg, file);
    };
}

// Calls of the child that fail as another process's rename would have them answer.
struct Answered {
    CallOn call;
    int error_number;
};

std::vector<FailedSystemCall> failures_of(const std::vector<Answered>& answered, const std::string& file) {
    std::vector<FailedSystemCall> failures;
    for (const auto& a : answered)
        failures.emplace_back(a.call.number, a.call.nth, a.error_number, naming(file, a.call.arg));
    return failures;
}

std::vector<std::string> temporaries_in(const Path& dir) {
    std::vector<std::string> found;
    for (const auto& name : testing::names_in(dir))
        if (name.find(".tmp-") != std::string::npos)
            found.push_back(name);
    return found;
}

// What another process does to the saved file while the save is held at a call.
enum class Meet { nothing, renamed_away, renamed_over, removed };

enum class Target { plain, linked, pipe };

// A save meets the race at each place between the look that plans it and the write: the file
// renamed away, replaced by another writer's rename, or answering as such a file system would. The
// save answers "written", the file holds the new text whole and no temporary is left; a file that
// the save found and that is still the one saved keeps its permission bits. A file that never stops
// answering so gets a bounded number of plans, then the system's text, and stays as it was.
TEST(RenameRace, ASaveWhoseFileGoesIsPlannedAgain) {
    if (!FailedSystemCall::supported())
        GTEST_SKIP() << "the test sets a failed call's registers only on x86-64";
    const std::string old_text = "{\"old\":1}", new_text = "{\"new\":\"" + std::string(50, 'n') + "\"}",
                      theirs = "{\"theirs\":1}";
    const std::string gone = platform::system_error_text(ENOENT);
    struct Case {
        const char* name;
        Target target;
        CallOn at;
        Meet meet;
        std::vector<Answered> answered;
        std::string answer;
        std::string after;
        bool keeps_mode;  // the file saved is the one found, so it keeps its 0600
    };
    const Case cases[] = {
        {"renamed away before the look at its permission",
         Target::plain,
         {kFaccessat2, 1},
         Meet::renamed_away,
         {},
         "written",
         new_text,
         false},
        {"renamed away before its attributes are read",
         Target::plain,
         {SYS_listxattr, 0},
         Meet::renamed_away,
         {},
         "written",
         new_text,
         false},
        {"a file of two names renamed away before its rewrite in place opens it",
         Target::linked,
         {SYS_openat, 1},
         Meet::renamed_away,
         {},
         "written",
         new_text,
         false},
        {"a file of two names replaced by another writer's rename before its rewrite in place opens it",
         Target::linked,
         {SYS_openat, 1},
         Meet::renamed_over,
         {},
         "written",
         new_text,
         false},
        {"replaced by another writer's rename before its own",
         Target::plain,
         {SYS_rename, 1},
         Meet::renamed_over,
         {},
         "written",
         new_text,
         false},
        {"a pipe removed before the save writes through it",
         Target::pipe,
         {SYS_openat, 1},
         Meet::removed,
         {},
         "written",
         new_text,
         false},
        {"its look answered Stale file handle",
         Target::plain,
         {},
         Meet::nothing,
         {{{SYS_newfstatat, 1, 2}, ESTALE}},  // the first is the look for a link
         "written",
         new_text,
         true},
        {"its permission answered No such file or directory",
         Target::plain,
         {},
         Meet::nothing,
         {{{kFaccessat2, 1}, ENOENT}},
         "written",
         new_text,
         true},
        {"its rename answered Stale file handle",
         Target::plain,
         {},
         Meet::nothing,
         {{{SYS_rename, 1}, ESTALE}},
         "written",
         new_text,
         true},
        {"the open of its rewrite in place answered Stale file handle",
         Target::linked,
         {},
         Meet::nothing,
         {{{SYS_openat, 1}, ESTALE}},
         "written",
         new_text,
         true},
        {"every look at its permission answered No such file or directory",
         Target::plain,
         {},
         Meet::nothing,
         {{{kFaccessat2, 1, FailedSystemCall::kEveryCall}, ENOENT}},
         gone,
         old_text,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const Path file = dir.path() / "a.json";
        if (c.target == Target::pipe) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            write_text(file, old_text);
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        }
        if (c.target == Target::linked)
            fs::create_hard_link(file, dir.path() / "other-name.json");
        auto failures = failures_of(c.answered, file.filename());
        bool met = false;
        auto run = testing::trace_answered_step(
            [&] { return testing::outcome_of(platform::write_file_atomic(file, new_text)); },
            [&](pid_t child) {
                // Looked at first: a call made to fail shows no number any more.
                const auto call = testing::entered_call(child);
                for (auto& failure : failures) failure(child);
                if (c.meet == Meet::nothing || met || !call || call->number != c.at.number ||
                    !testing::names_file_called(child, *call, c.at.arg, file.filename())) {
                    return AtStop::go_on;
                }
                met = true;
                if (c.meet == Meet::renamed_over) {
                    write_text(dir.path() / "theirs.json", theirs);
                    fs::rename(dir.path() / "theirs.json", file);
                } else if (c.meet == Meet::renamed_away) {
                    fs::rename(file, dir.path() / "moved.json");
                } else {
                    fs::remove(file);
                }
                return AtStop::go_on;
            });
        if (!run.exit_code)
            GTEST_SKIP() << "this machine does not let a process trace its child";
        for (const auto& failure : failures) EXPECT_TRUE(failure.failed()) << "the save made no such call";
        EXPECT_EQ(met, c.meet != Meet::nothing) << "the save made no such call";
        EXPECT_EQ(run.answer, c.answer);
        EXPECT_EQ(fs::exists(file) ? read_text(file) : "missing", c.after);
        EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});
        struct stat st {};
        if (c.keeps_mode && ::stat(file.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

LauncherConfig themed(const std::string& theme) {
    LauncherConfig config = default_launcher_config();
    config.theme = theme;
    return config;
}

// A start that finds no settings file, or is told so while one is there (the open answered as on
// a FUSE volume while another launcher renames its write-back over the file, or as on a network
// file system), writes its defaults only where there is still none: a file that is there, or that
// another launcher renames in meanwhile, is read and kept, on each way a new file takes its name
// (a rename that refuses to replace; a second name where renames refuse that; an exclusive create
// where there are no second names either). Where no file is there, the defaults are written whole,
// with no temporary left. A file that is there but never reads is never written over: the start
// ends with the reason.
TEST(RenameRace, AStartThatMissesTheSettingsFileReadsTheOneThere) {
    if (!FailedSystemCall::supported())
        GTEST_SKIP() << "the test sets a failed call's registers only on x86-64";
    testing::LauncherRootFixture root;
    const Path settings = launcher_config_file_path();
    const std::string name = settings.filename();
    write_text(root.root() / "config" / "games" / "aion35.json", "{}");
    const std::string kept = *encode_launcher_config(themed("kept")),
                      theirs = *encode_launcher_config(themed("theirs"));
    const std::string defaults = *encode_launcher_config(default_launcher_config());
    const Answered open_missed{{SYS_openat, 1}, ENOENT}, open_stale{{SYS_openat, 1}, ESTALE};
    const Answered no_flag{{SYS_renameat2, 3, FailedSystemCall::kEveryCall}, EINVAL};
    const Answered no_links{{SYS_linkat, 3, FailedSystemCall::kEveryCall}, EPERM};
    const Answered every_open_missed{{SYS_openat, 1, FailedSystemCall::kEveryCall}, ENOENT};
    struct Case {
        const char* name;
        std::string before;  // "" for no file
        std::vector<Answered> answered;
        bool renamed_in;  // another launcher's file renamed in once the start's open has found none
        std::string loaded;
        std::string after;
    };
    const Case cases[] = {
        {"the open answered No such file or directory", kept, {open_missed}, false, "kept", kept},
        {"the same where renames refuse the flag", kept, {open_missed, no_flag}, false, "kept", kept},
        {"the same where there are no second names either",
         kept,
         {open_missed, no_flag, no_links},
         false,
         "kept",
         kept},
        {"the open answered Stale file handle", kept, {open_stale}, false, "kept", kept},
        {"none there, another's renamed in meanwhile", "", {}, true, "theirs", theirs},
        {"the same where renames refuse the flag", "", {no_flag}, true, "theirs", theirs},
        {"the same where there are no second names either", "", {no_flag, no_links}, true, "theirs", theirs},
        {"none there", "", {}, false, "neon-dark", defaults},
        {"none there, where renames refuse the flag", "", {no_flag}, false, "neon-dark", defaults},
        {"none there, where there are no second names either", "", {no_flag, no_links}, false, "neon-dark", defaults},
        {"every open answered No such file or directory",
         kept,
         {every_open_missed},
         false,
         "config write error: " + platform::system_error_text(EEXIST),
         kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(settings);
        if (!c.before.empty())
            write_text(settings, c.before);
        auto failures = failures_of(c.answered, name);
        // 1: the start is in its open of the settings; 2: it has been answered; 3: renamed in.
        int stage = 0;
        auto run = testing::trace_answered_step(
            [] {
                auto loaded = load_launcher_config_file();
                return loaded ? loaded->theme : loaded.error();
            },
            [&](pid_t child) {
                const auto call = testing::entered_call(child);
                for (auto& failure : failures) failure(child);
                if (stage == 0 && call && call->number == SYS_openat &&
                    testing::names_file_called(child, *call, 1, name))
                    stage = 1;
                else if (stage == 1)
                    stage = 2;
                else if (stage == 2 && c.renamed_in && testing::entering_a_call_beyond_memory(child)) {
                    write_text(root.root() / "config" / "theirs.json", theirs);
                    fs::rename(root.root() / "config" / "theirs.json", settings);
                    stage = 3;
                }
                return AtStop::go_on;
            });
        if (!run.exit_code)
            GTEST_SKIP() << "this machine does not let a process trace its child";
        for (const auto& failure : failures) EXPECT_TRUE(failure.failed()) << "the start made no such call";
        EXPECT_EQ(stage == 3, c.renamed_in);
        EXPECT_EQ(run.answer, c.loaded);
        EXPECT_EQ(fs::exists(settings) ? read_text(settings) : "missing", c.after);
        EXPECT_EQ(testing::names_in(root.root() / "config"), (std::vector<std::string>{"games", name}));
    }
}

}  // namespace
}  // namespace orvane
