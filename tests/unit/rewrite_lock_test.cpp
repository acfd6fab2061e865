// A file rewritten in place is locked for the whole rewrite: another save in place waits for it,
// and so do the start's reads of the settings and the session hint, so neither meets a cut text.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/launcher_root.h"
#include "core/session_hint.h"
#include "core/settings_file.h"
#include "platform/fs.h"
#include "support/process_runner.h"
#include "support/system_call_trace.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::AtStop;
using testing::Path;
using testing::read_text;
using testing::write_text;

// Another launcher halfway through rewriting `file` in place: it holds the file's lock and has left
// `during` there; finish() takes its last step and lets the lock go.
class WriterMidRewrite {
public:
    WriterMidRewrite(const Path& file, const std::string& during) {
        fd_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd_, 0) != 0 ||
            ::pwrite(fd_, during.data(), during.size(), 0) != static_cast<ssize_t>(during.size())) {
            throw std::runtime_error("cannot start a rewrite of " + file.string());
        }
    }
    ~WriterMidRewrite() { ::close(fd_); }
    WriterMidRewrite(const WriterMidRewrite&) = delete;
    WriterMidRewrite& operator=(const WriterMidRewrite&) = delete;

    void finish(const std::function<void(int fd)>& last_step) {
        if (finished_)
            return;
        last_step(fd_);
        ::flock(fd_, LOCK_UN);
        finished_ = true;
    }
    bool finished() const { return finished_; }

private:
    int fd_ = -1;
    bool finished_ = false;
};

bool names_file(pid_t child, std::uint64_t fd, const Path& file) {
    struct stat held {};
    struct stat named {};
    const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
    return ::stat(link.c_str(), &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Runs `step` traced while `writer` is mid-rewrite of `file`; the writer finishes once the step has
// asked for the file's lock and been answered (or, when it never asks, once it is done).
testing::TracedAnswer run_beside(WriterMidRewrite& writer, const Path& file,
                                 const std::function<void(int fd)>& last_step,
                                 const std::function<std::string()>& step) {
    bool asked = false;
    auto run = testing::trace_answered_step(step, [&](pid_t child) {
        if (asked)
            writer.finish(last_step);
        const auto call = testing::entered_call(child);
        if (call && call->number == SYS_flock && names_file(child, call->args[0], file))
            asked = true;
        return AtStop::go_on;
    });
    writer.finish(last_step);
    return run;
}

void cut_to(int fd, std::size_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        throw std::runtime_error("ftruncate failed");
}

void write_whole(int fd, const std::string& text) {
    if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("pwrite failed");
    cut_to(fd, text.size());
}

LauncherConfig themed(const std::string& theme) {
    LauncherConfig config = default_launcher_config();
    config.theme = theme;
    return config;
}

SessionState hinted(const std::string& hint) {
    SessionState state = default_session_state();
    state.lastLoginHint = hint;
    return state;
}

// While another launcher rewrites the file in place: a save in place (of a file with a second
// name) waits for its cut and then writes its own text whole; the start's load of the settings or
// the hint waits for its text to be whole and loads it.
TEST(RewriteLock, SavesAndLoadsWaitForARewriteInPlace) {
    testing::LauncherRootFixture root;
    write_text(root.root() / "config" / "games" / "aion35.json", "{}");
    const std::string old_record = "{\"old\":\"" + std::string(600, 'o') + "\"}";
    const std::string theirs = "{\"theirs\":1}", ours = "{\"ours\":\"" + std::string(100, 's') + "\"}";
    const std::string settings = *encode_launcher_config(themed("theirs, whole"));
    const std::string hint = *encode_session_hint(hinted("theirs, whole"));
    const Path linked = root.root() / "config" / "linked.json";
    struct Case {
        const char* name;
        Path file;
        std::string before, during;
        std::function<void(int fd)> last_step;
        std::function<std::string()> step;
        std::string answer;
        std::string after;  // the file's text afterwards
    };
    const Case cases[] = {
        {"a save in place", linked, old_record, theirs + std::string(old_record.size() - theirs.size(), ' '),
         [&](int fd) { cut_to(fd, theirs.size()); },
         [&] { return testing::outcome_of(platform::write_file_atomic(linked, ours)); }, "written", ours},
        {"the settings load", launcher_config_file_path(), settings, settings.substr(0, settings.size() / 2),
         [&](int fd) { write_whole(fd, settings); },
         [] {
             auto loaded = load_launcher_config_file();
             return loaded ? loaded->theme : loaded.error();
         },
         "theirs, whole", settings},
        {"the hint load", session_hint_file_path(), hint, hint.substr(0, hint.size() / 2),
         [&](int fd) { write_whole(fd, hint); }, [] { return load_session_hint().lastLoginHint.value_or("default"); },
         "theirs, whole", hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(c.file, c.before);
        fs::remove(root.outer() / "other-name.json");
        fs::create_hard_link(c.file, root.outer() / "other-name.json");
        WriterMidRewrite writer(c.file, c.during);
        auto run = run_beside(writer, c.file, c.last_step, c.step);
        if (!run.exit_code)
            GTEST_SKIP() << "this machine does not let a process trace its child";
        EXPECT_EQ(run.answer, c.answer);
        EXPECT_EQ(read_text(c.file), c.after);
        fs::remove(root.outer() / "other-name.json");
    }
}

// A writer that never lets go (a launcher stopped in a debugger, say) holds up the others only for a
// while: a save in place then answers the system's text for a lock that is taken and leaves the
// file as it is, and a start reads the file as it finds it.
TEST(RewriteLock, AWriterThatNeverLetsGoHoldsUpTheOthersForAWhile) {
    testing::LauncherRootFixture root;
    const std::string hint = *encode_session_hint(hinted("as found"));
    const Path linked = root.root() / "config" / "linked.json";
    struct Case {
        const char* name;
        Path file;
        std::string text;  // the file's, all along
        std::function<std::string()> step;
        std::string answer;
    };
    const Case cases[] = {
        {"a save in place", linked, "{\"theirs\":1}",
         [&] { return testing::outcome_of(platform::write_file_atomic(linked, "{\"ours\":1}")); },
         platform::system_error_text(EWOULDBLOCK)},
        {"the hint load", session_hint_file_path(), hint,
         [] { return load_session_hint().lastLoginHint.value_or("default"); }, "as found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(c.file, "");
        fs::create_hard_link(c.file, root.outer() / "other-name.json");
        WriterMidRewrite writer(c.file, c.text);
        EXPECT_EQ(testing::run_in_child(c.step), c.answer);
        EXPECT_EQ(read_text(c.file), c.text);
        fs::remove(root.outer() / "other-name.json");
    }
}

}  // namespace
}  // namespace orvane
