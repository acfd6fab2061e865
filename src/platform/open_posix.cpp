// The desktop's default handler: `gio open TARGET`, or `xdg-open TARGET` where GIO's tool is
// missing. Started in a new session by a double fork, so the handler is never waited for and
// never becomes a zombie of the launcher.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/open.h"

namespace orvane::platform {
namespace {

// The first program of `names` found on PATH.
std::optional<std::string> find_on_path(const std::vector<std::string>& names) {
    const char* path_env = std::getenv("PATH");
    std::string path = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    for (const auto& name : names) {
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t end = path.find(':', start);
            if (end == std::string::npos) end = path.size();
            Path dir = end > start ? Path(path.substr(start, end - start)) : Path(".");
            std::string candidate = (dir / name).string();
            if (is_existing_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return std::nullopt;
}

void write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

class DesktopOpen final : public OpenFacility {
public:
    Status open(const std::string& target) override {
        auto program = find_on_path({"gio", "xdg-open"});
        if (!program) return Error{system_error_text(ENOENT)};
        std::vector<std::string> args;
        args.push_back(*program);
        if (program->size() >= 4 && program->compare(program->size() - 4, 4, "/gio") == 0) args.push_back("open");
        args.push_back(target);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // The grandchild reports a failed exec through this pipe; a successful exec closes it.
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) return Error{system_error_text(errno)};
        pid_t child = ::fork();
        if (child < 0) {
            int e = errno;
            ::close(report[0]);
            ::close(report[1]);
            return Error{system_error_text(e)};
        }
        if (child == 0) {
            ::close(report[0]);
            ::setsid();
            pid_t grandchild = ::fork();
            if (grandchild < 0) {
                int e = errno;
                write_all(report[1], &e, sizeof e);
                ::_exit(1);
            }
            if (grandchild == 0) {
                int null_fd = ::open("/dev/null", O_RDWR);
                if (null_fd >= 0) {
                    ::dup2(null_fd, 0);
                    ::dup2(null_fd, 1);
                    ::dup2(null_fd, 2);
                    if (null_fd > 2) ::close(null_fd);
                }
                ::execv(argv[0], argv.data());
                int e = errno;
                write_all(report[1], &e, sizeof e);
                ::_exit(127);
            }
            ::_exit(0);
        }
        ::close(report[1]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int exec_error = 0;
        ssize_t got;
        do {
            got = ::read(report[0], &exec_error, sizeof exec_error);
        } while (got < 0 && errno == EINTR);
        ::close(report[0]);
        if (got == static_cast<ssize_t>(sizeof exec_error)) return Error{system_error_text(exec_error)};
        return ok_status();
    }
};

}  // namespace

OpenFacility& desktop_open_facility() {
    static DesktopOpen facility;
    return facility;
}

}  // namespace orvane::platform
