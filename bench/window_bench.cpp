// The window beside a bare GTK + WebKitGTK page, in A B A B pairs under a private X server:
// spawn to the page's first game-list call (seen as the opening of config/games), CPU of all the
// program's processes to that point, their peak memory, idle CPU once the login view shows (over
// 10 s, and over 30 s, long enough to hold each page's first timed garbage collection), and
// the bridge round trip through WebDriver on the automation builds. Further A B pairs that stop at
// the first page command add samples to the start-up figures.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_table.h"
#include "e2e/e2e_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using orvane::Json;
using orvane::e2e::Child;
using orvane::e2e::Env;
using orvane::e2e::process_stat_fields;
using orvane::e2e::process_tree;
using orvane::e2e::web_processes_under;
using orvane::e2e::WebDriver;

namespace {

struct Options {
    bool quick = false;
    int idle_s = 10, long_idle_s = 30;
    std::string launcher, launcher_automation, bare, webdriver, json_path;
};

struct Sample {
    double startup_ms = 0, startup_cpu_ms = 0, peak_mib = 0, idle_cpu_ms = 0, long_idle_cpu_ms = 0;
    bool ok = false;
};

// The launcher root of one run: settings with an unreachable web service, so the page settles
// on the login view, and one game.
struct Tree {
    orvane::testing::TempDir dir;
    fs::path root = dir.path() / "OrvaneLauncher";
    fs::path home = dir.path() / "home";
    Tree() {
        fs::create_directories(root / "src-desktop");
        fs::create_directories(root / "config" / "games");
        fs::create_directories(home);
        Json settings = {{"projectRoot", root.string()},
                         {"activeGameId", "aion35"},
                         {"theme", "neon-dark"},
                         {"logsDir", (root / "logs").string()},
                         {"apiBaseUrl", "http://127.0.0.1:9"},
                         {"productionApiBaseUrl", "https://orvane.example"},
                         {"environment", "development"},
                         {"mode", "player"}};
        orvane::testing::write_text(root / "config" / "launcher.config.json", settings.dump(2));
    }
    Env env(const std::string& display) const { return orvane::e2e::desktop_env(home, display); }
};

fs::path proc_of(int pid) { return fs::path("/proc") / std::to_string(pid); }

// CPU nanoseconds of each running thread of the processes, from the scheduler's counts: the clock
// ticks of /proc/PID/stat are too coarse for an idle window.
std::map<std::string, double> thread_cpu_ns(const std::vector<int>& pids) {
    std::map<std::string, double> out;
    for (int pid : pids) {
        std::error_code ec;
        for (const auto& task : fs::directory_iterator(proc_of(pid) / "task", ec)) {
            std::ifstream stat(task.path() / "schedstat");
            double on_cpu = 0;
            if (stat >> on_cpu)
                out[task.path().string()] = on_cpu;
        }
    }
    return out;
}

// CPU milliseconds the threads spent since `before`, from the last reading of each thread.
double cpu_ms_between(const std::map<std::string, double>& before, const std::map<std::string, double>& last) {
    double ns = 0;
    for (const auto& [thread, now] : last) {
        auto was = before.find(thread);
        ns += now - (was == before.end() ? 0 : was->second);
    }
    return ns / 1e6;
}

// Reads the threads every 100 ms until `until`, keeping each one's last count: the engine's
// collector helpers end some seconds after a collection, and their CPU must still count.
void follow_threads(int pid, std::map<std::string, double>& last, std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const auto& [thread, now] : thread_cpu_ns(process_tree(pid))) last[thread] = now;
    }
}

