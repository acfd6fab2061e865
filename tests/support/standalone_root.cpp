#include "support/standalone_root.h"

#include <cstdlib>

#include "core/launcher_root.h"

namespace orvane::testing {

StandaloneRootFixture::StandaloneRootFixture() {
    const char* appdata = std::getenv("APPDATA");
    if (appdata) saved_appdata_ = appdata;
    previous_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    setenv("APPDATA", (dir_.path() / "appdata").c_str(), 1);
}

StandaloneRootFixture::~StandaloneRootFixture() {
    if (saved_appdata_) setenv("APPDATA", saved_appdata_->c_str(), 1);
    else unsetenv("APPDATA");
    std::error_code ec;
    std::filesystem::current_path(previous_cwd_, ec);
}

bool StandaloneRootFixture::usable() const { return resolve_launcher_root() == root(); }

}  // namespace orvane::testing
