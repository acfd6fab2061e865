#pragma once
// Running the real window program in tests: a private X server, child processes, X11 window
// inspection and closing, and a small WebDriver client.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/test_support.h"

namespace orvane::e2e {

using Path = std::filesystem::path;
using Env = std::map<std::string, std::optional<std::string>>;  // no value: unset
inline constexpr std::chrono::seconds kGenerousWait{90};

// A child process with its output in files; killed when still running at destruction. It runs with
// `env` over a base of the test's PATH and TMPDIR, LANG C.UTF-8 and TZ UTC, never with the rest of the
// test's own environment.
class Child {
public:
    Child(const std::vector<std::string>& argv, const Path& cwd, const Env& env, const Path& output_dir);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // The exit code, or nullopt when it did not end in time (or ended by a signal: -signal).
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    bool running();
    std::string stdout_text() const;
    std::string stderr_text() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    Path out_, err_;
};

// A private Xvfb on a free display, for the life of the object.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct WindowInfo {
    unsigned long id = 0;
    int width = 0;
    int height = 0;
    std::vector<std::pair<int, int>> icon_sizes;  // from _NET_WM_ICON
    std::string theme_variant;                    // _GTK_THEME_VARIANT, which window managers draw the frame by
};

// The top-level window with this title on the display, waiting up to `limit` for it.
std::optional<WindowInfo> find_window(const std::string& display, const std::string& title,
                                      std::chrono::milliseconds limit);
// The share of the window's pixels, sampled on a grid, whose channels are all below `level`.
double dark_share(const std::string& display, unsigned long window, int level);
struct Rgb {
    int r = 0, g = 0, b = 0;
};
// The colour of one pixel of the window; none when the window cannot be read there.
std::optional<Rgb> window_pixel(const std::string& display, unsigned long window, int x, int y);
// Saves the window's picture as a binary PPM file.
bool save_window_picture(const std::string& display, unsigned long window, const Path& file);
// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool request_close(const std::string& display, unsigned long window);

// The fields of /proc/PID/stat after the process's name, from its state on; none once it is gone.
std::optional<std::string> process_stat_fields(pid_t pid);
// The process and every process it started, directly or not, that the kernel still lists.
std::vector<pid_t> process_tree(pid_t root);
// The browser engine's web processes (WebKitWebProcess) among them that still run.
std::vector<pid_t> web_processes_under(pid_t ancestor);
// The processes that run `program` (an executable's absolute path) and have not ended.
std::vector<pid_t> processes_running(const Path& program);

// Waits until `predicate` holds, checking every 100 ms, up to `limit`.
template <class F>
bool eventually(F predicate, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        struct timespec ts {
            0, 100'000'000
        };
        nanosleep(&ts, nullptr);
    }
}

// The sans-serif faces that the page's fonts ("Arial", sans-serif) commonly come out as on players'
// machines; the window tests' programs see one of them, the first unless a test names another.
std::vector<std::string> sans_faces();

// The environment of a window program run under `home` on `display` (none: unset), X11 only, at
// scale 1, in one theme, with a font configuration of its own under `home` that resolves the
// page's fonts to `face` (one of sans_faces()) and its monospace fonts to DejaVu Sans Mono.
Env desktop_env(const Path& home, const std::optional<std::string>& display,
                const std::string& face = sans_faces().front());

std::string read_file_or_empty(const Path& path);
// How often `part` stands in `text`, without overlaps.
std::size_t occurrences(const std::string& text, const std::string& part);
using orvane::testing::free_loopback_port;

// A WebDriver endpoint on 127.0.0.1.
class WebDriver {
public:
    explicit WebDriver(int port) : base_("http://127.0.0.1:" + std::to_string(port)) {}
    // The decoded reply; throws std::runtime_error on transport failure.
    Json request(const std::string& method, const std::string& path, const Json* body = nullptr);
    bool ready();

private:
    std::string base_;
};

// The environment of a window program run: this display, a home of its own, no accessibility bus.
Env window_env(const Path& home, const std::optional<std::string>& display,
               const std::string& face = sans_faces().front());

// The automation build of the launcher driven through a WebKitWebDriver session, as a browser
// would be; `cwd` is the launcher's current folder. With `target_address` (host:port) the session
// attaches instead to a launcher already running with the engine's inspector server there.
class PageSession {
public:
    PageSession(const std::string& display, const Path& cwd, const Env& env, const Path& output_dir,
                const std::string& target_address = "");
    ~PageSession();
    PageSession(const PageSession&) = delete;
    PageSession& operator=(const PageSession&) = delete;

    bool started() const { return !session_.empty(); }
    // A new session once the driver has ended this one, as it does when the page's process ends;
    // true once the new one exists.
    bool restart();
    std::string driver_log() const { return driver_.stderr_text(); }
    // The driver starts the launcher, and the launcher the browser engine's processes.
    pid_t driver_pid() const { return driver_.pid(); }
    // The "value" member of the reply to a session command.
    Json value(const std::string& method, const std::string& path, const Json* body = nullptr);
    // The whole reply to a session command.
    Json request(const std::string& method, const std::string& path, const Json* body = nullptr);
    // Runs `script` asynchronously in the page; its last argument is the completion callback.
    Json run_async(const std::string& script, Json args = Json::array());
    // The page's invoke contract: {"resolved": value} or {"rejected": error text}.
    Json invoke(const std::string& command, Json args);

private:
    bool create();

    int port_;
    Child driver_;
    WebDriver client_;
    Json capabilities_;
    std::string session_;
};

}  // namespace orvane::e2e
