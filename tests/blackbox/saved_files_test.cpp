// What the launcher's saves keep of the files they replace (owner, group, mode, other names, access
// lists and extended attributes), what they write through (a link to a device or a pipe), and the
// temporaries that killed or live writers leave beside them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/session_hint.h"
#include "core/settings_file.h"
#include "support/file_metadata.h"
#include "support/process_runner.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::HarnessRun;
using testing::LauncherRootFixture;
using testing::Path;
using testing::read_text;
using testing::write_text;

constexpr int kNamespaceRefused = 125;

std::vector<std::string> temporaries(const Path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find(".tmp") != std::string::npos)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string lines_of(const std::vector<Json>& calls) {
    std::string input;
    for (const auto& c : calls) input += c.dump() + "\n";
    return input;
}

// Runs the harness as the first process of a pid namespace of its own, as a container starts it:
// every such run has process id 1. Exits with kNamespaceRefused when the machine refuses one.
HarnessRun run_harness_as_first_process(const Path& cwd, const std::vector<Json>& calls) {
    return testing::run_program_with(ORVANE_HARNESS_PATH, cwd, lines_of(calls), {}, {}, [] {
        if (const std::string refused = testing::unshare_own(CLONE_NEWPID); !refused.empty()) {
            const std::string text = "refused: " + refused;
            (void)!::write(2, text.data(), text.size());
            ::_exit(kNamespaceRefused);
        }
        const pid_t first = ::fork();
        if (first < 0)
            ::_exit(kNamespaceRefused);
        if (first == 0)
            return;  // goes on to start the harness
        int status = 0;
        ::waitpid(first, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
    });
}

HarnessRun run_harness_on(const Path& cwd, const std::vector<Json>& calls, bool as_first_process) {
    return as_first_process ? run_harness_as_first_process(cwd, calls) : testing::run_harness(cwd, calls);
}

bool namespace_refused(const HarnessRun& run) {
    return run.exit_code == kNamespaceRefused && run.stderr_text.rfind("refused: ", 0) == 0;
}

std::vector<bool> oks(const HarnessRun& run) {
    std::vector<bool> seen;
    for (const auto& answer : run.answers) seen.push_back(answer.value("ok", false));
    return seen;
}

// Settings that name no address beyond loopback, in a hand-edited layout the start-up writes back.
LauncherConfig local_config() {
    LauncherConfig config = default_launcher_config();
    config.environment = "development";
    config.apiBaseUrl = "http://127.0.0.1:9";
    return config;
}

void write_launcher_files(const Path& config_dir) {
    write_text(config_dir / "launcher.config.json", to_json_value(local_config()).dump());
    write_text(config_dir / "session.hint.json",
               R"({"rememberMe":false,"secureStorageAvailable":false,"restored":false})");
    write_text(config_dir / "games" / "aion35.json", "{}");
}

Json theme(const std::string& name) {
    return call("update_launcher_settings", {{"partialSettings", {{"theme", name}}}});
}
Json login_hint(const std::string& hint) {
    return call("session_store_secure", {{"rememberMe", true}, {"loginHint", hint}});
}

struct Saved {
    std::string theme, hint;
};

Saved saved_in(const Path& config_dir) {
    auto settings = launcher_config_from_text(read_text(config_dir / "launcher.config.json"));
    auto session = session_state_from_text(read_text(config_dir / "session.hint.json"));
    if (!settings || !session)
        return {"unreadable", "unreadable"};
    return {settings->theme, session->lastLoginHint.value_or("none")};
}

// The run of {theme("light"), login_hint("p@orvane.example")} answered both and saved both.
void expect_light_theme_and_hint_saved(const HarnessRun& run, const Path& config_dir) {
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(oks(run), std::vector<bool>(2, true)) << run.stdout_text;
    const Saved saved = saved_in(config_dir);
    EXPECT_EQ(saved.theme, "light");
    EXPECT_EQ(saved.hint, "p@orvane.example");
}

std::string attributes_of(const Path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return "missing";
    char text[48];
    std::snprintf(text, sizeof text, "%u:%u %04o", static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid),
                  static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// A launcher started by root (sudo, say) on a user's launcher root leaves the user's files the
// user's: after root's start-up write-back and root's saves the user starts and saves as before.
TEST(SavedFiles, RootLeavesTheUsersFilesTheUsers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start on another user's files";
    LauncherRootFixture root;
    const Path config_dir = root.root() / "config";
    write_launcher_files(config_dir);
    testing::give_to_unprivileged_user(root.outer());
    const Path settings = config_dir / "launcher.config.json", hint = config_dir / "session.hint.json";
    ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(hint.c_str(), 0600), 0);
    const std::string settings_kept = attributes_of(settings), hint_kept = attributes_of(hint);
    const std::string start_theme = local_config().theme;

    struct Run {
        const char* name;
        bool by_the_user;
        std::vector<Json> calls;
        std::string theme, hint;  // saved afterwards
    };
    const Run runs[] = {
        {"root's start alone", false, {}, start_theme, "none"},
        {"root's saves", false, {theme("light"), login_hint("root@orvane.example")}, "light", "root@orvane.example"},
        {"the user's saves", true, {theme("dark"), login_hint("user@orvane.example")}, "dark", "user@orvane.example"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        auto run = testing::run_program(ORVANE_HARNESS_PATH, root.root(), lines_of(r.calls), {}, r.by_the_user);
        EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
        EXPECT_EQ(oks(run), std::vector<bool>(r.calls.size(), true)) << run.stdout_text;
        EXPECT_EQ(attributes_of(settings), settings_kept);
        EXPECT_EQ(attributes_of(hint), hint_kept);
        const Saved saved = saved_in(config_dir);
        EXPECT_EQ(saved.theme, r.theme);
        EXPECT_EQ(saved.hint, r.hint);
        // The start-up wrote the hand-edited settings back in the canonical layout.
        auto loaded = launcher_config_from_text(read_text(settings));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(read_text(settings), *encode_launcher_config(*loaded));
        EXPECT_EQ(temporaries(config_dir), std::vector<std::string>{});
    }
}

// A settings file and a session hint with a second name outside config/ keep it: both names are
// the same file, which holds what was saved.
TEST(SavedFiles, HardLinkedFilesKeepTheirOtherNames) {
    LauncherRootFixture root;
    const Path config_dir = root.root() / "config";
    write_launcher_files(config_dir);
    const std::pair<Path, Path> linked[] = {
        {config_dir / "launcher.config.json", root.outer() / "settings-elsewhere.json"},
        {config_dir / "session.hint.json", root.outer() / "hint-elsewhere.json"},
    };
    for (const auto& [file, other] : linked) fs::create_hard_link(file, other);

    auto run = testing::run_harness(root.root(), {theme("light"), login_hint("p@orvane.example")});
    expect_light_theme_and_hint_saved(run, config_dir);
    for (const auto& [file, other] : linked) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(fs::hard_link_count(file), 2u);
        EXPECT_TRUE(fs::equivalent(file, other));
        EXPECT_EQ(read_text(other), read_text(file));
    }
    EXPECT_EQ(temporaries(config_dir), std::vector<std::string>{});
}

// The run's answers: "ok" for each that went through, else its error text.
std::vector<std::string> outcomes(const HarnessRun& run) {
    std::vector<std::string> seen;
    for (const auto& answer : run.answers) seen.push_back(answer.value("ok", false) ? "ok" : answer.value("error", ""));
    return seen;
}

// Settings or a session hint linked to a device (a stand-in for /dev/null) or to a pipe, as a user
// keeps a program from storing something: the saves write through the link, whoever runs the
// launcher, and the node stays. A pipe with no reader answers at once; where that is the settings,
// the start-up cannot write them and ends.
TEST(SavedFiles, LinksToWhatIsNotARegularFileAreWrittenThrough) {
    using testing::Node;
    struct Case {
        const char* name;
        const char* file;  // in config/, made a link to the node
        Node node;
        bool by_the_user;
        std::vector<std::string> outcomes;  // of the two saves; none when the start-up ends
    };
    const std::string no_reader = "No such device or address";
    const std::vector<std::string> both_saved = {"ok", "ok"}, hint_refused = {"ok", no_reader};
    // Devices last: a machine that makes none skips them.
    const Case cases[] = {
        {"settings linked to a pipe, root", "launcher.config.json", Node::pipe, false, {}},
        {"settings linked to a pipe, the user", "launcher.config.json", Node::pipe, true, {}},
        {"hint linked to a pipe, root", "session.hint.json", Node::pipe, false, hint_refused},
        {"hint linked to a pipe, the user", "session.hint.json", Node::pipe, true, hint_refused},
        {"settings linked to a device, root", "launcher.config.json", Node::null_device, false, both_saved},
        {"settings linked to a device, the user", "launcher.config.json", Node::null_device, true, both_saved},
        {"hint linked to a device, root", "session.hint.json", Node::null_device, false, both_saved},
        {"hint linked to a device, the user", "session.hint.json", Node::null_device, true, both_saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRootFixture root;
        const Path config_dir = root.root() / "config";
        write_launcher_files(config_dir);
        // The node lies in a folder of root's, which takes no temporary of the user's.
        testing::TempDir nodes;
        ASSERT_EQ(::chmod(nodes.path().c_str(), 0755), 0);
        const Path node = nodes.path() / "node";
        if (std::string refused = testing::make_node(node, c.node); !refused.empty()) {
            ASSERT_EQ(c.node, Node::null_device) << refused;
            GTEST_SKIP() << "this machine makes or opens no device node of the test's own (" << refused << ")";
        }
        const Path link = config_dir / c.file;
        fs::remove(link);
        fs::create_symlink(node, link);
        testing::give_to_unprivileged_user(root.outer());
        struct stat before {};
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);

        const std::vector<Json> calls = {theme("light"), login_hint("p@orvane.example")};
        auto run = testing::run_program(ORVANE_HARNESS_PATH, root.root(), lines_of(calls), {}, c.by_the_user);
        if (c.outcomes.empty()) {
            EXPECT_EQ(run.exit_code, 101);
            EXPECT_EQ(run.stderr_text, "failed to load launcher config: \"config write error: " + no_reader + "\"\n");
        } else {
            EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
            EXPECT_EQ(outcomes(run), c.outcomes) << run.stdout_text;
        }
        struct stat after {};
        ASSERT_EQ(::lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(temporaries(config_dir), std::vector<std::string>{});
        EXPECT_EQ(temporaries(nodes.path()), std::vector<std::string>{});
    }
}

// Settings and a session hint that another user may read and write (an access list) and that
// carry an attribute of their own keep both through the start-up's write-back and the saves, on
// the rename way and in place; the file's group keeps its own rights, not the list's mask.
TEST(SavedFiles, AccessListsAndAttributesSurviveTheSaves) {
    const std::string shared =
        testing::access_list_value({{testing::kUserObj, 6},
                                    {testing::kUser, 6, testing::user_an_access_list_can_name(4321)},
                                    {testing::kGroupObj, 4},
                                    {testing::kMask, 6},
                                    {testing::kOther, 0}});
    struct Case {
        const char* name;
        bool linked;  // a second name outside config/: rewritten in place
        bool by_the_user;
    };
    const Case cases[] = {
        {"rename way, root", false, false},
        {"rename way, the user", false, true},
        {"in place, root", true, false},
        {"in place, the user", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRootFixture root;
        const Path config_dir = root.root() / "config";
        write_launcher_files(config_dir);
        const Path files[] = {config_dir / "launcher.config.json", config_dir / "session.hint.json"};
        for (const auto& file : files) {
            if (c.linked)
                fs::create_hard_link(file, root.outer() / file.filename());
        }
        testing::give_to_unprivileged_user(root.outer());
        std::vector<std::string> kept;
        for (const auto& file : files) {
            std::string refused = testing::set_attribute(file, testing::kAccessListAttribute, shared);
            if (refused.empty())
                refused = testing::set_attribute(file, "user.origin", "hand-made");
            if (!refused.empty())
                GTEST_SKIP() << "the scratch folder's file system keeps no access lists or user attributes (" << refused
                             << ")";
            kept.push_back(attributes_of(file) + " " + testing::attribute_of(file, "user.origin").value_or("-"));
        }

        auto run = testing::run_program(ORVANE_HARNESS_PATH, root.root(),
                                        lines_of({theme("light"), login_hint("p@orvane.example")}), {}, c.by_the_user);
        expect_light_theme_and_hint_saved(run, config_dir);
        for (std::size_t i = 0; i < std::size(files); ++i) {
            SCOPED_TRACE(files[i].filename().string());
            EXPECT_EQ(testing::attribute_of(files[i], testing::kAccessListAttribute),
                      std::optional<std::string>(shared));
            EXPECT_EQ(attributes_of(files[i]) + " " + testing::attribute_of(files[i], "user.origin").value_or("-"),
                      kept[i]);
            if (c.linked) {
                EXPECT_TRUE(fs::equivalent(files[i], root.outer() / files[i].filename()));
            }
        }
        EXPECT_EQ(temporaries(config_dir), std::vector<std::string>{});
    }
}

// In a container every run has process id 1, so a killed run's temporaries carry the id of the
// next run. They fail none of its saves and are gone after its start.
TEST(SavedFiles, KilledRunsTemporariesWithThisRunsProcessIdAreCleared) {
    LauncherRootFixture root;
    const Path config_dir = root.root() / "config";
    write_launcher_files(config_dir);
    // Kills at different moments leave temporaries of several numbers.
    for (const char* file : {".launcher.config.json", ".session.hint.json"}) {
        for (const char* n : {"1", "2", "3"}) write_text(config_dir / (file + std::string(".tmp-1.") + n), "{\"cut");
    }
    auto run = run_harness_as_first_process(root.root(), {theme("light"), login_hint("p@orvane.example")});
    if (namespace_refused(run))
        GTEST_SKIP() << "this machine gives the test no pid namespace (" << run.stderr_text << ")";
    expect_light_theme_and_hint_saved(run, config_dir);
    EXPECT_EQ(temporaries(config_dir), std::vector<std::string>{});
}

// A temporary that a live writer holds survives another run's start and saves, whatever process
// id its name carries; that run saves beside it. Once the writer is gone the next start clears it.
TEST(SavedFiles, LiveWritersTemporariesSurviveAnotherStart) {
    struct Case {
        const char* name;
        bool as_first_process;  // in a pid namespace of its own: process id 1
        std::string id_in_names;
    };
    const Case cases[] = {
        {"a writer whose process id names no process here", false, std::to_string(testing::kNoProcessHasThisId)},
        {"writers whose names carry this run's process id", true, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRootFixture root;
        const Path config_dir = root.root() / "config";
        write_launcher_files(config_dir);
        std::vector<std::string> names;
        std::vector<Path> held;
        for (const char* file : {".launcher.config.json", ".session.hint.json"}) {
            for (const char* n : {"1", "2", "3"}) {
                names.push_back(file + std::string(".tmp-") + c.id_in_names + "." + n);
                held.push_back(config_dir / names.back());
            }
        }
        std::sort(names.begin(), names.end());
        testing::LockHolder writers(held);

        auto run = run_harness_on(root.root(), {theme("light"), login_hint("p@orvane.example")}, c.as_first_process);
        if (namespace_refused(run))
            GTEST_SKIP() << "this machine gives the test no pid namespace (" << run.stderr_text << ")";
        expect_light_theme_and_hint_saved(run, config_dir);
        EXPECT_EQ(temporaries(config_dir), names);

        writers.release();
        auto next = run_harness_on(root.root(), {call("get_launcher_settings")}, c.as_first_process);
        EXPECT_EQ(next.exit_code, 0) << next.stderr_text;
        EXPECT_EQ(oks(next), std::vector<bool>{true});
        EXPECT_EQ(temporaries(config_dir), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace orvane
