// The page policy, decided without a window: the page's origin, its content-security policy, the
// new-window link rule, the context menu, the embedded files and the window icon.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/page_policy.h"

namespace orvane::platform {
namespace {

// The cases pin the accepted forms: http or https followed by a word character and at least one
// more character, a mailto address not starting with @, or tel with digits alone; every other
// scheme, the page's own included, is refused. An underscore counts as a word character, a hyphen
// or slash does not, and a newline anywhere refuses the link.
TEST(NewWindowLink, FollowsThePattern) {
    struct Case {
        const char* uri;
        bool allowed;
    };
    const Case cases[] = {
        {"https://orvane.example/register", true},
        {"http://orvane.example", true},
        {"https://ab", true},
        {"https://a", false},  // ".+" needs one character after the first word character
        {"https://", false},
        {"https:///path", false},
        {"https://-x.example", false},
        {"https://_x", true},
        {"HTTPS://orvane.example", false},   // the pattern is case-sensitive
        {" https://orvane.example", false},  // anchored at the start
        {"https://a\nb", false},
        {"mailto:support@orvane.example", true},
        {"mailto:", false},
        {"mailto:@x", false},
        {"tel:88005553535", true},
        {"tel:+7800", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://orvane.example/file", false},
        {"data:text/html,hi", false},
        {"orvane://launcher/index.html", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(new_window_link_allowed(c.uri), c.allowed) << c.uri;
}

// Scheme and host compare without regard to case, and a path, trailing slash or query may follow;
// a longer host, a port, user info, an empty host or a missing // all make the URI foreign.
TEST(PageOrigin, OnlyTheLaunchersOwnSchemeAndHost) {
    struct Case {
        const char* uri;
        bool own;
    };
    const Case cases[] = {
        {"orvane://launcher/index.html", true},
        {"orvane://launcher/", true},
        {"orvane://launcher", true},
        {"ORVANE://Launcher/assets/x.js", true},
        {"orvane://launcher?x=1", true},
        {"orvane://launcher.evil.example/index.html", false},
        {"orvane://launcherx/", false},
        {"orvane://launcher:8080/", false},
        {"orvane://user@launcher/", false},
        {"orvane:///index.html", false},
        {"orvane:launcher/index.html", false},
        {"https://launcher/index.html", false},
        {"https://orvane.example/", false},
        {"about:blank", false},
        {"file:///index.html", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_page_origin_uri(c.uri), c.own) << c.uri;
}

// The exact string is compared, so any change to a directive, its order or its separators must be
// made here too.
TEST(PagePolicy, TheFourDirectivesInOrder) {
    EXPECT_EQ(content_security_policy(),
              "default-src 'self'; img-src 'self' asset: https://asset.localhost; "
              "style-src 'self' 'unsafe-inline'; script-src 'self'");
}

// kept_menu_entries returns one flag per input entry. Editing entries stay, others go, and a
// separator survives only between two kept editing entries, once per gap: in {E, S, O, O, S, E}
// the others go, leaving E, S, S, E, so the first separator stays and the second is dropped.
TEST(ContextMenu, KeepsTheEditingEntriesWithSeparatorsOnlyBetweenThem) {
    constexpr auto E = MenuEntry::editing;
    constexpr auto S = MenuEntry::separator;
    constexpr auto O = MenuEntry::other;
    struct Case {
        const char* name;
        std::vector<MenuEntry> entries;
        std::vector<bool> kept;
    };
    const Case cases[] = {
        {"the page's own menu: back, forward, stop, reload", {O, O, O, O}, {false, false, false, false}},
        {"nothing at all", {}, {}},
        {"a link: open, open in a new window, download, copy its address", {O, O, O, O}, {false, false, false, false}},
        {"a selection", {E}, {true}},
        {"a field: cut, copy, paste, delete | select all | input methods, unicode",
         {E, E, E, E, S, E, S, E, E},
         {true, true, true, true, true, true, true, true, true}},
        {"a selection on a link", {O, O, S, E, S, O}, {false, false, false, true, false, false}},
        {"separators at the ends and twice in a row", {S, E, S, S, E, S}, {false, true, true, false, true, false}},
        {"a group of others between two editing groups", {E, S, O, O, S, E}, {true, true, false, false, false, true}},
        {"only separators", {S, S}, {false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(kept_menu_entries(c.entries), c.kept) << c.name;
}

// The extension comes from the last path component and compares without case, as LOGS.SVG shows; a
// name that is only an extension, or a dot in a directory name, gets the octet-stream fallback,
// and only the text types carry a charset.
TEST(PageFiles, ContentTypesByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-CSgtt3Sg.js", "text/javascript; charset=utf-8"},
        {"/assets/index-BWXiYYiF.css", "text/css; charset=utf-8"},
        {"/brand/orvane-icon-dark.svg", "image/svg+xml"},
        {"/icons/LOGS.SVG", "image/svg+xml"},
        {"/brand/mark.png", "image/png"},
        {"/favicon.ico", "image/x-icon"},
        {"/manifest.json", "application/json"},
        {"/fonts/a.woff2", "font/woff2"},
        {"/README", "application/octet-stream"},
        {"/.js", "application/octet-stream"},
        {"/assets.js/file", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type_for_path(c.path), c.type) << c.path;
}

TEST(PageFiles, LookupByExactPath) {
    // The arrays hold a terminating NUL, so the lengths given, 6 and 1, count only the visible
    // bytes.
    static const unsigned char html[] = "<html>";
    static const unsigned char js[] = "x";
    const EmbeddedFile files[] = {{"/index.html", html, 6}, {"/assets/index-1.js", js, 1}};
    struct Case {
        const char* request;
        const unsigned char* found;
    };
    // The empty path and / both resolve to /index.html; every other request must match an entry
    // byte for byte, with no case folding, slash trimming or resolving of .. segments.
    const Case cases[] = {
        {"/", html},
        {"", html},
        {"/index.html", html},
        {"/assets/index-1.js", js},
        {"/assets/index-1.js/", nullptr},
        {"/Index.html", nullptr},
        {"index.html", nullptr},
        {"/../index.html", nullptr},
        {"/missing.css", nullptr},
    };
    for (const auto& c : cases) {
        const EmbeddedFile* file = find_page_file(files, c.request);
        // Comparing data pointers checks which entry was found, not just that some file was.
        EXPECT_EQ(file ? file->data : nullptr, c.found) << c.request;
    }
}

TEST(WindowIcon, ThirtyTwoSquareRgbaWithTransparentCorners) {
    auto pixels = window_icon_rgba();
    ASSERT_EQ(pixels.size(), std::size_t(kWindowIconSize) * kWindowIconSize * 4);
    // Pixels run row by row, four bytes each with alpha last: (16, 16) reads byte (16 × 32 + 16) ×
    // 4 + 3 = 2115.
    auto alpha = [&](int x, int y) { return pixels[(std::size_t(y) * kWindowIconSize + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(16, 1), 255);
    bool cyan = false, violet = false;
    // At least one fully opaque pixel must fall in each colour range: low red with high green and
    // blue, and higher red with low green and high blue.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 3] == 255 && pixels[i] < 40 && pixels[i + 1] > 170 && pixels[i + 2] > 230)
            cyan = true;
        if (pixels[i + 3] == 255 && pixels[i] > 90 && pixels[i + 1] < 110 && pixels[i + 2] > 230)
            violet = true;
    }
    EXPECT_TRUE(cyan);
    EXPECT_TRUE(violet);
}

}  // namespace
}  // namespace orvane::platform
