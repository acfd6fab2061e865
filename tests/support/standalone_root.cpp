#include "support/standalone_root.h"

#include "core/launcher_root.h"

namespace orvane::testing {

StandaloneRootFixture::StandaloneRootFixture() : env_({{"APPDATA", (dir_.path() / "appdata").string()}}) {
    previous_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
}

StandaloneRootFixture::~StandaloneRootFixture() {
    std::error_code ec;
    std::filesystem::current_path(previous_cwd_, ec);
}

bool StandaloneRootFixture::usable() const { return resolve_launcher_root() == root(); }

}  // namespace orvane::testing
