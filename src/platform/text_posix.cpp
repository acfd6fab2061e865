/*
 * Upper-cases UTF-8 text through libunistring's u8_toupper with no language rules or
 * normalization, freeing the buffer it allocates; when mapping fails the input comes back
 * unchanged.
 */
#include <unicase.h>

#include <cstdlib>

#include "platform/text.h"

namespace orvane::platform {

std::string to_upper_unicode(std::string_view utf8) {
    std::size_t length = 0;
    uint8_t* mapped = u8_toupper(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), nullptr,
                                 nullptr, nullptr, &length);
    if (!mapped) return std::string(utf8);
    std::string out(reinterpret_cast<const char*>(mapped), length);
    std::free(mapped);
    return out;
}

}  // namespace orvane::platform
