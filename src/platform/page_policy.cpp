#include "platform/page_policy.h"

#include <algorithm>
#include <cmath>

#include "base/ascii_text.h"

namespace orvane::platform {
namespace {

// \w of the pattern: ASCII letters, digits and '_' (addresses reach the shell already encoded).
bool is_word_char(char c) { return is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_'; }

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && ascii_iequals(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

std::string content_security_policy() {
    return "default-src 'self'; img-src 'self' asset: " + std::string(kAssetOrigin) +
           "; style-src 'self' 'unsafe-inline'; script-src 'self'";
}

bool is_page_origin_uri(std::string_view uri) {
    const std::string_view sep = "://";
    auto colon = uri.find(sep);
    if (colon == std::string_view::npos)
        return false;
    if (!ascii_iequals(uri.substr(0, colon), kPageScheme))
        return false;
    std::string_view rest = uri.substr(colon + sep.size());
    auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    return ascii_iequals(authority, kPageHost);  // also refuses user@, :port, empty
}

bool new_window_link_allowed(std::string_view uri) {
    // Each alternative is a prefix followed by at least one word character; ".+" then needs one
    // more character that is not a line break right after the first word character (a longer
    // run of word characters only moves that character further, and it is never a line break).
    for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (uri.size() < prefix.size() + 2 || uri.substr(0, prefix.size()) != prefix)
            continue;
        if (!is_word_char(uri[prefix.size()]))
            continue;
        if (uri[prefix.size() + 1] != '\n')
            return true;
    }
    return false;
}

std::vector<bool> kept_menu_entries(const std::vector<MenuEntry>& entries) {
    std::vector<bool> kept(entries.size(), false);
    bool editing_before = false;
    std::size_t separator = entries.size();  // one to keep once an editing entry follows it
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == MenuEntry::separator) {
            if (editing_before && separator == entries.size())
                separator = i;
        } else if (entries[i] == MenuEntry::editing) {
            if (separator != entries.size())
                kept[separator] = true;
            separator = entries.size();
            kept[i] = true;
            editing_before = true;
        }
    }
    return kept;
}

std::string content_type_for_path(std::string_view path) {
    struct Entry {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Entry kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
    };
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (const auto& entry : kTypes) {
        if (name.size() > entry.extension.size() && ends_with(name, entry.extension)) {
            return std::string(entry.type);
        }
    }
    return "application/octet-stream";
}

const EmbeddedFile* find_page_file(std::span<const EmbeddedFile> files, std::string_view request_path) {
    std::string_view path = request_path.empty() || request_path == "/" ? "/index.html" : request_path;
    auto found = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.path == path; });
    return found == files.end() ? nullptr : &*found;
}

std::vector<std::uint8_t> window_icon_rgba() {
    // The brand mark in small: a dark rounded tile with a hexagon outline whose stroke runs from
    // cyan to violet along the diagonal, and a white dot in its centre. Four samples per pixel
    // in each direction smooth the edges.
    constexpr int n = kWindowIconSize;
    constexpr int sub = 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(n) * n * 4, 0);

    const double c = n / 2.0;
    auto hex_distance = [&](double x, double y) {
        // Distance to a pointy-top regular hexagon's centre in its own metric (1 = on the edge).
        const double r = 11.0;
        double ax = std::abs(x - c), ay = std::abs(y - c);
        double d1 = ax / (r * std::sqrt(3.0) / 2.0);
        double d2 = (ax * 0.5 + ay * std::sqrt(3.0) / 2.0) / (r * std::sqrt(3.0) / 2.0);
        return std::max(d1, d2);
    };
    auto in_tile = [&](double x, double y) {
        const double radius = 7.0, lo = 0.5, hi = n - 0.5;
        double qx = std::clamp(x, lo + radius, hi - radius), qy = std::clamp(y, lo + radius, hi - radius);
        return (x - qx) * (x - qx) + (y - qy) * (y - qy) <= radius * radius && x >= lo && x <= hi && y >= lo && y <= hi;
    };

    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < sub; ++sy) {
                for (int sx = 0; sx < sub; ++sx) {
                    double x = px + (sx + 0.5) / sub, y = py + (sy + 0.5) / sub;
                    if (!in_tile(x, y))
                        continue;
                    // Tile: the theme's background with a faint lift towards the top.
                    double cr = 5 + 6 * (1 - y / n), cg = 8 + 8 * (1 - y / n), cb = 15 + 16 * (1 - y / n);
                    double d = hex_distance(x, y);
                    double dist_centre = std::hypot(x - c, y - c);
                    if (std::abs(d - 1.0) < 0.13) {
                        double t = std::clamp((x + y) / (2.0 * n), 0.0, 1.0);  // cyan -> violet
                        cr = 0x00 + t * (0x7C - 0x00);
                        cg = 0xD7 + t * (0x3C - 0xD7);
                        cb = 0xFF;
                    } else if (dist_centre < 2.6) {
                        cr = 0xF6, cg = 0xFA, cb = 0xFF;
                    }
                    r += cr, g += cg, b += cb, a += 1;
                }
            }
            std::size_t at = (static_cast<std::size_t>(py) * n + px) * 4;
            if (a > 0) {
                pixels[at + 0] = static_cast<std::uint8_t>(std::lround(r / a));
                pixels[at + 1] = static_cast<std::uint8_t>(std::lround(g / a));
                pixels[at + 2] = static_cast<std::uint8_t>(std::lround(b / a));
            }
            pixels[at + 3] = static_cast<std::uint8_t>(std::lround(255.0 * a / (sub * sub)));
        }
    }
    return pixels;
}

}  // namespace orvane::platform
