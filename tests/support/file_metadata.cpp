/*
 * Builds and inspects what a file carries beside its contents: extended attributes through
 * getxattr and setxattr, the binary value of a POSIX access list, and pipe or character-device
 * nodes. Functions the system may refuse return the strerror text, and an empty string on success,
 * so a test can report or skip on the reason.
 */
#include "support/file_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace orvane::testing {

namespace {

// Appends the low `bytes` bytes of value, least significant first: value 0x0102 with bytes 2
// appends 0x02, then 0x01.
void append_little_endian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Each uid_map line is inside start, outside start, count. An id in some range [inside, inside +
// count) is mapped and returned unchanged; with the single line `0 1000 1`, id 0 comes back but id
// 5 falls through to the effective user id. id >= inside is tested first, so id - inside cannot
// wrap.
std::uint32_t user_an_access_list_can_name(std::uint32_t id) {
    std::ifstream map("/proc/self/uid_map");
    std::uint64_t inside = 0, outside = 0, count = 0;
    while (map >> inside >> outside >> count)
        if (id >= inside && id - inside < count)
            return id;
    return ::geteuid();
}

// A 4-byte header, then 8 bytes per entry (2 tag, 2 rights, 4 id), so two entries give a 20-byte
// value.
std::string access_list_value(const std::vector<AccessEntry>& entries) {
    std::string value;
    append_little_endian(value, 2, 4);  // the format's version
    for (const auto& e : entries) {
        append_little_endian(value, e.tag, 2);
        append_little_endian(value, e.rights, 2);
        append_little_endian(value, e.id, 4);
    }
    return value;
}

std::optional<std::string> attribute_of(const Path& path, const std::string& name) {
    // A null buffer asks only for the size; the attribute can change before the second call, so
    // the length that call returns is what is kept.
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0)
        return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
}

std::string set_attribute(const Path& path, const std::string& name, const std::string& value) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
        return "setxattr " + name + ": " + std::strerror(errno);
    return "";
}

std::string make_node(const Path& path, Node kind) {
    if (kind == Node::pipe ? ::mkfifo(path.c_str(), 0666) != 0
                           : ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        return std::string(kind == Node::pipe ? "mkfifo: " : "mknod: ") + std::strerror(errno);
    if (::chmod(path.c_str(), 0666) != 0)  // past the umask
        return std::string("chmod: ") + std::strerror(errno);
    if (kind == Node::pipe)
        return "";
    // Opening the device once surfaces a nodev mount here rather than inside the test. A pipe is
    // skipped because opening it write-only would block until a reader appears.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("open: ") + std::strerror(errno);
    ::close(fd);
    return "";
}

}  // namespace orvane::testing
