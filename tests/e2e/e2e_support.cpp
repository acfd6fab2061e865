/*
 * Provides the machinery the window tests run on: child processes with a fixed environment, a
 * private font setup, a virtual X server, X11 window inspection, /proc process lookups and a
 * WebDriver client. Child and XServer fork and exec their programs with defined_environment, so
 * nothing from the test's own session leaks through. desktop_env writes a font configuration once
 * per face and returns the variables a GTK program needs. The window functions each open their own
 * display connection with a non-fatal error handler and close it before returning. PageSession
 * starts a WebDriver process through Child, waits for it to report ready, then opens a session
 * whose id prefixes every later request.
 */
#include "e2e_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace orvane::e2e {
namespace {

// The environment of every program the window tests start, whatever session the test itself runs
// in: the test's own PATH and TMPDIR, one language and time zone, then `env`. A desktop's scale,
// theme, input method, buses and the rest never reach the programs under test.
std::vector<std::string> defined_environment(const Env& env) {
    // These are the defaults; the test's PATH replaces the one given here, and TMPDIR is added
    // only when it is set.
    std::map<std::string, std::string> all = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"TZ", "UTC"}};
    for (const char* kept : {"PATH", "TMPDIR"}) {
        if (const char* value = std::getenv(kept))
            all[kept] = value;
    }
    return orvane::testing::environment_entries(std::move(all), env);
}

}  // namespace

// A missing or unreadable file yields an empty string, because nothing is inserted from a stream
// that failed to open.
std::string read_file_or_empty(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Matches do not overlap, since each search resumes after the previous match: "aaaa" holds "aa"
// twice.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Output goes to files named by the test's pid and a random number, so stdout_text and stderr_text
// can read it at any time, whether or not the child has ended.
Child::Child(const std::vector<std::string>& argv, const Path& cwd, const Env& env, const Path& output_dir)
    : out_(output_dir / ("child-" + std::to_string(::getpid()) + "-" + std::to_string(rand()) + ".out")),
      err_(out_.string() + ".err") {
    // argv and envp are built before fork, so the child only makes system calls. Their pointers
    // stay valid because the strings live in this frame.
    std::vector<std::string> environment = defined_environment(env);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = ::open("/dev/null", O_RDONLY);
        // Failing to open the files or change directory exits with 127, the same code a failed
        // execve gives, so the parent cannot tell the two apart.
        if (out < 0 || err < 0 || in < 0 || ::chdir(cwd.c_str()) != 0)
            _exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setpgid(0, 0);
        ::execve(args[0], args.data(), envp.data());
        _exit(127);
    }
}

// The group is killed only while the child still runs; then the child is reaped and both output
// files are removed, errors ignored.
Child::~Child() {
    if (running()) {
        ::kill(-pid_, SIGKILL);  // its own process group: the program and what it started
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(out_, ignored);
    std::filesystem::remove(err_, ignored);
}

// Once status_ holds a value, waitpid is never called again, so a reaped pid is never queried
// twice. status_ is the exit code, or the signal negated: SIGKILL gives -9.
bool Child::running() {
    if (status_ || pid_ <= 0)
        return false;
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0)
        return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
}

// Returns nullopt when the child is still running at the limit.
std::optional<int> Child::wait_for_exit(std::chrono::milliseconds limit) {
    eventually([&] { return !running(); }, limit);
    return status_;
}

std::string Child::stdout_text() const { return read_file_or_empty(out_); }
std::string Child::stderr_text() const { return read_file_or_empty(err_); }

namespace {

struct FontFace {
    std::string family;
    std::string package;  // the Debian package that holds the files
    std::vector<Path> files;
};

// The first face, DejaVu Sans, is also the fallback that write_font_configuration links for every
// face.
const std::vector<FontFace>& sans_font_faces() {
    static const std::vector<FontFace> faces = {
        {"DejaVu Sans",
         "fonts-dejavu-core",
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}},
        {"Liberation Sans",
         "fonts-liberation2",
         {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
          "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
          "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
          "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"}},
        {"Nimbus Sans",
         "fonts-urw-base35",
         {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
          "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
          "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf",
          "/usr/share/fonts/opentype/urw-base35/NimbusSans-BoldItalic.otf"}},
    };
    return faces;
}