// CPU time of the process, exited threads included, in clock ticks.
double cpu_ms_of(int pid) {
    auto fields = process_stat_fields(pid);
    if (!fields)
        return 0;
    std::istringstream rest(*fields);
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i) {
        rest >> field;
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    return (utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double hwm_mib_of(int pid) {
    std::ifstream status(proc_of(pid) / "status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double tree_cpu_ms(const std::vector<int>& pids) {
    double sum = 0;
    for (int p : pids) sum += cpu_ms_of(p);
    return sum;
}

// True while the process runs (a zombie has ended).
bool alive(int pid) {
    auto fields = process_stat_fields(pid);
    return fields && fields->front() != 'Z';
}

// Stops the program and waits until the engine's processes have ended too, so that the next start
// does not share the machine with them.
void stop(Child& child) {
    auto pids = process_tree(child.pid());
    for (int p : pids)
        if (p != child.pid())
            ::kill(p, SIGTERM);
    ::kill(child.pid(), SIGTERM);
    if (!child.wait_for_exit(std::chrono::seconds(3)))
        ::kill(child.pid(), SIGKILL);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline &&
           std::any_of(pids.begin(), pids.end(), [&](int p) { return p != child.pid() && alive(p); }))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// One start of the program; with `startup_only` it is stopped once the first page command is seen.
Sample measure_run(const std::string& program, const std::string& display, const Options& opt,
                   bool startup_only = false) {
    Tree tree;
    int watch_fd = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch_fd, (tree.root / "config" / "games").c_str(), IN_OPEN);
    Sample s;
    auto start = std::chrono::steady_clock::now();
    Child child({program}, tree.root, tree.env(display), tree.dir.path());
    // The first opening of config/games once a web process runs is the page's first game-list
    // call (the launcher's start-up lists the folder too).
    bool seen = false;
    auto first = start;
    while (!seen) {
        struct pollfd pfd {
            watch_fd, POLLIN, 0
        };
        if (::poll(&pfd, 1, 30000) != 1)
            break;
        first = std::chrono::steady_clock::now();
        char events[4096];
        if (::read(watch_fd, events, sizeof events) <= 0)
            break;
        seen = !web_processes_under(child.pid()).empty();
    }
    ::close(watch_fd);
    if (!seen)
        return s;
    s.startup_ms = std::chrono::duration<double, std::milli>(first - start).count();
    s.startup_cpu_ms = tree_cpu_ms(process_tree(child.pid()));
    if (startup_only) {
        s.ok = child.running();
        stop(child);
        return s;
    }

    // The login view settles, then the processes should sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    const auto before = thread_cpu_ns(process_tree(child.pid()));
    auto last = before;
    const auto idle_start = std::chrono::steady_clock::now();
    follow_threads(child.pid(), last, idle_start + std::chrono::seconds(opt.idle_s));
    s.idle_cpu_ms = cpu_ms_between(before, last);
    follow_threads(child.pid(), last, idle_start + std::chrono::seconds(opt.long_idle_s));
    s.long_idle_cpu_ms = cpu_ms_between(before, last);
    for (int p : process_tree(child.pid())) s.peak_mib += hwm_mib_of(p);
    s.ok = child.running();
    stop(child);
    return s;
}

// Mean milliseconds of `count` sequential bridge calls made by the page itself; with `cpu` set,
// the browser's processes all run on that one CPU.
double round_trip_ms(const std::string& binary, const std::string& command, const std::string& display,
                     const Options& opt, int count, std::optional<unsigned> cpu = std::nullopt) {
    Tree tree;
    int port = orvane::e2e::free_loopback_port();
    std::vector<std::string> driver_argv = {opt.webdriver, "--port=" + std::to_string(port), "--host=127.0.0.1"};
    if (cpu)
        driver_argv.insert(driver_argv.begin(), {"/usr/bin/taskset", "-c", std::to_string(*cpu)});
    Child driver(driver_argv, tree.root, tree.env(display), tree.dir.path());
    WebDriver client(port);
    if (!orvane::e2e::eventually([&] { return client.ready(); }, std::chrono::seconds(30)))
        return -1;
    Json caps = {{"capabilities",
                  {{"alwaysMatch",
                    {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", Json::array({"--automation"})}}}}}}}};
    Json created = client.request("POST", "/session", &caps);
    if (!created["value"].contains("sessionId"))
        return -1;
    std::string session = "/session/" + created["value"]["sessionId"].get<std::string>();
    Json body = {{"script", R"(
        const [command, count, done] = arguments;
        const message = JSON.stringify({ command, args: {} });
        const send = () => window.webkit.messageHandlers.orvane.postMessage(message);
        (async () => {
          for (let i = 0; i < 20; ++i) await send();
          const start = performance.now();
          for (let i = 0; i < count; ++i) await send();
          done((performance.now() - start) / count);
        })();
    )"},
                 {"args", Json::array({command, count})}};
    Json ms = client.request("POST", session + "/execute/async", &body)["value"];
    try {
        client.request("DELETE", session);
    } catch (const std::exception&) {}
    return ms.is_number() ? ms.get<double>() : -1;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--quick")
            opt.quick = true;
        else if (a == "--launcher")
            opt.launcher = next();
        else if (a == "--launcher-automation")
            opt.launcher_automation = next();
        else if (a == "--bare")
            opt.bare = next();
        else if (a == "--webdriver")
            opt.webdriver = next();
        else if (a == "--json")
            opt.json_path = next();
        else {
            std::cerr << "usage: orvane-window-bench --launcher P --launcher-automation P --bare P --webdriver P "
                         "[--quick] [--json FILE]\n";
            return 2;
        }
    }
    if (opt.quick) {
        opt.idle_s = 2;
        opt.long_idle_s = 4;
    }
    for (std::string* path : {&opt.launcher, &opt.launcher_automation, &opt.bare, &opt.webdriver})
        if (!path->empty())
            *path = fs::absolute(*path).string();
    orvane::e2e::XServer xserver;
    const int pairs = opt.quick ? 1 : 10;
    std::vector<Sample> launcher, bare;
    // A B A B, the first pair a warm-up that is not counted.
    for (int i = 0; i <= pairs; ++i) {
        Sample a = measure_run(opt.launcher, xserver.display(), opt);
        Sample b = measure_run(opt.bare, xserver.display(), opt);
        std::cerr << "  pair " << i << (i == 0 ? " (warm-up)" : "") << ": launcher " << a.startup_ms << " ms, "
                  << a.peak_mib << " MiB, idle " << a.idle_cpu_ms << " / " << a.long_idle_cpu_ms << " ms; bare "
                  << b.startup_ms << " ms, " << b.peak_mib << " MiB, idle " << b.idle_cpu_ms << " / "
                  << b.long_idle_cpu_ms << " ms\n";
        if (i == 0)
            continue;
        launcher.push_back(a);
        bare.push_back(b);
    }
    // Start-up varies more from run to run than the other figures: further A B pairs that stop at
    // the first page command add samples to the two start-up figures only.
    std::vector<Sample> launcher_starts = launcher, bare_starts = bare;
    for (int i = 0; i < (opt.quick ? 1 : 20); ++i) {
        launcher_starts.push_back(measure_run(opt.launcher, xserver.display(), opt, true));
        bare_starts.push_back(measure_run(opt.bare, xserver.display(), opt, true));
    }
    int calls = opt.quick ? 50 : 500;
    // A B pairs too, the first a warm-up. Each call wakes the other process and back; on this kind
    // of virtual machine a wake-up on another CPU costs up to a millisecond and comes by chance,
    // so the same figure is also taken with every process on one CPU, which leaves the bridge's
    // own work.
    const unsigned last_cpu = std::max(1u, std::thread::hardware_concurrency()) - 1;
    std::vector<double> rt_launcher, rt_bare, rt1_launcher, rt1_bare;
    for (int i = 0; i <= pairs; ++i) {
        double a = round_trip_ms(opt.launcher_automation, "get_launcher_mode", xserver.display(), opt, calls);
        double b = round_trip_ms(opt.bare, "echo", xserver.display(), opt, calls);
        double a1 =
            round_trip_ms(opt.launcher_automation, "get_launcher_mode", xserver.display(), opt, calls, last_cpu);
        double b1 = round_trip_ms(opt.bare, "echo", xserver.display(), opt, calls, last_cpu);
        std::cerr << "  round trip " << i << (i == 0 ? " (warm-up)" : "") << ": launcher " << a << " ms, bare " << b
                  << " ms; on one CPU: launcher " << a1 << " ms, bare " << b1 << " ms\n";
        if (i == 0)
            continue;
        rt_launcher.push_back(a);
        rt_bare.push_back(b);
        rt1_launcher.push_back(a1);
        rt1_bare.push_back(b1);
    }

    bench::Table table;
    table.title = "window beside a bare GTK + WebKitGTK page (medians of " + std::to_string(pairs) +
                  " A B pairs, start-up of " + std::to_string(launcher_starts.size()) + "; ratio = launcher / bare)";
    bool all_ok = true;
    for (const auto& s : launcher) all_ok = all_ok && s.ok;
    for (const auto& s : bare) all_ok = all_ok && s.ok;
    for (const auto& s : launcher_starts) all_ok = all_ok && s.ok;
    for (const auto& s : bare_starts) all_ok = all_ok && s.ok;
    struct Figure {
        std::string name;
        const char* unit;
        double (*of)(const Sample&);
        bool startup;
    } figures[] = {
        {"spawn to first page command", "ms", [](const Sample& s) { return s.startup_ms; }, true},
        {"CPU to first page command", "ms", [](const Sample& s) { return s.startup_cpu_ms; }, true},
        {"peak RSS, all processes", "MiB", [](const Sample& s) { return s.peak_mib; }, false},
        {"idle CPU at login view", "ms", [](const Sample& s) { return s.idle_cpu_ms; }, false},
        {"idle CPU at login view, " + std::to_string(opt.long_idle_s) + " s", "ms",
         [](const Sample& s) { return s.long_idle_cpu_ms; }, false},
    };
    Json ratios = Json::object();
    auto add = [&](const std::string& name, const char* unit, double a, double b, bool ok) {
        bench::Row ra{name + " (launcher)", a, unit, 0, 0, 0, ok, ""};
        bench::Row rb{name + " (bare)", b, unit, 0, 0, 0, ok, ""};
        table.rows.push_back(ra);
        table.rows.push_back(rb);
        ratios[name] = b > 0 ? a / b : 0.0;
    };
    for (const auto& f : figures) {
        std::vector<double> a, b;
        for (const auto& s : f.startup ? launcher_starts : launcher) a.push_back(f.of(s));
        for (const auto& s : f.startup ? bare_starts : bare) b.push_back(f.of(s));
        add(f.name, f.unit, median(a), median(b), all_ok);
    }
    add("bridge round trip", "ms", median(rt_launcher), median(rt_bare),
        median(rt_launcher) > 0 && median(rt_bare) > 0);
    add("bridge round trip, one CPU", "ms", median(rt1_launcher), median(rt1_bare),
        median(rt1_launcher) > 0 && median(rt1_bare) > 0);

    std::printf("\n%s\n%-44s %12s %12s %8s\n", table.title.c_str(), "figure", "launcher", "bare", "ratio");
    for (std::size_t i = 0; i + 1 < table.rows.size(); i += 2) {
        std::string name = table.rows[i].scenario.substr(0, table.rows[i].scenario.size() - 11);
        std::printf("%-44s %10.2f %-1s %10.2f %-1s %7.3fx\n", (name + " [" + table.rows[i].unit + "]").c_str(),
                    table.rows[i].size, "", table.rows[i + 1].size, "", ratios[name].get<double>());
    }
    std::fflush(stdout);
    if (!opt.json_path.empty()) {
        Json out = bench::table_json(table);
        out["ratios"] = ratios;
        std::ofstream(opt.json_path) << out.dump(2) << "\n";
    }
    return all_ok ? 0 : 1;
}
