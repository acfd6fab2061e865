#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/fs.h"
#include "support/process_runner.h"
#include "support/system_call_trace.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::hold_at_each_system_call;
using testing::names_in;
using testing::read_text;
using testing::write_text;

// Held between any two of its steps, a replacement leaves the old file whole; the new one appears
// whole, at once, and stays.
TEST(AtomicWrite, StoppedBetweenItsStepsLeavesTheOldFileWhole) {
    testing::TempDir dir;
    const std::string old_text = "{\"old\":true,\"pad\":\"" + std::string(3000, 'o') + "\"}";
    const std::string new_text = "{\"new\":true}";
    write_text(dir.path() / "source.json", new_text);
    struct Case {
        const char* name;
        std::function<Status(const Path&)> replace;
    };
    const Case cases[] = {
        {"write_file_atomic", [&](const Path& t) { return write_file_atomic(t, new_text); }},
        {"copy_file_atomic", [&](const Path& t) { return copy_file_atomic(dir.path() / "source.json", t); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path target = dir.path() / "target.json";
        write_text(target, old_text);
        int stops = 0, old_seen = 0;
        bool replaced = false;
        std::vector<std::string> faults;
        auto exit_code = hold_at_each_system_call(
            [&] { ::_exit(c.replace(target) ? 0 : 1); },
            [&] {
                ++stops;
                std::error_code ec;
                if (!fs::exists(target, ec))
                    return faults.push_back("missing at stop " + std::to_string(stops));
                std::string now = read_text(target);
                if (now == new_text)
                    replaced = true;
                else if (now == old_text && !replaced)
                    ++old_seen;
                else
                    faults.push_back("at stop " + std::to_string(stops) + ": " + now.substr(0, 40));
            });
        if (!exit_code)
            GTEST_SKIP() << "this machine does not let a process trace its child";
        EXPECT_EQ(exit_code, std::optional<int>(0));
        EXPECT_EQ(faults, std::vector<std::string>{});
        EXPECT_GT(old_seen, 4) << "of " << stops << " stops";  // the temporary's steps came first
        EXPECT_TRUE(replaced);
        EXPECT_EQ(read_text(target), new_text);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"source.json", "target.json"}));
    }
}

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporary) {
    testing::TempDir dir;
    Path file = dir.path() / "a.json";
    ASSERT_TRUE(write_file_atomic(file, "first, and longer"));
    ASSERT_TRUE(write_file_atomic(file, "second"));
    EXPECT_EQ(read_text(file), "second");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.json"});

    auto missing = write_file_atomic(dir.path() / "no" / "a.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(AtomicWrite, LinksStayLinks) {
    testing::TempDir dir;
    write_text(dir.path() / "real.json", "old");
    fs::create_symlink("real.json", dir.path() / "link.json");
    ASSERT_TRUE(write_file_atomic(dir.path() / "link.json", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
    EXPECT_EQ(read_text(dir.path() / "real.json"), "new");

    fs::create_symlink("later.json", dir.path() / "dangling.json");
    ASSERT_TRUE(write_file_atomic(dir.path() / "dangling.json", "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.json"));
    EXPECT_EQ(read_text(dir.path() / "later.json"), "made");
}

// A folder the user may not write takes no temporary file: a file in it that the user may write
// is rewritten where it stands, as are files reached through a link; any other stays refused.
TEST(AtomicWrite, FolderClosedToTheWriterRewritesWritableFilesInPlace) {
    struct Case {
        const char* name;
        mode_t mode;  // of closed/a.json; 0: there is none
        bool through_link;
        std::string outcome;
        std::string after;  // closed/a.json afterwards, "-" when there is none
    };
    const Case cases[] = {
        {"writable file", 0640, false, "written", "new"},
        {"read-only file", 0444, false, "Permission denied", "old"},
        {"no file", 0, false, "Permission denied", "-"},
        {"link to a writable file", 0640, true, "written", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const Path closed = dir.path() / "closed";
        const Path file = closed / "a.json";
        fs::create_directories(closed);
        if (c.mode) {
            write_text(file, "old");
            chmod(file.c_str(), c.mode);
        }
        const Path target = c.through_link ? dir.path() / "link.json" : file;
        if (c.through_link)
            fs::create_symlink(file, target);
        struct stat before {};
        ::stat(file.c_str(), &before);
        testing::give_to_unprivileged_user(dir.path());
        chmod(closed.c_str(), 0555);
        std::string outcome =
            testing::run_unprivileged([&] { return testing::outcome_of(write_file_atomic(target, "new")); });
        chmod(closed.c_str(), 0755);
        EXPECT_EQ(outcome, c.outcome);
        if (c.after == "-") {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(names_in(closed), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(read_text(file), c.after);
        EXPECT_EQ(names_in(closed), std::vector<std::string>{"a.json"});
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (c.through_link) {
            EXPECT_TRUE(fs::is_symlink(target));
        }
    }
}

// A file mounted on its own, as containers mount a config file, cannot be renamed over: it is
// rewritten where it stands. A read-only mount stays refused, and so does a read-only folder
// whose file is no mount of its own.
TEST(AtomicWrite, FileMountedOnItsOwnIsRewrittenInPlace) {
    struct Case {
        const char* name;
        bool file_mounted;
        bool file_read_only;
        bool folder_read_only;
        std::string outcome;
    };
    const Case cases[] = {
        {"mounted file", true, false, false, "written"},
        {"mounted read-only", true, true, false, "Read-only file system"},
        {"mounted file in a read-only folder", true, false, true, "written"},
        {"read-only folder", false, false, true, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const Path folder = dir.path() / "config";
        const Path file = folder / "a.json";
        const Path mounted = dir.path() / "outside.json";
        write_text(file, "under the mount");
        write_text(mounted, "old");
        std::vector<testing::BindMount> mounts;
        if (c.folder_read_only)
            mounts.push_back({folder, folder, true});
        if (c.file_mounted)
            mounts.push_back({mounted, file, c.file_read_only});
        std::string outcome = testing::run_in_child([&] {
            if (std::string refused = testing::mount_in_own_namespace(mounts); !refused.empty())
                return "refused: " + refused;
            const std::string outcome = testing::outcome_of(write_file_atomic(file, "new"));
            return outcome + "|" + read_text(file);
        });
        if (outcome.rfind("refused: ", 0) == 0)
            GTEST_SKIP() << "this machine lets the test mount nothing of its own (" << outcome.substr(9) << ")";
        const bool written = c.outcome == "written";
        const std::string seen = !written ? (c.file_mounted ? "old" : "under the mount") : "new";
        EXPECT_EQ(outcome, c.outcome + "|" + seen);
        EXPECT_EQ(read_text(mounted), written ? "new" : "old");
        // Outside the mounts: the file under the mount untouched, no temporary left beside it.
        EXPECT_EQ(read_text(file), "under the mount");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.json"});
    }
}

// A rewrite in place on a volume of the test's own: in a folder closed to the writer, so the
// temporary is refused and the file itself is rewritten.
struct InPlaceCase {
    const char* name;
    const char* type;     // of the volume
    std::string options;  // of its mount; its mode closes its root to the writer, whoever that is
    bool fill;            // filled by the writer's user before the save
    rlim_t size_limit;    // the writer's RLIMIT_FSIZE; 0: none
    std::size_t old_size, new_size;
    std::string outcome;  // "written" or the system's text
    bool untouched;       // no old byte changes even for a moment: the refusal comes first
};

// "old" or "new" for a file holding one of the two texts exactly, "old padded" or "new padded" for
// one followed by blanks (which the readers of such files take), else its size.
std::string text_seen(const std::string& now, const std::string& old_text, const std::string& new_text) {
    const std::size_t end = now.find_last_not_of(' ') + 1;
    const std::string_view text = std::string_view(now).substr(0, end);
    const char* padded = end < now.size() ? " padded" : "";
    if (text == old_text)
        return std::string("old") + padded;
    if (text == new_text)
        return std::string("new") + padded;
    return std::to_string(now.size()) + " other bytes";
}

// The save of `c`, held at each of its system calls: {"outcome", "after": what the file holds then,
// "held": what it held at the stops, each change once}; {"refused"} when the machine mounts or
// traces nothing of the test's own.
Json rewrite_in_place_on_own_volume(const InPlaceCase& c) {
    testing::TempDir dir;
    testing::give_to_unprivileged_user(dir.path());
    const Path volume = dir.path() / "volume";
    fs::create_directories(volume);
    const std::string old_text(c.old_size, 'o'), new_text(c.new_size, 'n');
    auto compared = [&](const std::string& now) { return text_seen(now, old_text, new_text); };
    return Json::parse(testing::run_in_child([&] {
        std::string refused = testing::mount_in_own_namespace({});
        if (refused.empty())
            refused = testing::mount_file_system(volume, c.type, c.options);
        if (!refused.empty())
            return Json{{"refused", refused}}.dump();
        const Path file = volume / "a.json";
        write_text(file, old_text);
        write_text(volume / "filler", "");
        testing::give_to_unprivileged_user(file);
        testing::give_to_unprivileged_user(volume / "filler");
        if (c.fill)
            testing::run_unprivileged([&] { return std::to_string(testing::fill_volume(volume / "filler")); });
        Json held = Json::array();
        auto run = testing::trace_answered_step(
            [&] {
                testing::drop_root_rights();
                if (c.size_limit) {
                    // As a user's launcher has it: a write past the limit would end the process.
                    ::signal(SIGXFSZ, SIG_DFL);
                    const rlimit limit{c.size_limit, c.size_limit};
                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                        ::_exit(2);
                }
                return testing::outcome_of(write_file_atomic(file, new_text));
            },
            [&](pid_t) {
                std::string now = compared(read_text(file));
                if (held.empty() || held.back() != now)
                    held.push_back(now);
                return testing::AtStop::go_on;
            });
        if (!run.exit_code)
            return Json{{"refused", "tracing a child"}}.dump();
        return Json{
            {"outcome", run.answer}, {"after", compared(read_text(file))}, {"held", held}, {"exit", *run.exit_code}}
            .dump();
    }));
}

void expect_rewrite_in_place(const InPlaceCase& c) {
    SCOPED_TRACE(c.name);
    const Json seen = rewrite_in_place_on_own_volume(c);
    if (seen.contains("refused"))
        GTEST_SKIP() << "this machine lets the test mount or trace nothing of its own (" << seen["refused"] << ")";
    EXPECT_EQ(seen["exit"], 0);
    EXPECT_EQ(seen["outcome"], c.outcome);
    EXPECT_EQ(seen["after"], Json(c.outcome == "written" ? "new" : "old"));
    if (c.untouched) {
        EXPECT_EQ(seen["held"], Json::array({"old"}));
    }
    // A kill at any stop would have left one of the two texts.
    for (const auto& held : seen["held"]) {
        const std::string text = held.get<std::string>();
        EXPECT_TRUE(text.rfind("old", 0) == 0 || text.rfind("new", 0) == 0) << seen["held"];
    }
}

// A save in place that cannot complete leaves the old bytes, whether the volume is full, the size
// limit is reached before or after the first byte changed, or the volume offers no reservation
// (ramfs: glibc writes zeros past the end instead, and they must not stay). Where the volume can
// reserve, a refusal comes before any old byte changes.
TEST(AtomicWrite, InPlaceRewriteThatCannotCompleteKeepsTheOldBytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::string small = "size=64k,mode=0555", large = "size=1m,mode=0555", ramfs = "mode=0555";
    const std::string full = "No space left on device", too_large = "File too large";
    const InPlaceCase cases[] = {
        {"full volume, growing by a page", "tmpfs", small, true, 0, 100, page + 100, full, true},
        {"full volume, growing within its page", "tmpfs", small, true, 0, 100, page - 1, "written", false},
        {"full volume, shrinking", "tmpfs", small, true, 0, 2 * page, 100, "written", false},
        {"size limit", "tmpfs", large, false, page, 100, page + 100, too_large, true},
        {"size limit reached midway", "tmpfs", large, false, page, 2 * page, page + 100, too_large, false},
        {"no reservation, size limit", "ramfs", ramfs, false, page, 100, page + 1000, too_large, false},
        {"no reservation, growing", "ramfs", ramfs, false, 0, 100, 2 * page + 5, "written", false},
        {"no reservation, shrinking", "ramfs", ramfs, false, 0, 2 * page, 100, "written", false},
    };
    for (const auto& c : cases) {
        expect_rewrite_in_place(c);
        if (IsSkipped())
            return;
    }
}

TEST(AtomicWrite, InPlaceRewriteOverAFullQuotaKeepsTheOldBytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const InPlaceCase quota = {"full quota",
                               "tmpfs",
                               "size=1m,mode=0555,usrquota,usrquota_block_hardlimit=64k",
                               true,
                               0,
                               100,
                               page + 100,
                               "Disk quota exceeded",
                               true};
    {
        testing::TempDir probe;
        std::string refused = testing::run_in_child([&] {
            std::string step = testing::mount_in_own_namespace({});
            return step.empty() ? testing::mount_file_system(probe.path(), quota.type, quota.options) : step;
        });
        if (!refused.empty())
            GTEST_SKIP() << "cannot mount a tmpfs with user quotas here (" << refused << ")";
    }
    expect_rewrite_in_place(quota);
}

TEST(AtomicWrite, ReadOnlyFileIsRefusedAndKept) {
    testing::TempDir dir;
    Path file = dir.path() / "ro.json";
    write_text(file, "kept");
    chmod(file.c_str(), 0444);
    testing::give_to_unprivileged_user(dir.path());
    std::string outcome =
        testing::run_unprivileged([&] { return testing::outcome_of(write_file_atomic(file, "replaced")); });
    EXPECT_EQ(outcome, "Permission denied");
    EXPECT_EQ(read_text(file), "kept");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ro.json"});
}

struct stat stat_of(const Path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return st;
}

std::string attributes_of(const struct stat& st) {
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o, %ju links", static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode & 07777),
                  static_cast<uintmax_t>(st.st_nlink));
    return text;
}

// A save keeps the file's owner, group, permission bits and other names, whoever saves it: root
// gives the new file the old owner; a user who cannot, or a file with other names, has it
// rewritten where it stands. What the user could save before, the user can save after.
TEST(AtomicWrite, SaveKeepsOwnerGroupModeAndOtherNames) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files of another user";
    enum Writer { root, user };
    struct Case {
        const char* name;
        bool users_file;   // owned by the unprivileged user, else by root
        bool users_group;  // of the user's group, else of root's
        mode_t mode;
        bool linked;  // has a second name outside its folder
        Writer writer;
        bool in_place;  // the same file (inode) afterwards; false: either way
    };
    const Case cases[] = {
        {"the user's file, saved by root", true, true, 0640, false, root, false},
        {"root's file of the user's group, saved by root", false, true, 0660, false, root, false},
        {"the user's file with set-id bits, saved by root", true, true, 06750, false, root, false},
        {"hard-linked file, saved by root", false, false, 0644, true, root, true},
        {"the user's hard-linked file, saved by root", true, true, 0600, true, root, true},
        {"the user's file with set-id bits, saved by the user", true, true, 06750, false, user, false},
        {"root's group-writable file, saved by the user", false, true, 0664, false, user, true},
        {"root's world-writable file, saved by the user", false, false, 0666, false, user, true},
        {"the user's hard-linked file, saved by the user", true, true, 0644, true, user, true},
        {"the user's hard-linked file with set-id bits, saved by the user", true, true, 06750, true, user, true},
    };
    auto save_as = [](Writer writer, const Path& file, const std::string& text) {
        auto save = [&] { return testing::outcome_of(write_file_atomic(file, text)); };
        return writer == user ? testing::run_unprivileged(save) : testing::run_in_child(save);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const Path folder = dir.path() / "config";
        const Path file = folder / "a.json";
        const Path other_name = dir.path() / "elsewhere.json";
        write_text(file, "old");
        if (c.linked)
            fs::create_hard_link(file, other_name);
        testing::give_to_unprivileged_user(dir.path());
        const struct stat user_ids = stat_of(dir.path());
        ASSERT_EQ(::chown(file.c_str(), c.users_file ? user_ids.st_uid : 0, c.users_group ? user_ids.st_gid : 0), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);  // after the owner, which clears set-id bits
        const struct stat before = stat_of(file);
        const std::string user_may_write =
            testing::run_unprivileged([&] { return std::to_string(::access(file.c_str(), W_OK) == 0); });

        auto expect_kept = [&](const std::string& text) {
            EXPECT_EQ(read_text(file), text);
            const struct stat after = stat_of(file);
            EXPECT_EQ(attributes_of(after), attributes_of(before));
            if (c.in_place) {
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
            if (c.linked) {
                EXPECT_EQ(stat_of(other_name).st_ino, after.st_ino);
                EXPECT_EQ(read_text(other_name), text);
            }
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.json"});
        };
        EXPECT_EQ(save_as(c.writer, file, "new"), "written");
        expect_kept("new");
        if (user_may_write == "1") {
            EXPECT_EQ(save_as(user, file, "by the user"), "written");
            expect_kept("by the user");
        }
    }
}

// Temporaries are judged by their lock: one no writer holds is a leftover whatever process id its
// name carries (this process's own, that of a process alive here), and one a writer holds stays,
// even when its id names no process here (a writer in another pid namespace). A leftover never
// fails a save; once its writer is gone, the next sweep takes it too.
TEST(AtomicWrite, LeftoversAreJudgedByTheirLockNotTheirProcessId) {
    const std::string own = std::to_string(::getpid()), elsewhere = std::to_string(testing::kNoProcessHasThisId);
    struct Leftover {
        std::string name;
        bool held;  // locked by a live writer
        bool ours;  // a temporary of a.json
    };
    const std::vector<Leftover> leftovers = {
        {".a.json.tmp-" + own + ".1", false, true},
        {".a.json.tmp-" + own + ".2", false, true},
        {".a.json.tmp-" + own + ".3", false, true},
        {".a.json.tmp-1.1", false, true},
        {".a.json.tmp-" + elsewhere + ".1", false, true},
        {".a.json.tmp-" + elsewhere + ".2", true, true},
        {".a.json.tmp-1.2", true, true},
        {".a.json.tmp-" + own + ".40", true, true},
        {".a.json.tmp-x.1", false, false},
        {".b.json.tmp-" + elsewhere + ".1", false, false},
    };
    struct Step {
        const char* name;
        std::function<std::string(const Path&)> run;  // gives the answer, then the file's text
        std::string seen;
    };
    const Step steps[] = {
        {"sweep",
         [](const Path& file) {
             remove_abandoned_temporaries(file);
             return read_text(file);
         },
         "old"},
        {"save",
         [](const Path& file) {
             auto written = write_file_atomic(file, "new");
             return written ? read_text(file) : written.error();
         },
         "new"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        testing::TempDir dir;
        const Path file = dir.path() / "a.json";
        write_text(file, "old");
        std::vector<Path> held;
        std::vector<std::string> stay_while_held{"a.json"}, stay_after{"a.json"};
        for (const auto& l : leftovers) {
            write_text(dir.path() / l.name, "{\"cut");
            if (l.held)
                held.push_back(dir.path() / l.name);
            if (l.held || !l.ours)
                stay_while_held.push_back(l.name);
            if (!l.ours)
                stay_after.push_back(l.name);
        }
        std::sort(stay_while_held.begin(), stay_while_held.end());
        std::sort(stay_after.begin(), stay_after.end());
        testing::LockHolder writers(held);
        EXPECT_EQ(step.run(file), step.seen);
        EXPECT_EQ(names_in(dir.path()), stay_while_held);
        writers.release();
        remove_abandoned_temporaries(file);
        EXPECT_EQ(names_in(dir.path()), stay_after);
    }
}

}  // namespace
}  // namespace orvane::platform
