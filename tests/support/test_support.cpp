#include "support/test_support.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "base/json_tree_parser.h"

extern char** environ;

namespace orvane::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make read-only leftovers of a test removable.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

namespace {
void set_env(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}
}  // namespace

ScopedEnv::ScopedEnv(const Entries& entries) {
    for (const auto& [name, value] : entries) {
        const char* current = std::getenv(name.c_str());
        previous_[name] = current ? std::optional<std::string>(current) : std::nullopt;
        set_env(name, value);
    }
}

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : previous_) set_env(name, value);
}

// The root search falls back to APPDATA, LOCALAPPDATA and HOME; a launcher root left in the real
// home must not decide a test.
LauncherRootFixture::LauncherRootFixture()
    : root_(outer_.path() / "OrvaneLauncher"),
      env_({{"APPDATA", std::nullopt}, {"LOCALAPPDATA", std::nullopt}, {"HOME", (outer_.path() / "home").string()}}) {
    std::filesystem::create_directories(root_ / "src-desktop");
    std::filesystem::create_directories(root_ / "config");
    previous_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
}

LauncherRootFixture::~LauncherRootFixture() {
    std::error_code ec;
    std::filesystem::current_path(previous_cwd_, ec);
}

void write_text(const Path& path, const std::string& text) {
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_text(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names_in(const Path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

Json call(const std::string& name, Json args) { return Json{{"command", name}, {"args", std::move(args)}}; }

std::vector<std::string> environment_entries(std::map<std::string, std::string> base,
                                             const std::map<std::string, std::optional<std::string>>& changes) {
    for (const auto& [key, value] : changes) {
        if (value)
            base[key] = *value;
        else
            base.erase(key);
    }
    std::vector<std::string> entries;
    for (const auto& [key, value] : base) entries.push_back(key + "=" + value);
    return entries;
}

std::map<std::string, std::string> own_environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto eq = text.find('=');
        if (eq != std::string::npos)
            variables[text.substr(0, eq)] = text.substr(eq + 1);
    }
    return variables;
}

HarnessRun run_program_with(const Path& program, const Path& cwd, const std::string& input,
                            const std::map<std::string, std::optional<std::string>>& env,
                            const std::function<void(const Path& io_dir)>& before_start,
                            const std::function<void()>& in_child) {
    TempDir io;
    write_text(io.path() / "in", input);
    if (before_start)
        before_start(io.path());
    // Everything the child needs is made before the fork: a child of a process with other threads
    // may not allocate (one of them may hold the allocator's lock, AddressSanitizer's most of all).
    const std::string in_path = io.path() / "in", out_path = io.path() / "out", err_path = io.path() / "err";
    const std::string program_path = program.string(), cwd_path = cwd.string();
    std::vector<std::string> entries = environment_entries(own_environment(), env);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(program_path.c_str()), nullptr};
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (in_child)
            in_child();
        if (chdir(cwd_path.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    HarnessRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.stdout_text = read_text(io.path() / "out");
    run.stderr_text = read_text(io.path() / "err");
    std::istringstream lines(run.stdout_text);
    std::string line;
    // The launcher's own reader: linear in the members, so large answers stay quick to check.
    while (std::getline(lines, line)) {
        auto answer = parse_json_text(line);
        if (!answer)
            throw std::runtime_error("answer is not JSON: " + answer.error());
        run.answers.push_back(std::move(*answer));
    }
    return run;
}

HarnessRun run_harness_lines(const Path& cwd, const std::string& input,
                             const std::map<std::string, std::optional<std::string>>& env) {
    return run_program_with(ORVANE_HARNESS_PATH, cwd, input, env);
}

HarnessRun run_harness(const Path& cwd, const std::vector<Json>& calls,
                       const std::map<std::string, std::optional<std::string>>& env) {
    std::string input;
    for (const auto& c : calls) input += c.dump() + "\n";
    return run_harness_lines(cwd, input, env);
}

std::string outcome_of(const Status& saved) { return saved ? std::string("written") : saved.error(); }

int ephemeral_range_start() {
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    in >> low;
    return low > 0 ? low : 32768;
}

namespace {

bool bindable_on_loopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
}

std::string system_error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Opens the file that the test programs of every user share, for reading and writing, or says why
// it cannot. It is a regular file with one name and every user may write it: made under a name of
// its own and given its mode before it is linked in, so no other user's program meets it half made.
// What else lies at its name (a link, a file of another user that others may not write) is left as
// it is; the file of an older run of this user is opened to every user.
int open_shared_file(const Path& path) {
    const std::string name = path.string();
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            std::string refusal;
            if (::fstat(fd, &st) != 0)
                refusal = system_error_text(name);
            else if (!S_ISREG(st.st_mode))
                refusal = name + " is not a regular file";
            else if (st.st_nlink != 1)
                refusal = name + " has more than one name";
            else if (st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666 && ::fchmod(fd, 0666) != 0)
                refusal = system_error_text("cannot open " + name + " to every user");
            if (refusal.empty())
                return fd;
            ::close(fd);
            throw std::runtime_error(refusal);
        }
        if (errno == ELOOP)
            throw std::runtime_error(name + " is a symbolic link");
        if (errno == EACCES) {
            struct stat st {};
            if (::lstat(name.c_str(), &st) == 0) {
                char mode[8];
                std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
                throw std::runtime_error(name + " belongs to uid " + std::to_string(st.st_uid) + " with mode " + mode +
                                         ", which other users may not write: the owner's next test run opens it to "
                                         "every user, or it can be removed");
            }
        }
        if (errno != ENOENT)
            throw std::runtime_error(system_error_text("cannot open " + name));
        std::string made = name + ".XXXXXX";
        int own = ::mkostemp(made.data(), O_CLOEXEC);
        if (own < 0)
            throw std::runtime_error(system_error_text("cannot make " + made));
        bool linked = ::fchmod(own, 0666) == 0 && ::link(made.c_str(), name.c_str()) == 0;
        int link_error = errno;
        ::unlink(made.c_str());
        if (linked)
            return own;
        ::close(own);
        if (link_error != EEXIST) {
            errno = link_error;
            throw std::runtime_error(system_error_text("cannot make " + name));
        }
        // Another program linked its file in first: that one is taken.
    }
    throw std::runtime_error(name + " keeps changing");
}