const FontFace kMonospaceFace = {"DejaVu Sans Mono",
                                 "fonts-dejavu-core",
                                 {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"}};

// The families the page's style sheet names, with the generic ones and the toolkit's "Sans".
const char* const kSansFamilies[] = {"Outfit",    "DM Sans",    "Segoe UI",  "Syne", "Arial",
                                     "Helvetica", "sans-serif", "system-ui", "Sans"};
const char* const kMonospaceFamilies[] = {"JetBrains Mono", "Cascadia Code", "Consolas", "ui-monospace",
                                          "SFMono-Regular", "Menlo",         "Monaco",   "Liberation Mono",
                                          "Courier New",    "monospace",     "Monospace"};

// For ("Arial", "DejaVu Sans") this yields one alias line binding Arial to prefer DejaVu Sans.
std::string font_alias(const std::string& family, const std::string& face) {
    // "same": the engine takes an alias bound so for the family asked for, as it does the
    // system's metric aliases (Arial to Liberation Sans).
    return "  <alias binding=\"same\"><family>" + family + "</family><prefer><family>" + face +
           "</family></prefer></alias>\n";
}

// A font configuration in `folder` that knows only the face, DejaVu Sans for characters the face
// lacks, and DejaVu Sans Mono, each family the page asks for resolved to one of them; its cache is
// its own. Returns the configuration file.
Path write_font_configuration(const Path& folder, const FontFace& face) {
    Path file = folder / "fonts.conf";
    // An existing file is returned as is, so a folder is set up once and later calls skip the font
    // checks.
    if (std::filesystem::exists(file))
        return file;
    std::filesystem::create_directories(folder / "files");
    // When the face is DejaVu Sans it is linked twice; the is_symlink check keeps create_symlink
    // from failing on the link already made.
    for (const FontFace* used : {&face, &sans_font_faces().front(), &kMonospaceFace}) {
        for (const Path& font : used->files) {
            if (!std::filesystem::is_regular_file(font))
                throw std::runtime_error("the window tests' font " + font.string() + " is missing: " + used->package +
                                         " holds it (scripts/install-deps.sh installs it)");
            Path link = folder / "files" / font.filename();
            if (!std::filesystem::is_symlink(link))
                std::filesystem::create_symlink(font, link);
        }
    }
    // The single <dir> limits the engine to the linked files. Rescan 0 turns off periodic rescans,
    // and every pattern gets antialiasing with slight hinting.
    std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
        "  <dir>" +
        (folder / "files").string() + "</dir>\n  <cachedir>" + (folder / "cache").string() +
        "</cachedir>\n"
        "  <config><rescan><int>0</int></rescan></config>\n"
        "  <match target=\"pattern\"><edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>"
        "<edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit></match>\n";
    // Every sans family the page may name resolves to the chosen face, and every monospace family
    // to DejaVu Sans Mono.
    for (const char* family : kSansFamilies) text += font_alias(family, face.family);
    for (const char* family : kMonospaceFamilies) text += font_alias(family, kMonospaceFace.family);
    text += "</fontconfig>\n";
    orvane::testing::write_text(file, text);
    return file;
}

}  // namespace

// Returns the families in table order, the fallback face first.
std::vector<std::string> sans_faces() {
    std::vector<std::string> names;
    for (const FontFace& face : sans_font_faces()) names.push_back(face.family);
    return names;
}

// Throws for a face outside the table. The folder name replaces spaces with hyphens, so
// "Liberation Sans" is set up under .test-fonts/Liberation-Sans.
Env desktop_env(const Path& home, const std::optional<std::string>& display, const std::string& face) {
    auto known = std::find_if(sans_font_faces().begin(), sans_font_faces().end(),
                              [&](const FontFace& f) { return f.family == face; });
    if (known == sans_font_faces().end())
        throw std::runtime_error("no font face " + face + " among the window tests' own");
    std::string folder_name = face;
    std::replace(folder_name.begin(), folder_name.end(), ' ', '-');
    Path fonts = write_font_configuration(home / ".test-fonts" / folder_name, *known);
    // Scale, theme, input method and the settings store are fixed, and the accessibility bridge is
    // turned off, so rendering does not depend on the host.
    return {{"DISPLAY", display},
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"GDK_BACKEND", "x11"},
            {"GDK_SCALE", "1"},
            {"GDK_DPI_SCALE", "1"},
            {"GTK_THEME", "Adwaita"},
            {"GTK_IM_MODULE", "gtk-im-context-simple"},
            {"GSETTINGS_BACKEND", "memory"},
            {"FONTCONFIG_FILE", fonts.string()},
            {"NO_AT_BRIDGE", "1"}};
}

