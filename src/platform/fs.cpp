#include "platform/fs.h"

namespace orvane::platform {

bool is_within(const Path& path, const Path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty())
            continue;  // a trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

}  // namespace orvane::platform
