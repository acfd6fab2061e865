#pragma once
// A launcher root outside any project tree: the current folder is a fresh empty folder and
// APPDATA points into it, so the root is <dir>/appdata/OrvaneLauncher and need not exist.
#include <optional>
#include <string>

#include "support/test_support.h"

namespace orvane::testing {

// True when a folder holding the test program, or one above it, has src-desktop/ and config/.
bool test_program_inside_project_tree();

class StandaloneRootFixture {
public:
    StandaloneRootFixture();
    ~StandaloneRootFixture();
    Path root() const { return dir_.path() / "appdata" / "OrvaneLauncher"; }
    const Path& dir() const { return dir_.path(); }
    // False when the test program itself lies inside a project tree (the root is then that).
    // Looked up here, not by the launcher's own search, so a fault of that search fails the test.
    bool usable() const;

private:
    TempDir dir_;
    ScopedEnv env_;
    Path previous_cwd_;
};

}  // namespace orvane::testing
