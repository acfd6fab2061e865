// Launchers on a FUSE volume (bindfs over a folder of the test's own), where an open can answer
// "No such file or directory" while another launcher renames its file over that name: two starts
// together keep the settings, round after round, and two launchers saving while a third starts
// never see a save or a start fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "support/process_runner.h"
#include "support/running_harness.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::Path;
using testing::read_text;
using testing::RunningHarness;
using testing::write_text;

constexpr long kFuseMagic = 0x65735546;

// Each start costs several times as much under the sanitizers: there fewer rounds take the same
// paths, and the plain build meets the race often enough.
constexpr int kRoundsShare = testing::kAddressSanitizer ? 4 : 1;

// bindfs on the PATH, or "" when it is not installed.
Path bindfs_program() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const Path program = Path(folder) / "bindfs";
        if (!folder.empty() && ::access(program.c_str(), X_OK) == 0)
            return program;
    }
    return {};
}

// Why this process cannot mount a FUSE volume, or "" when it may try.
std::string fuse_refused() {
    if (bindfs_program().empty())
        return "bindfs is not installed (scripts/install-deps.sh installs it with fuse3)";
    struct stat st {};
    if (::stat("/dev/fuse", &st) != 0)
        return std::string("no /dev/fuse here: ") + std::strerror(errno);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "/dev/fuse (mode " + std::to_string((st.st_mode >> 6) & 7) + std::to_string((st.st_mode >> 3) & 7) +
               std::to_string(st.st_mode & 7) + ", owner " + std::to_string(st.st_uid) + ") is not open to user " +
               std::to_string(::geteuid());
    }
    return "";
}

bool is_fuse_mount(const Path& path) {
    struct statfs st {};
    return ::statfs(path.c_str(), &st) == 0 && static_cast<long>(st.f_type) == kFuseMagic;
}

void pause_ms(long ms) {
    const timespec pause{ms / 1000, (ms % 1000) * 1'000'000};
    ::nanosleep(&pause, nullptr);
}

