// The URL parser, with the round trip a serialised URL must survive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = orvane::parse_url(text);
    if (!url)
        return 0;
    const std::string href = url->href();
    auto again = orvane::parse_url(href);
    if (!again || again->href() != href || again->origin() != url->origin())
        __builtin_trap();
    return 0;
}
