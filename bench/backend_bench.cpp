// Back-end figures through the bridge harness: one harness process per measurement, its wall time
// and its peak resident memory, at growing sizes, so the growth per step shows how each command
// scales. Replies come from a loopback service inside this program.
#include <httplib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/json_tree_parser.h"
#include "bench_table.h"

namespace fs = std::filesystem;
using orvane::Json;

namespace {

// One measurement as the table uses it. seconds is wall time and peak_mib is the child's peak
// resident memory. ok means the harness exited with status 0; after run_harness it also means the
// output began with an ok reply. note keeps the start of a failing output.
struct Run {
    double seconds = 0;
    double peak_mib = 0;
    bool ok = false;
    std::string note;
};

// The loopback web service: every GET or POST answers the body set last.
class ReplyService {
public:
    // The server binds to a free loopback port before the listening thread starts, so base_url is
    // valid as soon as the constructor returns. The wait loop below keeps the first harness call
    // from finding a port that does not yet answer.
    ReplyService() {
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) { answer(res); });
        server_.Post(".*", [this](const httplib::Request&, httplib::Response& res) { answer(res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop makes listen_after_bind return in the thread; join must follow so the thread never
    // outlives the server it uses.
    ~ReplyService() {
        server_.stop();
        thread_.join();
    }
    // body_ is read by answer on the server thread. main calls this only between harness runs,
    // while no request is being answered.
    void set_body(std::string body) { body_ = std::move(body); }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // Every route sends the same body with a JSON content type, whatever the path or method.
    void answer(httplib::Response& res) { res.set_content(body_, "application/json"); }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::string body_;
};

// Creates any missing parent folders, then truncates and writes in binary mode so the text lands
// byte for byte.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A launcher root in a fresh folder, with settings pointing at the loopback service.
class Root {
public:
    // mkdtemp fills in the XXXXXX part of the template to make a new folder. The launcher root
    // sits one level inside it, so beside() can place sibling folders next to the root, and
    // removing outer_ clears both. The settings point apiBaseUrl at the loopback service.
    explicit Root(const std::string& api_base) {
        std::string tmpl = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
        outer_ = ::mkdtemp(tmpl.data());
        root_ = outer_ / "OrvaneLauncher";
        fs::create_directories(root_ / "src-desktop");
        Json settings = Json::object();
        settings["projectRoot"] = root_.string();
        settings["activeGameId"] = "aion35";
        settings["theme"] = "neon-dark";
        settings["logsDir"] = (root_ / "logs").string();
        settings["apiBaseUrl"] = api_base;
        settings["productionApiBaseUrl"] = "https://orvane.example";
        settings["environment"] = "development";
        settings["mode"] = "dev";
        write_file(root_ / "config" / "launcher.config.json", settings.dump(2));
    }
    // Removes the whole temporary folder. It uses the error_code overload, so a failed removal is
    // ignored instead of throwing from a destructor.
    ~Root() {
        std::error_code ec;
        fs::remove_all(outer_, ec);
    }
    const fs::path& path() const { return root_; }
    // A path next to the launcher root in the same temporary folder, for files a command looks for
    // outside the root.
    fs::path beside(const std::string& name) const { return outer_ / name; }

private:
    fs::path outer_;
    fs::path root_;
};

// Starts the harness for each measurement from a small process forked before any data exists: a
// child's peak memory counts what it had before exec, so forking from this program would add the
// benchmark's own data to every figure.
class Spawner {
public:
    // Two pipes: to carries requests to the forked spawner and from carries fixed-size replies
    // back. Each side closes the ends it does not use. Then, when the parent closes to_, the
    // spawner's fgets sees end of file and its loop ends.
    explicit Spawner(std::string harness) : harness_(std::move(harness)) {
        int to[2], from[2];
        if (::pipe(to) != 0 || ::pipe(from) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to[1]);
            ::close(from[0]);
            // _exit skips atexit handlers and static destructors, which the forked copy must not
            // run a second time.
            serve(to[0], from[1]);
            _exit(0);
        }
        ::close(to[0]);
        ::close(from[1]);
        to_ = to[1];
        from_ = from[0];
    }
    // Closing to_ first ends the spawner's read loop; waitpid then reaps the spawner.
    ~Spawner() {
        ::close(to_);
        ::close(from_);
        ::waitpid(pid_, nullptr, 0);
    }

    // Runs the harness in `cwd`, standard input and output from and to the given files.
    Run run(const fs::path& cwd, const fs::path& in, const fs::path& out) {
        // A request is three lines: the working folder, the input path and the output path. No
        // path may contain a newline, and each must fit serve's 4096-byte buffers.
        std::string request = cwd.string() + '\n' + in.string() + '\n' + out.string() + '\n';
        if (::write(to_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            throw std::runtime_error("spawner gone");
        Reply reply{};
        // The reply is read as the raw bytes of the struct. Both processes come from one fork of
        // this program, so the layout matches.
        if (::read(from_, &reply, sizeof reply) != static_cast<ssize_t>(sizeof reply))
            throw std::runtime_error("spawner gone");
        Run run;
        run.seconds = reply.seconds;
        // On Linux ru_maxrss is in KiB; for example, 51200 becomes 50.0 MiB.
        run.peak_mib = static_cast<double>(reply.maxrss_kib) / 1024.0;
        run.ok = reply.exit_code == 0;
        return run;
    }

private:
    // The fixed-size record serve writes with one write per run. exit_code is 128 when the harness
    // did not exit normally.
    struct Reply {
        double seconds;
        long maxrss_kib;
        int exit_code;
    };

    // For each request, serve forks a child. The child sets its folder and standard streams and
    // then execs the harness. The parent waits with wait4 to get that child's resource usage and
    // writes one Reply. The timed span covers fork, exec and the whole run.
    void serve(int in_fd, int out_fd) {
        FILE* in = ::fdopen(in_fd, "r");
        char cwd[4096], input[4096], output[4096];
        while (std::fgets(cwd, sizeof cwd, in) && std::fgets(input, sizeof input, in) &&
               std::fgets(output, sizeof output, in)) {
            // Cuts each line at its newline, or leaves it at its end, so it becomes a plain path
            // string.
            for (char* t : {cwd, input, output}) t[std::strcspn(t, "\n")] = '\0';
            auto start = std::chrono::steady_clock::now();
            pid_t pid = ::fork();
            if (pid == 0) {
                // A setup failure exits with 126 and a failed exec with 127. Either way the exit
                // is nonzero, so the run reports not ok.
                if (::chdir(cwd) != 0)
                    _exit(126);
                if (!std::freopen(input, "r", stdin) || !std::freopen(output, "w", stdout))
                    _exit(126);
                // Harness diagnostics go to /dev/null, so they never mix with the benchmark's
                // progress lines on its own stderr.
                if (!std::freopen("/dev/null", "w", stderr))
                    _exit(126);
                ::execl(harness_.c_str(), harness_.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            ::wait4(pid, &status, 0, &usage);
            Reply reply{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                        usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
            // If the parent has gone, the write fails and serve returns, which ends the spawner.
            if (::write(out_fd, &reply, sizeof reply) != static_cast<ssize_t>(sizeof reply))
                return;
        }
    }

    // harness_ is the absolute path given to execl. pid_ is the spawner process, and to_ and from_
    // are the parent's pipe ends.
    std::string harness_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

// Runs the harness `repeats` times in `cwd` with `input`; every answer must say ok. The fastest
// time counts (the others carry the machine's noise) and the largest peak.
Run run_harness(Spawner& spawner, const fs::path& cwd, const std::string& input, int repeats) {
    // The input and output files sit inside the run's folder under hidden names and are removed at
    // the end.
    fs::path in_path = cwd / ".bench-in", out_path = cwd / ".bench-out";
    write_file(in_path, input);
    Run best;
    for (int k = 0; k < repeats; ++k) {
        Run run = spawner.run(cwd, in_path, out_path);
        std::ifstream out(out_path, std::ios::binary);
        // Only the first 64 bytes of output are read: enough to test the reply prefix and to keep
        // a note.
        std::string head(64, '\0');
        out.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(out.gcount()));
        // rfind with position 0 tests for a prefix. A run counts only if the harness exited with 0
        // and its output starts with {"ok":true.
        run.ok = run.ok && head.rfind("{\"ok\":true", 0) == 0;
        if (!run.ok)
            run.note = head.substr(0, 60);
        // The first run sets the time, and later runs replace it only when faster. For example,
        // 0.31, 0.28 and 0.30 give 0.28.
        if (k == 0 || run.seconds < best.seconds)
            best.seconds = run.seconds;
        best.peak_mib = std::max(best.peak_mib, run.peak_mib);
        // best.ok stays true only while every run so far was ok, and the note of the first failing
        // run is kept.
        best.ok = (k == 0 || best.ok) && run.ok;
        if (!run.ok && best.note.empty())
            best.note = run.note;
    }
    std::error_code ec;
    fs::remove(in_path, ec);
    fs::remove(out_path, ec);
    return best;
}

// One request line for the harness. An input of several such lines makes several calls in one
// process.
std::string call_line(const std::string& command, const Json& args) {
    return Json{{"command", command}, {"args", args}}.dump() + "\n";
}

// One big object of small members, {"k000000":0,"k000001":1,...} up to about `bytes`.
std::string object_reply(std::size_t bytes) {
    std::string body = "{";
    char member[64];
    // The 24-byte margin leaves room for the last member and the closing brace. Values are i %
    // 100000, so each number has at most five digits.
    for (std::size_t i = 0; body.size() + 24 < bytes; ++i) {
        int n = std::snprintf(member, sizeof member, "%s\"k%06zu\":%zu", i ? "," : "", i, i % 100000);
        body.append(member, static_cast<std::size_t>(n));
    }
    return body + "}";
}

// Many small objects: [{},{},...] up to about `bytes`.
std::string array_reply(std::size_t bytes) {
    std::string body = "[";
    while (body.size() + 4 < bytes) body += body.size() > 1 ? ",{}" : "{}";
    return body + "]";
}

// Repeats one fixed line until there are at least bytes, then cuts to exactly bytes, so the last
// line may be partial.
std::string log_text(std::size_t bytes) {
    std::string line = "2026-01-01 00:00:00 [INFO] [launcher] a line of the log that is long enough\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    text.resize(bytes);
    return text;
}

// Parses one fixed game definition and changes only its id to game<i>, so every file has a
// distinct id.
std::string game_file(std::size_t i) {
    Json game = Json::parse(R"({"id": "g", "title": "Game", "clientRoot": "..\\Orvane_Aion\\Client",
        "serverRoot": "..\\Orvane_Aion\\Server", "loginPort": 2106, "gamePort": 7777, "serverHost": "127.0.0.1",
        "clientLaunchModes": [{"id": "local", "title": "Local", "primary": true, "cwd": "..\\Orvane_Aion\\Client",
        "exe": "..\\Orvane_Aion\\Client\\client.sh", "args": ["-ip:127.0.0.1"], "env": {"A": "1"}}]})");
    game["id"] = "game" + std::to_string(i);
    return game.dump(2);
}

struct Options {
    // quick means fewer sizes and one repeat per size.
    bool quick = false;
    std::string harness;
    std::string json_path;
    std::size_t max_reply_bytes = static_cast<std::size_t>(-1);  // larger reply sizes are left out
};

// Copies a Run into a table row and writes a progress line to stderr, so stdout carries only the
// final table.
void add_row(bench::Table& table, const std::string& scenario, double size, const std::string& unit, double data_bytes,
             const Run& run) {
    bench::Row row;
    row.scenario = scenario;
    row.size = size;
    row.unit = unit;
    row.data_bytes = data_bytes;
    row.seconds = run.seconds;
    row.peak_mib = run.peak_mib;
    row.ok = run.ok;
    row.note = run.note;
    table.rows.push_back(row);
    std::cerr << "  " << scenario << " " << size << " " << unit << ": " << run.seconds << " s, " << run.peak_mib
              << " MiB" << (run.ok ? "" : "  FAILED " + run.note) << "\n";
}

// Parsing a page message in this process, as the window does: the best of a few runs.
void page_message_rows(bench::Table& table, const std::vector<std::size_t>& sizes) {
    // Wraps an object reply as args.value in a page message. It times parse_json_text in this
    // process three times and keeps the lowest time. No process is spawned here, so peak_mib stays
    // 0 and prints blank.
    for (std::size_t bytes : sizes) {
        std::string message = R"({"command":"orvane_redact_json","args":{"value":)" + object_reply(bytes) + "}}";
        double best = 1e9;
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            auto start = std::chrono::steady_clock::now();
            auto parsed = orvane::parse_json_text(message);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ok = ok && parsed.has_value();
        }
        // ok only if all three parses returned a value.
        Run run{best, 0, ok, ok ? "" : "not parsed"};
        add_row(table, "page message parse (object)", static_cast<double>(bytes) / 1024.0, "KB",
                static_cast<double>(message.size()), run);
    }
}

}  // namespace

// The Spawner is built before the reply service starts its thread. Its fork therefore copies a
// single-threaded process holding none of the benchmark's data. Each scenario size gets a fresh
// Root, so files from one size never reach the next.
int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick")
            opt.quick = true;
        else if (a == "--harness" && i + 1 < argc)
            opt.harness = argv[++i];
        else if (a == "--json" && i + 1 < argc)
            opt.json_path = argv[++i];
        else if (a == "--max-reply-bytes" && i + 1 < argc)
            opt.max_reply_bytes = std::stoull(argv[++i]);
        else {
            std::cerr << "usage: orvane-backend-bench --harness PATH [--quick] [--json FILE] [--max-reply-bytes N]\n";
            return 2;
        }
    }
    if (opt.harness.empty()) {
        std::cerr << "orvane-backend-bench: --harness PATH is required\n";
        return 2;
    }
    bool q = opt.quick;
    // In quick mode each size runs once; otherwise the best of three is kept.
    const int repeats = q ? 1 : 3;
    Spawner spawner(fs::absolute(opt.harness).string());
    ReplyService service;
    bench::Table table;
    table.title = "back end through orvane-bridge-harness";

    {
        Root root(service.base_url());
        // The peak of a single trivial call becomes base_mib, which print_table subtracts in its
        // "over base" column.
        Run base = run_harness(spawner, root.path(), call_line("get_launcher_mode", Json::object()), repeats);
        table.base_mib = base.peak_mib;
        add_row(table, "base (one trivial call)", 1, "call", 0, base);
    }

    std::cerr << "game files\n";
    // bytes adds up the size of every game file written and becomes the row's data size.
    for (std::size_t n : q ? std::vector<std::size_t>{10, 100, 1000} : std::vector<std::size_t>{10, 100, 1000, 10000}) {
        Root root(service.base_url());
        double bytes = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::string text = game_file(i);
            bytes += static_cast<double>(text.size());
            write_file(root.path() / "config" / "games" / ("game" + std::to_string(i) + ".json"), text);
        }
        add_row(table, "list_games", static_cast<double>(n), "files", bytes,
                run_harness(spawner, root.path(), call_line("list_games", Json::object()), repeats));
    }

    std::cerr << "logs (four files of the size each)\n";
    for (std::size_t mb : q ? std::vector<std::size_t>{1, 4} : std::vector<std::size_t>{1, 10, 100}) {
        Root root(service.base_url());
        // Shifting by 20 turns MiB into bytes; for example, 4 becomes 4194304.
        std::string text = log_text(mb << 20);
        write_file(root.path() / "logs" / "launcher.log", text);
        // Three more copies go beside the root, four files in all, which is why the data size is
        // four times the text.
        write_file(root.beside("Orvane_Aion") / "Client" / "launcher.log", text);
        write_file(root.beside("Orvane_Aion") / "Server" / "login" / "log" / "console.log", text);
        write_file(root.beside("Orvane_Aion") / "Server" / "game" / "log" / "console.log", text);
        add_row(table, "read_game_logs", static_cast<double>(mb), "MB", 4.0 * static_cast<double>(text.size()),
                run_harness(spawner, root.path(),
                            call_line("read_game_logs", Json{{"gameId", "aion35"}, {"lines", 200}}), repeats));
    }

    std::cerr << "replies\n";
    std::vector<std::size_t> reply_sizes = q ? std::vector<std::size_t>{10 << 10, 100 << 10, 1 << 20}
                                             : std::vector<std::size_t>{10 << 10, 1 << 20, 4 << 20, 20 << 20};
    // Drops sizes above --max-reply-bytes; the default of the largest size_t keeps them all.
    std::erase_if(reply_sizes, [&](std::size_t bytes) { return bytes > opt.max_reply_bytes; });
    for (const char* shape : {"object", "array"}) {
        for (std::size_t bytes : reply_sizes) {
            Root root(service.base_url());
            std::string body = std::string(shape) == "object" ? object_reply(bytes) : array_reply(bytes);
            double body_bytes = static_cast<double>(body.size());
            // The harness's request to the service gets this body as its reply.
            service.set_body(std::move(body));
            // The size column is in KiB; for example, 1 << 20 bytes shows as 1024.
            add_row(table, std::string("orvane_get_bootstrap (") + shape + ")", static_cast<double>(bytes) / 1024.0,
                    "KB", body_bytes,
                    run_harness(spawner, root.path(), call_line("orvane_get_bootstrap", Json::object()), repeats));
        }
    }

    std::cerr << "redaction (contract capture of one big object)\n";
    // Uses the same filtered sizes as the replies, always in the object shape.
    for (std::size_t bytes : reply_sizes) {
        Root root(service.base_url());
        std::string body = object_reply(bytes);
        double body_bytes = static_cast<double>(body.size());
        service.set_body(std::move(body));
        add_row(table, "orvane_capture_contract", static_cast<double>(bytes) / 1024.0, "KB", body_bytes,
                run_harness(spawner, root.path(),
                            call_line("orvane_capture_contract", Json{{"endpointKey", "bootstrap"}}), repeats));
    }

    std::cerr << "support bundles\n";
    // With the flag false, only launcher.log is written and counted as data.
    for (std::size_t mb : q ? std::vector<std::size_t>{1, 4} : std::vector<std::size_t>{1, 10, 100}) {
        Root root(service.base_url());
        std::string text = log_text(mb << 20);
        write_file(root.path() / "logs" / "launcher.log", text);
        add_row(table, "export_support_bundle", static_cast<double>(mb), "MB", static_cast<double>(text.size()),
                run_harness(spawner, root.path(), call_line("export_support_bundle", Json{{"includeAionLogs", false}}),
                            repeats));
    }

    std::cerr << "trivial calls in one process\n";
    for (std::size_t n : q ? std::vector<std::size_t>{200, 2000} : std::vector<std::size_t>{200, 2000, 20000}) {
        Root root(service.base_url());
        std::string input;
        std::string line = call_line("get_launcher_mode", Json::object());
        // N identical lines in one input, so all N calls run in one harness process.
        for (std::size_t i = 0; i < n; ++i) input += line;
        add_row(table, "get_launcher_mode x N", static_cast<double>(n), "calls", 0,
                run_harness(spawner, root.path(), input, repeats));
    }

    std::cerr << "page messages\n";
    page_message_rows(table, q ? std::vector<std::size_t>{10 << 10, 100 << 10, 1 << 20}
                               : std::vector<std::size_t>{10 << 10, 1 << 20, 4 << 20});

    bench::print_table(std::cout, table);
    if (!opt.json_path.empty()) {
        std::ofstream out(opt.json_path, std::ios::binary | std::ios::trunc);
        out << bench::table_json(table).dump(2) << "\n";
    }
    // The process exits with 1 if any row failed, after the table has been printed so the failures
    // still show.
    for (const auto& row : table.rows)
        if (!row.ok)
            return 1;
    return 0;
}