// In the first process of the namespaces: bindfs mounts `source` at `volume`, `work` runs there,
// and the volume is unmounted and bindfs stopped, each wait bounded.
std::string work_on_mount(const Path& source, const Path& volume,
                          const std::function<std::string(const Path& volume)>& work) {
    // The processes of this pid namespace find themselves under /proc (the leak checker of the
    // sanitizer build reads it at their exit).
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return std::string("refused: mount proc: ") + std::strerror(errno);
    const pid_t bindfs = ::fork();
    if (bindfs < 0)
        return "refused: fork failed";
    if (bindfs == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const Path program = bindfs_program();
        ::execl(program.c_str(), "bindfs", "-f", source.c_str(), volume.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string text;
    int status = 0;
    for (int waited = 0; text.empty() && !is_fuse_mount(volume); ++waited) {
        if (::waitpid(bindfs, &status, WNOHANG) == bindfs)
            text = "refused: bindfs ended with status " + std::to_string(status) + " before it mounted";
        else if (waited == 1000)
            text = "refused: bindfs did not mount within 10 seconds";
        else
            pause_ms(10);
    }
    if (text.empty()) {
        try {
            text = work(volume);
        } catch (const std::exception& e) {
            text = std::string("failed: ") + e.what();
        }
    }
    ::umount2(volume.c_str(), MNT_DETACH);
    ::kill(bindfs, SIGTERM);
    testing::wait_or_kill(bindfs, std::chrono::seconds(10));
    return text;
}

// Runs `work` on a bindfs volume over a fresh folder, in a child with a mount namespace and a pid
// namespace of its own (a user's inside a user namespace of its own): nothing of the mount reaches
// another process, and however the child ends (a failed check, the test killed), everything
// started inside ends with it, the FUSE server too, and the mount goes with its namespace. Gives
// the work's text, or "refused: ..." with the reason this machine mounts no FUSE volume here.
std::string on_fuse_volume(const std::function<std::string(const Path& volume)>& work) {
    if (std::string refused = fuse_refused(); !refused.empty())
        return "refused: " + refused;
    testing::TempDir source, volume;
    return testing::run_in_child([&]() -> std::string {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (std::string refused = testing::unshare_own(CLONE_NEWNS | CLONE_NEWPID); !refused.empty())
            return "refused: " + refused;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("refused: mount private: ") + std::strerror(errno);
        int answer[2];
        if (::pipe2(answer, O_CLOEXEC) != 0)
            return "refused: pipe failed";
        const pid_t first = ::fork();
        if (first < 0)
            return "refused: fork failed";
        if (first == 0) {
            // The first process of the pid namespace: when it ends, the kernel ends every other one.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(answer[0]);
            const std::string text = work_on_mount(source.path(), volume.path(), work);
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = ::write(answer[1], text.data() + done, text.size() - done);
                if (n <= 0)
                    ::_exit(1);
                done += static_cast<std::size_t>(n);
            }
            ::_exit(0);
        }
        ::close(answer[1]);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(answer[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        ::close(answer[0]);
        testing::wait_or_kill(first, std::chrono::seconds(10));
        return text.empty() ? "failed: the first process of the namespaces gave no answer" : text;
    });
}

LauncherConfig themed(const std::string& theme) {
    LauncherConfig config = default_launcher_config();
    config.environment = "development";
    config.apiBaseUrl = "http://127.0.0.1:9";
    config.theme = theme;
    return config;
}

// A launcher root on the volume, with its game file.
Path launcher_root_on(const Path& volume, const std::string& name) {
    const Path root = volume / name;
    fs::create_directories(root / "src-desktop");
    write_text(root / "config" / "games" / "aion35.json", "{}");
    return root;
}

Path settings_in(const Path& root) { return root / "config" / "launcher.config.json"; }

std::string theme_in(const Path& settings) {
    auto saved = launcher_config_from_text(read_text(settings));
    return saved ? saved->theme : "unreadable: " + saved.error();
}

// What a run saw: its rounds and the first of what went wrong, with how often anything did.
struct Seen {
    int wrong = 0;
    std::string first;
    void add(bool right, const std::string& what) {
        if (right)
            return;
        if (wrong++ == 0)
            first = what;
    }
    std::string text(int rounds) const {
        return std::to_string(wrong) + " faults in " + std::to_string(rounds) + " rounds" +
               (wrong ? ", the first: " + first : "");
    }
};

// The start's answer to get_launcher_settings: its theme, or what came instead.
std::string theme_answered(RunningHarness& launcher) {
    auto answer = launcher.answer();
    if (!answer)
        return "no answer";
    if (!answer->value("ok", false))
        return answer->dump();
    return (*answer)["value"]["theme"].get<std::string>();
}

void expect_no_fault(const std::string& seen) {
    if (seen.rfind("refused: ", 0) == 0)
        GTEST_SKIP() << seen;
    EXPECT_EQ(seen.rfind("0 faults in ", 0), 0u) << seen;
}

// On each of a few roots of the volume at once, two launchers are let go at one moment; each reads
// the settings and writes them back. Each loads the file's settings, and the file keeps them. The
// earlier start missed a file that was there in about one of 60 such rounds and wrote its defaults
// over it.
TEST(FuseVolume, TwoStartsTogetherKeepTheSettings) {
    const std::string seen = on_fuse_volume([](const Path& volume) {
        constexpr int kRoots = 4, kRounds = 100 / kRoundsShare;
        std::vector<Path> roots;
        for (int n = 0; n < kRoots; ++n) roots.push_back(launcher_root_on(volume, "root " + std::to_string(n)));
        Seen wrong;
        for (int round = 0; round < kRounds; ++round) {
            const std::string theme = "kept " + std::to_string(round);
            for (const Path& root : roots) write_text(settings_in(root), to_json_value(themed(theme)).dump());
            testing::StartGate gate;
            std::vector<std::unique_ptr<RunningHarness>> launchers;
            for (const Path& root : roots) {
                for (int pair = 0; pair < 2; ++pair)
                    launchers.push_back(std::make_unique<RunningHarness>(ORVANE_HARNESS_PATH, root, false, &gate));
            }
            gate.open();
            for (auto& launcher : launchers) launcher->send(call("get_launcher_settings"));
            const std::string at = "round " + std::to_string(round) + ": ";
            for (auto& launcher : launchers) {
                const std::string loaded = theme_answered(*launcher);
                const int exit_code = launcher->finish();
                wrong.add(loaded == theme && exit_code == 0, at + "a start loaded " + loaded + ", exit " +
                                                                 std::to_string(exit_code) + " " + launcher->errors());
            }
            for (const Path& root : roots) {
                const std::string after = theme_in(settings_in(root));
                wrong.add(after == theme, at + "the file holds " + after);
            }
        }
        return wrong.text(kRounds * kRoots);
    });
    expect_no_fault(seen);
}

// Two launchers that stay up save the settings again and again while a third starts: every save
// and every start goes through, the start loads one of the saved texts (never the defaults), and the
// file parses after each round.
TEST(FuseVolume, TwoWritersAndAStartAtOnceNeverFail) {
    const std::string seen = on_fuse_volume([](const Path& volume) {
        const Path root = launcher_root_on(volume, "root"), settings = settings_in(root);
        write_text(settings, to_json_value(themed("writer start")).dump());
        RunningHarness writers[] = {{ORVANE_HARNESS_PATH, root, false}, {ORVANE_HARNESS_PATH, root, false}};
        for (auto& writer : writers) writer.send(call("get_launcher_settings"));
        for (auto& writer : writers)
            if (theme_answered(writer) != "writer start")
                return std::string("failed: a writer did not start");
        constexpr int kRounds = 100 / kRoundsShare, kSaves = 8;
        Seen wrong;
        for (int round = 0; round < kRounds; ++round) {
            const std::string at = "round " + std::to_string(round) + ": ";
            for (int n = 0; n < 2; ++n) {
                for (int save = 0; save < kSaves; ++save) {
                    const std::string theme = "writer " + std::to_string(n) + "/" + std::to_string(save);
                    writers[n].send(call("update_launcher_settings", {{"partialSettings", {{"theme", theme}}}}));
                }
            }
            RunningHarness start(ORVANE_HARNESS_PATH, root, false);
            start.send(call("get_launcher_settings"));
            const std::string loaded = theme_answered(start);
            const int exit_code = start.finish();
            wrong.add(loaded.rfind("writer ", 0) == 0 && exit_code == 0,
                      at + "the start loaded " + loaded + ", exit " + std::to_string(exit_code) + " " + start.errors());
            for (auto& writer : writers) {
                for (int save = 0; save < kSaves; ++save) {
                    auto answer = writer.answer();
                    wrong.add(answer && answer->value("ok", false), at + (answer ? answer->dump() : "no answer"));
                }
            }
            const std::string after = theme_in(settings);
            wrong.add(after.rfind("writer ", 0) == 0, at + "the file holds " + after);
        }
        for (auto& writer : writers) wrong.add(writer.finish() == 0, "a writer did not end well");
        return wrong.text(kRounds);
    });
    expect_no_fault(seen);
}

}  // namespace
}  // namespace orvane