XServer::XServer() {
    std::vector<std::string> environment = defined_environment({});
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Xvfb writes its display number and a newline to the pipe's write end, whose fd number is
    // passed with -displayfd.
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(fds[0]);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        // There is one 1920x1080 screen at depth 24, no TCP listener, and -noreset keeps the
        // server up when its last client disconnects.
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                              "1920x1080x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        ::execve(ORVANE_XVFB_PATH, const_cast<char* const*>(argv), envp.data());
        _exit(127);
    }
    ::close(fds[1]);
    // Xvfb names its display once it listens; one that neither does so nor ends is given up on.
    std::string number;
    // One deadline covers the whole read, whatever number of bytes arrives.
    auto until = std::chrono::steady_clock::now() + kGenerousWait;
    for (char c = 0; c != '\n';) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        struct pollfd ready {
            fds[0], POLLIN, 0
        };
        // Reading stops at the deadline, on a poll error, or at end of file, which comes once Xvfb
        // ends because the parent has closed its own write end.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1 || ::read(fds[0], &c, 1) != 1)
            break;
        if (c != '\n')
            number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // pid_ is reset so the destructor does not signal a process that has already been reaped.
        pid_ = -1;
        throw std::runtime_error("Xvfb named no display within " + std::to_string(kGenerousWait.count()) + " s");
    }
    // A written "1" becomes the display name ":1".
    display_ = ":" + number;
}

// Sends SIGTERM, waits up to ten seconds, then falls back to SIGKILL.
XServer::~XServer() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    if (!eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds{10})) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

namespace {

// Windows of other programs come and go while a test walks the tree; Xlib's default handler ends the
// whole test process on the BadWindow that follows. With this one the call just fails.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Display* open_display(const std::string& display) {
    // The handler is process-wide, so it also covers every other connection the tests open.
    XSetErrorHandler(ignore_x_error);
    return XOpenDisplay(display.c_str());
}