// Takes the port's byte of the file shared by the test programs, for as long as this one lives;
// false when another program holds it. A forked child opens the file anew: the locks of an open it
// shares with its parent are its parent's.
bool claim_among_test_programs(int port) {
    static pid_t opened_by = -1;
    static int shared = -1;
    if (opened_by != ::getpid()) {
        shared = open_shared_file(std::filesystem::temp_directory_path() / "orvane-test-ports.lock");
        opened_by = ::getpid();
    }
    struct flock byte {};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = port;
    byte.l_len = 1;
    if (::fcntl(shared, F_OFD_SETLK, &byte) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw std::runtime_error(system_error_text("cannot lock a byte of the test programs' port file"));
}

}  // namespace

// A port on 127.0.0.1 that nothing holds and no other test program is handed. It comes from below
// the ephemeral range, so a connection or a bind to port 0 of a test running beside this one does
// not take it before its user binds it.
int free_loopback_port() {
    constexpr int kFirst = 20000;
    static std::mutex guard;
    static std::set<int> handed_out;
    static std::mt19937 pick{std::random_device{}()};
    std::lock_guard<std::mutex> one_at_a_time(guard);
    const int span = ephemeral_range_start() - kFirst;
    for (int attempt = 0; span > 0 && attempt < 1000; ++attempt) {
        int port = kFirst + static_cast<int>(pick() % static_cast<unsigned>(span));
        if (!handed_out.insert(port).second)
            continue;
        if (claim_among_test_programs(port) && bindable_on_loopback(port))
            return port;
    }
    throw std::runtime_error("no free port below the ephemeral range");
}

}  // namespace orvane::testing
