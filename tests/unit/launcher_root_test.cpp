/*
 * Tests how the launcher root is chosen. A project tree, a folder holding both src-desktop and
 * config as folders, at or above the current folder wins. Otherwise APPDATA, LOCALAPPDATA, HOME
 * and TMPDIR decide in that order. The RootSearch fixture saves and restores those variables and
 * the current folder, and works from an empty temp folder; tests build trees under trees_, set
 * variables, then compare resolve_launcher_root, find_project_root and the fixed paths joined to
 * the root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "core/launcher_root.h"
#include "support/standalone_root.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Sets and restores the variables that place the root, and stands in a folder outside any
// project tree while it lives.
class RootSearch : public ::testing::Test {
protected:
    // Unset variables are saved as nullopt rather than "", because an empty value counts as set
    // and would change the answer.
    void SetUp() override {
        for (const char* name : {"APPDATA", "LOCALAPPDATA", "HOME", "TMPDIR"}) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        previous_cwd_ = fs::current_path();
        // The move comes first, so even a skipped test leaves TearDown a folder to return from.
        fs::current_path(outside_.path());
        if (testing::test_program_inside_project_tree())
            GTEST_SKIP() << "the test program lies inside a project tree";
    }
    void TearDown() override {
        // Every saved variable is restored, unset ones through unsetenv.
        for (const auto& [name, value] : saved_) set(name.c_str(), value);
        fs::current_path(previous_cwd_);
    }
    // nullopt unsets the variable; any string, the empty one included, is set with overwrite.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // The minimal marker pair; MarkersMustBothBeFolders shows that neither alone, nor a file in
    // place of one, makes a project root.
    static void make_project(const Path& dir) {
        fs::create_directories(dir / "src-desktop");
        fs::create_directories(dir / "config");
    }

    // outside_ is the marker-free current folder; trees_ holds the project trees the tests build.
    TempDir outside_;
    TempDir trees_;

private:
    std::map<std::string, std::optional<std::string>> saved_;
    Path previous_cwd_;
};

TEST_F(RootSearch, EnvironmentDecidesWithoutProjectTree) {
    using V = std::optional<std::string>;
    struct Case {
        V appdata, localappdata, home, tmpdir;
        std::string expected;
    };
    // Read across: the first set variable wins. With APPDATA and LOCALAPPDATA unset and
    // HOME=/x/home, the root is /x/home/.orvane-launcher. With none set, it falls back to
    // /tmp/OrvaneLauncher.
    const std::vector<Case> cases = {
        {"/x/app", "/x/local", "/x/home", "/x/tmp", "/x/app/OrvaneLauncher"},
        {std::nullopt, "/x/local", "/x/home", "/x/tmp", "/x/local/OrvaneLauncher"},
        {std::nullopt, std::nullopt, "/x/home", "/x/tmp", "/x/home/.orvane-launcher"},
        {std::nullopt, std::nullopt, std::nullopt, "/x/tmp", "/x/tmp/OrvaneLauncher"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/tmp/OrvaneLauncher"},
        // An empty value counts as set: the bare relative name.
        {"", "/x/local", "/x/home", "/x/tmp", "OrvaneLauncher"},
        {std::nullopt, "", "/x/home", "/x/tmp", "OrvaneLauncher"},
        {std::nullopt, std::nullopt, "", "/x/tmp", ".orvane-launcher"},
        // A value that is not valid UTF-8 passes on to the next candidate.
        {"/x/\xff", "/x/local", "/x/home", "/x/tmp", "/x/local/OrvaneLauncher"},
        {std::nullopt, std::nullopt, "/x/\xc3", "/x/tmp", "/x/tmp/OrvaneLauncher"},
        // The folder need not exist; the value is used unchanged.
        {"relative/app", std::nullopt, std::nullopt, std::nullopt, "relative/app/OrvaneLauncher"},
    };
    // All four are set in each case, so no value carries over from the case before.
    for (const auto& c : cases) {
        set("APPDATA", c.appdata);
        set("LOCALAPPDATA", c.localappdata);
        set("HOME", c.home);
        set("TMPDIR", c.tmpdir);
        EXPECT_EQ(resolve_launcher_root().string(), c.expected)
            << "APPDATA=" << c.appdata.value_or("<unset>") << " LOCALAPPDATA=" << c.localappdata.value_or("<unset>")
            << " HOME=" << c.home.value_or("<unset>");
    }
}

TEST_F(RootSearch, ProjectTreeAboveCurrentFolderWins) {
    // APPDATA is set so that a found project has to beat a usable environment choice.
    setenv("APPDATA", "/x/app", 1);
    Path project = trees_.path() / "project";
    make_project(project);
    fs::create_directories(project / "a" / "b");

    struct Case {
        Path cwd;
        Path expected;
    };
    // Every start folder inside the project, a marker folder included, resolves to the project
    // folder itself.
    const std::vector<Case> cases = {
        {project / "a" / "b", project},  // two levels below
        {project, project},              // the start folder itself is tested first
        {project / "config", project},   // inside a marker
        {project / "src-desktop", project},
    };
    for (const auto& c : cases) {
        fs::current_path(c.cwd);
        EXPECT_EQ(resolve_launcher_root(), c.expected) << c.cwd;
    }
    // Recomputed on every call: another current folder, another root.
    fs::current_path(outside_.path());
    // Back in the marker-free folder, the APPDATA choice returns: with APPDATA=/x/app the root is
    // /x/app/OrvaneLauncher.
    EXPECT_EQ(resolve_launcher_root(), Path("/x/app/OrvaneLauncher"));
}

TEST_F(RootSearch, MarkersMustBothBeFolders) {
    Path top = trees_.path();
    // outer is a real project, so a candidate that fails the marker test resolves one level
    // higher, to outer.
    make_project(top / "outer");
    struct Case {
        const char* name;
        std::function<void(const Path&)> build;
        bool is_root;
    };
    const std::vector<Case> cases = {
        {"both folders", [](const Path& d) { make_project(d); }, true},
        {"config only", [](const Path& d) { fs::create_directories(d / "config"); }, false},
        {"src-desktop only", [](const Path& d) { fs::create_directories(d / "src-desktop"); }, false},
        {"src-desktop is a file",
         [](const Path& d) {
             fs::create_directories(d / "config");
             testing::write_text(d / "src-desktop", "");
         },
         false},
        {"config is a file",
         [](const Path& d) {
             fs::create_directories(d / "src-desktop");
             testing::write_text(d / "config", "");
         },
         false},
        {"src-desktop links to a folder",
         [](const Path& d) {
             fs::create_directories(d / "config");
             fs::create_directories(d / "real");
             // A symbolic link to a folder counts as a folder here, while a dangling link below
             // does not.
             fs::create_directory_symlink(d / "real", d / "src-desktop");
         },
         true},
        {"src-desktop is a dangling link",
         [](const Path& d) {
             fs::create_directories(d / "config");
             fs::create_directory_symlink(d / "missing", d / "src-desktop");
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own numbered folder, so no markers from an earlier case are seen.
        Path candidate = top / "outer" / ("case" + std::to_string(n++));
        fs::create_directories(candidate);
        c.build(candidate);
        // Starting from deeper checks that the search climbs from a folder without markers to the
        // candidate.
        fs::create_directories(candidate / "deeper");
        // Not a project root: the search goes on upward and finds the outer project.
        Path expected = c.is_root ? candidate : top / "outer";
        // find_project_root and the full resolution from the same current folder must agree.
        EXPECT_EQ(find_project_root(candidate / "deeper"), std::optional<Path>(expected)) << c.name;
        fs::current_path(candidate / "deeper");
        EXPECT_EQ(resolve_launcher_root(), expected) << c.name;
    }
}

TEST_F(RootSearch, NoProjectRootAnywhere) {
    EXPECT_EQ(find_project_root(outside_.path()), std::nullopt);
    // Starting at "/", which has no parent, the search ends with nullopt.
    EXPECT_EQ(find_project_root("/"), std::nullopt);
}

TEST_F(RootSearch, FixedPathsFollowTheRoot) {
    setenv("APPDATA", "/x/app", 1);
    Path r = "/x/app/OrvaneLauncher";
    // The current folder has no project, so the root is /x/app/OrvaneLauncher and each fixed path
    // is joined to it.
    EXPECT_EQ(games_config_dir_path(), r / "config" / "games");
    EXPECT_EQ(launcher_config_file_path(), r / "config" / "launcher.config.json");
    EXPECT_EQ(session_hint_file_path(), r / "config" / "session.hint.json");
    EXPECT_EQ(support_bundles_dir_path(), r / "support-bundles");
    EXPECT_EQ(contract_samples_dir_path(), r / "contract-samples");
    EXPECT_EQ(shell_setup_file_path(), r / "SHELL_SETUP.md");
    // Nothing is created by working out the root.
    EXPECT_FALSE(fs::exists("/x/app"));
}

}  // namespace
}  // namespace orvane