// A window matches only when its WM_NAME equals the title exactly and it is viewable; its size,
// icon sizes and GTK theme variant are then read.
std::optional<WindowInfo> describe(Display* dpy, Window w, const std::string& title) {
    char* name = nullptr;
    bool match = XFetchName(dpy, w, &name) && name && title == name;
    if (name)
        XFree(name);
    if (!match)
        return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, w, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    WindowInfo info;
    info.id = w;
    info.width = attributes.width;
    info.height = attributes.height;
    Atom icon = XInternAtom(dpy, "_NET_WM_ICON", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        auto* values = reinterpret_cast<unsigned long*>(data);  // 32-bit items arrive as longs
        // The icon property is a run of entries, each a width and a height followed by
        // width×height pixels. Entries of 16×16 and then 32×32 are read at i=0 and i=258. The i+2
        // guard requires both header values to be present.
        for (unsigned long i = 0; i + 2 <= count;) {
            unsigned long width = values[i], height = values[i + 1];
            info.icon_sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
            i += 2 + width * height;
        }
        XFree(data);
    }
    Atom variant = XInternAtom(dpy, "_GTK_THEME_VARIANT", False);
    data = nullptr;
    if (XGetWindowProperty(dpy, w, variant, 0, 64, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // The variant is kept only as 8-bit text, count bytes long.
        if (format == 8)
            info.theme_variant.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return info;
}

// Searches depth first, checking each window before its children, and stops at the first match.
std::optional<WindowInfo> search(Display* dpy, Window w, const std::string& title) {
    if (auto found = describe(dpy, w, title))
        return found;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<WindowInfo> found;
    for (unsigned int i = 0; i < count && !found; ++i) found = search(dpy, children[i], title);
    if (children)
        XFree(children);
    return found;
}

}  // namespace

std::optional<WindowInfo> find_window(const std::string& display, const std::string& title,
                                      std::chrono::milliseconds limit) {
    Display* dpy = open_display(display);
    if (!dpy)
        return std::nullopt;
    std::optional<WindowInfo> found;
    // One connection is reused for every pass of the search until a window is found or the limit
    // passes.
    eventually([&] { return (found = search(dpy, DefaultRootWindow(dpy), title)).has_value(); }, limit);
    XCloseDisplay(dpy);
    return found;
}

// Samples every sixteenth pixel in each direction, starting at 4. An 800×600 window gives 50
// columns by 38 rows, so 1900 samples. A pixel counts as dark when all three channels are below
// level. An unopened display or a failed image reads as 0.
double dark_share(const std::string& display, unsigned long window, int level) {
    Display* dpy = open_display(display);
    if (!dpy)
        return 0;
    XWindowAttributes attributes;
    double share = 0;
    if (XGetWindowAttributes(dpy, window, &attributes)) {
        XImage* image = XGetImage(dpy, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image) {
            int dark = 0, total = 0;
            for (int y = 4; y < attributes.height; y += 16) {
                for (int x = 4; x < attributes.width; x += 16) {
                    unsigned long pixel = XGetPixel(image, x, y);
                    // Channels are taken from a pixel laid out as 0xRRGGBB, which is the layout a
                    // 24-bit TrueColor screen gives.
                    int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
                    dark += r < level && g < level && b < level;
                    ++total;
                }
            }
            share = total ? double(dark) / total : 0;
            XDestroyImage(image);
        }
    }
    XCloseDisplay(dpy);
    return share;
}

std::optional<Rgb> window_pixel(const std::string& display, unsigned long window, int x, int y) {
    Display* dpy = open_display(display);
    if (!dpy)
        return std::nullopt;
    std::optional<Rgb> colour;
    XWindowAttributes attributes;
    // A point outside the window gives nullopt without reading an image.
    if (XGetWindowAttributes(dpy, window, &attributes) && x >= 0 && y >= 0 && x < attributes.width &&
        y < attributes.height) {
        if (XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
            unsigned long pixel = XGetPixel(image, 0, 0);
            colour = Rgb{static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                         static_cast<int>(pixel & 0xff)};
            XDestroyImage(image);
        }
    }
    XCloseDisplay(dpy);
    return colour;
}

bool save_window_picture(const std::string& display, unsigned long window, const Path& file) {
    Display* dpy = open_display(display);
    if (!dpy)
        return false;
    bool saved = false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy, window, &attributes)) {
        XImage* image = XGetImage(dpy, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary);
            // Writes a binary PPM: a "P6" header with width, height and 255, then three bytes per
            // pixel, row by row.
            out << "P6\n" << attributes.width << " " << attributes.height << "\n255\n";
            for (int y = 0; y < attributes.height; ++y) {
                for (int x = 0; x < attributes.width; ++x) {
                    unsigned long pixel = XGetPixel(image, x, y);
                    const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xff),
                                         static_cast<char>((pixel >> 8) & 0xff), static_cast<char>(pixel & 0xff)};
                    out.write(rgb, 3);
                }
            }
            // The result reflects the stream's state after all the writes.
            saved = static_cast<bool>(out);
            XDestroyImage(image);
        }
    }
    XCloseDisplay(dpy);
    return saved;
}

