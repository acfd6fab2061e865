#pragma once
// Real input for the window tests: mouse and keyboard events made by the X server's XTest
// extension, as a user's devices make them. They wait in the program's event queue like any other
// input (a WebDriver click or a page script's click never does), so they show what the window does
// with input that arrives while it is busy. And the pixels of a part of a window, to compare.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace orvane::e2e {

class XInput {
public:
    explicit XInput(const std::string& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // The display is open and has the XTest extension.
    bool ready() const { return ready_; }
    // Raises `window` above the others, gives it the keyboard focus and moves the pointer to (x, y) in it.
    bool move_to(unsigned long window, int x, int y);
    // The same, then presses and releases `button` there (1 left, 3 right).
    bool click(unsigned long window, int x, int y, unsigned button = 1);
    // Presses and releases the key of `keysym` (as X11/keysym.h names them: XK_Up, XK_Return).
    bool key(unsigned long keysym);

private:
    _XDisplay* dpy_ = nullptr;
    bool ready_ = false;
};

// A rectangle of a window, in its own pixels.
struct WindowArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The window's pixels in `area`, row by row as 0xRRGGBB; none when the window cannot be read there.
std::optional<std::vector<std::uint32_t>> window_area_pixels(const std::string& display, unsigned long window,
                                                             const WindowArea& area);

}  // namespace orvane::e2e
