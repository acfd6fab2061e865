#pragma once
// What the window shell decides without GTK: the page's origin, its content-security policy,
// the new-window link rule, the context menu's entries, the content types of the embedded files
// and the window icon.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

// The embedded page is served from memory under this scheme and host.
inline constexpr std::string_view kPageScheme = "orvane";
inline constexpr std::string_view kPageHost = "launcher";
inline constexpr std::string_view kPageOrigin = "orvane://launcher";
inline constexpr std::string_view kPageStartUri = "orvane://launcher/index.html";
// The https origin of the asset protocol, allowed for images only.
inline constexpr std::string_view kAssetOrigin = "https://asset.localhost";

// The policy sent with every embedded file.
std::string content_security_policy();

// True when `uri` lies on the page's own origin: scheme and host as above (ASCII case-insensitive),
// no user and no port.
bool is_page_origin_uri(std::string_view uri);

// The rule for links that the page opens in a new window:
// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
bool new_window_link_allowed(std::string_view uri);

// The engine's context menu, entry by entry: editing text (copy, cut, paste, delete, select all,
// input methods, characters), a separator, or anything else (back, forward, reload, open or
// download a link, ...), which would lead the window away from the page or load it again.
enum class MenuEntry { editing, separator, other };

// Which entries stay: the editing ones, with a separator only between two groups of them. None
// stays where there is nothing to edit, and then no menu is shown.
std::vector<bool> kept_menu_entries(const std::vector<MenuEntry>& entries);

// Content type of an embedded file by its extension; text types carry charset=utf-8.
std::string content_type_for_path(std::string_view path);

struct EmbeddedFile {
    std::string_view path;  // "/index.html", "/assets/index-XXXX.js", ...
    const unsigned char* data;
    std::size_t size;
};

// The file for a request path; "/" and "" mean "/index.html". Null when there is none.
const EmbeddedFile* find_page_file(std::span<const EmbeddedFile> files, std::string_view request_path);

// The launcher's window icon: 32 x 32 pixels, 8-bit RGBA, rows top to bottom, not premultiplied.
inline constexpr int kWindowIconSize = 32;
std::vector<std::uint8_t> window_icon_rgba();

}  // namespace orvane::platform
