/*
 * Finds out whether the test program lies inside a project tree, and sets up a standalone launcher
 * root by moving into a fresh temporary folder with APPDATA inside it. The previous working folder
 * comes back on destruction.
 */
#include "support/standalone_root.h"

namespace orvane::testing {

bool test_program_inside_project_tree() {
    std::error_code ec;
    Path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    while (!dir.empty()) {
        std::error_code a, b;
        if (std::filesystem::is_directory(dir / "src-desktop", a) && std::filesystem::is_directory(dir / "config", b)) {
            return true;
        }
        // The file system root is its own parent, so the walk upward stops there.
        if (dir == dir.parent_path())
            return false;
        dir = dir.parent_path();
    }
    return false;
}

StandaloneRootFixture::StandaloneRootFixture() : env_({{"APPDATA", (dir_.path() / "appdata").string()}}) {
    previous_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
}

StandaloneRootFixture::~StandaloneRootFixture() {
    std::error_code ec;
    std::filesystem::current_path(previous_cwd_, ec);
}

bool StandaloneRootFixture::usable() const { return !test_program_inside_project_tree(); }

}  // namespace orvane::testing
