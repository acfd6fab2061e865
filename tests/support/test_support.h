#pragma once
// Shared test fixtures: temporary folders, a temporary launcher root, and the bridge harness.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace orvane::testing {

using Path = std::filesystem::path;

// Whether this build runs under AddressSanitizer, whose programs need far more address space and
// start several times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const Path& path() const { return path_; }

private:
    Path path_;
};

// Environment entries set (no value: unset) while the object lives, then put back as they were.
class ScopedEnv {
public:
    using Entries = std::map<std::string, std::optional<std::string>>;
    explicit ScopedEnv(const Entries& entries);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    Entries previous_;
};

// A temporary project tree (markers src-desktop and config) that is the current folder while
// the object lives, so resolve_launcher_root() finds it. Orvane_Aion lies beside it.
class LauncherRootFixture {
public:
    LauncherRootFixture();
    ~LauncherRootFixture();
    const Path& root() const { return root_; }
    const Path& outer() const { return outer_.path(); }  // holds root/ and Orvane_Aion/

private:
    TempDir outer_;
    Path root_;
    Path previous_cwd_;
    ScopedEnv env_;
};

void write_text(const Path& path, const std::string& text);  // creates parent folders
std::string read_text(const Path& path);
// The names of the entries of `dir`, sorted.
std::vector<std::string> names_in(const Path& dir);

struct HarnessRun {
    int exit_code = -1;
    std::vector<Json> answers;  // one per line of standard output
    std::string stdout_text;
    std::string stderr_text;
};

// Runs the harness in `cwd` with one JSON line per call. `env` entries are set over the
// current environment; an entry with no value unsets the variable.
HarnessRun run_harness(const Path& cwd, const std::vector<Json>& calls,
                       const std::map<std::string, std::optional<std::string>>& env = {});
HarnessRun run_harness_lines(const Path& cwd, const std::string& input,
                             const std::map<std::string, std::optional<std::string>>& env = {});

// Runs `program` in `cwd` with `input` on standard input, like the harness runs above.
// `before_start` gets the folder of the input and output files; `in_child` runs in the child
// just before the program starts.
HarnessRun run_program_with(const Path& program, const Path& cwd, const std::string& input,
                            const std::map<std::string, std::optional<std::string>>& env = {},
                            const std::function<void(const Path& io_dir)>& before_start = {},
                            const std::function<void()>& in_child = {});

// "written" for a save that went through, else its error text.
std::string outcome_of(const Status& saved);

// The entries NAME=VALUE of `base` with `changes` made to it (an entry with no value unsets the
// variable), for a program started with exactly that environment.
std::vector<std::string> environment_entries(std::map<std::string, std::string> base,
                                             const std::map<std::string, std::optional<std::string>>& changes);
// This process's own environment as a map, for environment_entries.
std::map<std::string, std::string> own_environment();

// {"command": name, "args": args}
Json call(const std::string& name, Json args = Json::object());

// The first port of the kernel's ephemeral range, where connections and binds to port 0 take theirs.
int ephemeral_range_start();
// A port on 127.0.0.1 that nothing holds and no other test program is handed, for a program
// started later to bind. The test programs of every user tell each other their ports through a
// file in the temp folder; where that file cannot be used, this throws with the reason.
int free_loopback_port();

}  // namespace orvane::testing
