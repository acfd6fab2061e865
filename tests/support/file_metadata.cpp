#include "support/file_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane::testing {

std::string make_null_device(const Path& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        return std::string("mknod: ") + std::strerror(errno);
    if (::chmod(path.c_str(), 0666) != 0)  // past the umask
        return std::string("chmod: ") + std::strerror(errno);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("open: ") + std::strerror(errno);
    ::close(fd);
    return "";
}

}  // namespace orvane::testing
