// The ports the tests hand to programs they start: tests run side by side, and a port one of them
// picks must still be free when its program binds it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane::testing {
namespace {

constexpr int kPicks = 500;

// A child process that picks `count` ports, with the temp folder `temp` when one is named and as
// the unprivileged user when asked, and holds them until the object goes.
class Picker {
public:
    Picker(int count, const std::optional<Path>& temp = std::nullopt, bool unprivileged = false) {
        int picked[2], go_on[2];
        if (::pipe(picked) != 0 || ::pipe(go_on) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(picked[0]);
            ::close(go_on[1]);
            if (temp)
                ::setenv("TMPDIR", temp->c_str(), 1);
            if (unprivileged)
                drop_root_rights();
            std::string out;
            try {
                for (int i = 0; i < count; ++i) out += std::to_string(free_loopback_port()) + "\n";
            } catch (const std::exception& e) {
                out += std::string("error ") + e.what() + "\n";
            }
            for (std::size_t done = 0; done < out.size();) {
                ssize_t n = ::write(picked[1], out.data() + done, out.size() - done);
                if (n <= 0)
                    ::_exit(1);
                done += static_cast<std::size_t>(n);
            }
            ::close(picked[1]);
            // It holds its ports until told to end, or for a minute at the most.
            struct pollfd told {
                go_on[0], POLLIN, 0
            };
            ::poll(&told, 1, 60'000);
            ::_exit(0);
        }
        ::close(picked[1]);
        ::close(go_on[0]);
        go_on_ = go_on[1];
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(picked[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        ::close(picked[0]);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("error ", 0) == 0)
                error_ = line.substr(6);
            else
                ports_.push_back(std::stoi(line));
        }
    }
    ~Picker() { end(); }
    // Ends the child, which must have ended well.
    bool end() {
        if (pid_ <= 0)
            return true;
        ::close(go_on_);
        int status = -1;
        bool ended = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return ended;
    }
    const std::vector<int>& ports() const { return ports_; }
    const std::string& error() const { return error_; }  // what stopped its picks, if anything

private:
    pid_t pid_ = -1;
    int go_on_ = -1;
    std::vector<int> ports_;
    std::string error_;
};

// A child process picks while this one does: with this many picks each, two programs drawing from
// the same range without telling each other would share a port almost always.
TEST(FreeLoopbackPort, NeverHandsOutAPortOfAnotherTestProgramOrOfTheEphemeralRange) {
    Picker child(kPicks);
    ASSERT_EQ(child.error(), "");
    const std::set<int> childs(child.ports().begin(), child.ports().end());

    std::set<int> own;
    const int ephemeral = ephemeral_range_start();
    for (int i = 0; i < kPicks; ++i) {
        int port = free_loopback_port();
        EXPECT_LT(port, ephemeral);
        EXPECT_EQ(childs.count(port), 0u) << port << " went to both programs";
        EXPECT_TRUE(own.insert(port).second) << port << " came twice";
    }
    EXPECT_TRUE(child.end());
    EXPECT_EQ(childs.size(), static_cast<std::size_t>(kPicks));
}

mode_t mode_of(const Path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The file the test programs share lies in the temp folder, which every user writes. What may lie
// at its name, and how the programs of the test's own user and then, while those hold their ports,
// of another user fare with it: both take their ports there, or each says why it cannot.
TEST(FreeLoopbackPort, TheTestProgramsOfEveryUserShareTheirPortsFileOrSayWhyNot) {
    constexpr uid_t kThirdUser = 65533;
    std::string other_user;
    if (::geteuid() == 0) {
        try {
            other_user = run_unprivileged([] { return std::to_string(::geteuid()); });
        } catch (const std::runtime_error&) {}
    }
    const bool has_other_user = !other_user.empty() && other_user != std::to_string(::geteuid());
    bool skipped_a_row = false;

    const auto closed_file = [](const Path& file) {
        write_text(file, "");
        std::filesystem::permissions(file, std::filesystem::perms(0644));
    };
    struct Case {
        const char* what;
        std::function<bool(const Path& file)> lay;  // false: not on this machine (not root)
        const char* own_error;                      // part of the text that stops its picks; "": none
        const char* other_error;
    };
    const Case cases[] = {
        {"no file yet", [](const Path&) { return true; }, "", ""},
        {"the file of an older run of this user, closed to others (mode 0644)",
         [&](const Path& file) {
             closed_file(file);
             return true;
         },
         "", ""},
        {"a file of a third user, closed to others",
         [&](const Path& file) {
             closed_file(file);
             return ::lchown(file.c_str(), kThirdUser, kThirdUser) == 0;
         },
         "", "belongs to uid 65533 with mode 0644, which other users may not write"},
        {"a symbolic link to a file of this user",
         [&](const Path& file) {
             closed_file(file.parent_path() / "target");
             std::filesystem::create_symlink(file.parent_path() / "target", file);
             return true;
         },
         "is a symbolic link", "is a symbolic link"},
        {"a second name of a file of this user",
         [&](const Path& file) {
             closed_file(file.parent_path() / "target");
             std::filesystem::create_hard_link(file.parent_path() / "target", file);
             return true;
         },
         "has more than one name", "which other users may not write"},
        {"a folder",
         [](const Path& file) {
             std::filesystem::create_directory(file);
             return true;
         },
         "Is a directory", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // As the temp folder: every user makes files, none removes another's.
        std::filesystem::permissions(dir.path(), std::filesystem::perms(01777));
        const Path file = dir.path() / "orvane-test-ports.lock";
        if (!c.lay(file)) {
            skipped_a_row = true;
            continue;
        }
        Picker own(kPicks, dir.path());
        EXPECT_NE(own.error().find(c.own_error), std::string::npos) << own.error();
        EXPECT_EQ(own.error().empty(), std::string(c.own_error).empty()) << own.error();
        if (has_other_user) {
            Picker other(kPicks, dir.path(), true);
            EXPECT_NE(other.error().find(c.other_error), std::string::npos) << other.error();
            EXPECT_EQ(other.error().empty(), std::string(c.other_error).empty()) << other.error();
            std::set<int> owns(own.ports().begin(), own.ports().end());
            for (int port : other.ports()) EXPECT_EQ(owns.count(port), 0u) << port << " went to both users";
            EXPECT_TRUE(other.end());
        }
        EXPECT_TRUE(own.end());
        if (std::string(c.own_error).empty() && std::string(c.other_error).empty()) {
            EXPECT_EQ(own.ports().size(), static_cast<std::size_t>(kPicks));
            EXPECT_EQ(mode_of(file), S_IFREG | 0666);
        }
        if (std::filesystem::exists(dir.path() / "target")) {
            EXPECT_EQ(mode_of(dir.path() / "target"), S_IFREG | 0644) << "the file the link names stays as it was";
        }
    }
    if (!has_other_user)
        GTEST_SKIP() << "the programs of another user need root (one that can become nobody); checked for this user "
                        "alone";
    if (skipped_a_row)
        GTEST_SKIP() << "a file of a third user needs root to make; the rest checked";
}

}  // namespace
}  // namespace orvane::testing