// Sends WM_DELETE_WINDOW straight to the window, as a window manager would. The result says only
// that XSendEvent accepted the event, not that the window closed.
bool request_close(const std::string& display, unsigned long window) {
    Display* dpy = open_display(display);
    if (!dpy)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(dpy, window, False, NoEventMask, &event) != 0;
    XFlush(dpy);
    XCloseDisplay(dpy);
    return sent;
}

std::optional<std::string> process_stat_fields(pid_t pid) {
    // "pid (name) state ...": the name may hold spaces and parentheses.
    std::string text = read_file_or_empty(Path("/proc") / std::to_string(pid) / "stat");
    auto close = text.rfind(')');
    // Searching from the last ')' skips any parentheses in the name. "42 (a) b) S 1" yields "S 1
    // …". A process that has vanished reads as empty and gives nullopt.
    if (close == std::string::npos || close + 2 >= text.size())
        return std::nullopt;
    return text.substr(close + 2);
}

std::vector<pid_t> process_tree(pid_t root) {
    // Takes one snapshot of every process's parent id from /proc.
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string id = entry.path().filename();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        auto fields = process_stat_fields(std::stoi(id));
        if (!fields)
            continue;
        std::istringstream rest(*fields);
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent)
            parents[std::stoi(id)] = parent;
    }
    std::set<pid_t> tree{root};
    // Repeats passes over the snapshot, adding any process whose parent is already in the tree,
    // until a pass adds nothing. The root is included even when it has ended, and the result is
    // sorted by pid.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto [pid, parent] : parents) {
            if (tree.count(parent) && tree.insert(pid).second)
                grew = true;
        }
    }
    return {tree.begin(), tree.end()};
}

std::vector<pid_t> web_processes_under(pid_t ancestor) {
    std::vector<pid_t> out;
    for (pid_t pid : process_tree(ancestor)) {
        if (pid == ancestor)
            continue;
        // The kernel keeps 15 bytes of the name; an ended process waiting to be reaped is gone.
        std::string name = read_file_or_empty(Path("/proc") / std::to_string(pid) / "comm");
        auto fields = process_stat_fields(pid);
        // Matches "WebKitWebProcess" by its 15-byte prefix and leaves out zombies, whose state is
        // 'Z'.
        if (name.rfind("WebKitWebProces", 0) == 0 && fields && fields->front() != 'Z')
            out.push_back(pid);
    }
    return out;
}

std::vector<pid_t> processes_running(const Path& program) {
    std::vector<pid_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string id = entry.path().filename();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        // A process whose exe link cannot be read is skipped; the target must equal program
        // exactly.
        Path exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
        auto fields = process_stat_fields(std::stoi(id));
        if (!ec && exe == program && fields && fields->front() != 'Z')
            out.push_back(std::stoi(id));
    }
    return out;
}

namespace {
// Appends every chunk and reports all its bytes as taken, so curl goes on with the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}
}  // namespace

Json WebDriver::request(const std::string& method, const std::string& path, const Json* body) {
    // Each request uses a fresh handle, which is freed before the result is checked.
    CURL* curl = curl_easy_init();
    if (!curl)
        throw std::runtime_error("curl_easy_init failed");
    std::string url = base_ + path, reply, payload = body ? body->dump() : "";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // No proxy from the environment is used for any host, so requests to the local driver go
    // direct.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // Only POST sends the body; the other methods ignore it.
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    }
    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        throw std::runtime_error(std::string("webdriver request failed: ") + curl_easy_strerror(code));
    // A transport failure throws. A reply that is not JSON parses to a discarded value instead of
    // throwing.
    return Json::parse(reply, nullptr, false);
}

