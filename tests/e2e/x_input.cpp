/*
 * Drives a display through the XTest extension and reads back window pixels for end-to-end window
 * tests. An XInput opens its own connection once and records whether XTest is present; each input
 * method checks that flag first and returns false without it. click builds on move_to, so a click
 * raises, focuses and points at the window before pressing. window_area_pixels opens and closes a
 * separate connection on each call.
 */
#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace orvane::e2e {
namespace {

// A window that goes while the test looks at it makes the call fail, not the test program end.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

XInput::XInput(const std::string& display) {
    // Installed before the connection opens so that errors from any later request reach the
    // ignoring handler; the handler is process-wide, so it covers window_area_pixels too.
    XSetErrorHandler(ignore_x_error);
    dpy_ = XOpenDisplay(display.c_str());
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    ready_ = dpy_ && XTestQueryExtension(dpy_, &event_base, &error_base, &major, &minor);
}

XInput::~XInput() {
    if (dpy_)
        XCloseDisplay(dpy_);
}

bool XInput::move_to(unsigned long window, int x, int y) {
    if (!ready_)
        return false;
    Window child;
    int root_x = 0, root_y = 0;
    // Converts window-relative (x, y) to root coordinates, because the fake motion below takes a
    // position on the root window.
    if (!XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), x, y, &root_x, &root_y, &child))
        return false;
    // Without a window manager nothing raises a window that another one (a started game) covers.
    XRaiseWindow(dpy_, window);
    XSetInputFocus(dpy_, window, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), root_x, root_y, CurrentTime);
    // Waits until the server has handled the raise, focus and motion, so a press sent next lands
    // where the pointer now is.
    XSync(dpy_, False);
    return true;
}

bool XInput::click(unsigned long window, int x, int y, unsigned button) {
    if (!move_to(window, x, y))
        return false;
    XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
    XSync(dpy_, False);
    return true;
}

bool XInput::key(unsigned long keysym) {
    if (!ready_)
        return false;
    KeyCode code = XKeysymToKeycode(dpy_, keysym);
    // Keycode 0 means the current keyboard map has no key for this keysym, so there is nothing to
    // press.
    if (code == 0)
        return false;
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XSync(dpy_, False);
    return true;
}

std::optional<std::vector<std::uint32_t>> window_area_pixels(const std::string& display, unsigned long window,
                                                             const WindowArea& area) {
    XSetErrorHandler(ignore_x_error);
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return std::nullopt;
    std::optional<std::vector<std::uint32_t>> pixels;
    XWindowAttributes attributes;
    // The rectangle must lie wholly inside the window: in a 100-wide window, a 10-wide area at x
    // 95 is rejected, since 95 + 10 > 100.
    if (area.width > 0 && area.height > 0 && area.x >= 0 && area.y >= 0 &&
        XGetWindowAttributes(dpy, window, &attributes) && area.x + area.width <= attributes.width &&
        area.y + area.height <= attributes.height) {
        if (XImage* image = XGetImage(dpy, window, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap)) {
            pixels.emplace();
            pixels->reserve(static_cast<std::size_t>(area.width) * area.height);
            for (int y = 0; y < area.height; ++y)
                for (int x = 0; x < area.width; ++x)
                    pixels->push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
            XDestroyImage(image);
        }
    }
    XCloseDisplay(dpy);
    // Stays empty when the area was rejected or no image came back; the connection is closed
    // either way.
    return pixels;
}

}  // namespace orvane::e2e