bool WebDriver::ready() {
    try {
        Json status = request("GET", "/status");
        // Any exception, such as a driver not yet listening, counts as not ready.
        return status.is_object() && status.contains("value") && status["value"].value("ready", false);
    } catch (const std::exception&) {
        return false;
    }
}

Env window_env(const Path& home, const std::optional<std::string>& display, const std::string& face) {
    Env env = desktop_env(home, display, face);
    env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1";
    return env;
}

PageSession::PageSession(const std::string& display, const Path& cwd, const Env& env, const Path& output_dir,
                         const std::string& target_address)
    : port_(free_loopback_port()),
      driver_(
          {ORVANE_WEBDRIVER_PATH, "--port=" + std::to_string(port_), "--host=127.0.0.1"}, cwd,
          [&] {
              // The driver gets the caller's environment with DISPLAY set to this display.
              Env all = env;
              all["DISPLAY"] = display;
              return all;
          }(),
          output_dir),
      client_(port_) {
    // With no target address the driver starts the automation launcher with --automation;
    // otherwise it attaches to the process at that address.
    Json browser = target_address.empty()
                       ? Json{{"binary", ORVANE_AUTOMATION_LAUNCHER_PATH}, {"args", Json::array({"--automation"})}}
                       : Json{{"targetAddress", target_address}};
    capabilities_ = {{"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", browser}}}}}};
    // If the driver never becomes ready the session stays empty, and create is not tried.
    if (!eventually([&] { return client_.ready(); }, kGenerousWait))
        return;
    create();
}

bool PageSession::create() {
    Json created = client_.request("POST", "/session", &capabilities_);
    // The stored "/session/<id>" prefixes every later request; a reply without an id leaves
    // session_ as it was.
    if (created["value"].contains("sessionId"))
        session_ = "/session/" + created["value"]["sessionId"].get<std::string>();
    return started();
}

bool PageSession::restart() {
    // The driver ends the session of a crashed page at that session's next command.
    if (!session_.empty()) {
        // With a live session, only a reply reporting "invalid session id" clears it; any other
        // reply returns false and keeps the old session.
        Json reply = request("GET", "/url");
        if (!reply["value"].is_object() || reply["value"].value("error", "") != "invalid session id")
            return false;
        session_.clear();
    }
    return create();
}

// The session is deleted on a best-effort basis; request errors are swallowed so the destructor
// never throws.
PageSession::~PageSession() {
    if (session_.empty())
        return;
    try {
        client_.request("DELETE", session_);
    } catch (const std::exception&) {}
}

Json PageSession::request(const std::string& method, const std::string& path, const Json* body) {
    return client_.request(method, session_ + path, body);
}

Json PageSession::value(const std::string& method, const std::string& path, const Json* body) {
    return request(method, path, body)["value"];
}

// WebDriver passes the args to the script first, then a completion callback as its last argument.
Json PageSession::run_async(const std::string& script, Json args) {
    Json body = {{"script", script}, {"args", std::move(args)}};
    return value("POST", "/execute/async", &body);
}

// Posts {command, args} to the page's orvane message handler and parses the reply text. A reply
// with ok set resolves as {resolved: value}, and anything else, including a parse error, as
// {rejected: error}.
Json PageSession::invoke(const std::string& command, Json args) {
    return run_async(R"(
        const [command, args, done] = arguments;
        window.webkit.messageHandlers.orvane.postMessage(JSON.stringify({ command, args }))
          .then((text) => { const r = JSON.parse(text); if (r.ok) return r.value; throw r.error; })
          .then((value) => done({ resolved: value }), (error) => done({ rejected: error }));
    )",
                     Json::array({command, std::move(args)}));
}

}  // namespace orvane::e2e
