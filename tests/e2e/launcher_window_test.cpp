// The real window program under a private X server: start-up, the page, the bridge, closing, and
// the page's process ending under it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

#include "e2e_support.h"
#include "support/test_support.h"

// Last: its macros (None, Bool, Status) would reach the headers above.
#include <X11/Xlib.h>

namespace orvane::e2e {
namespace {

using namespace std::chrono_literals;
constexpr const char* kTitle = "Orvane Launcher";
constexpr const char* kLoginTitle = "Вход в ORVANE";
constexpr const char* kReloadingLine = "[INFO] [launcher] Page process ended (crashed); loading the page again\n";
constexpr const char* kGivingUpLine =
    "[INFO] [launcher] Page process ended (crashed) 3 times within a minute; the page is not loaded again\n";

// A launcher root (src-desktop/ and config/) with a home of its own beside it.
struct LauncherTree {
    orvane::testing::TempDir dir;
    Path root = dir.path() / "OrvaneLauncher";
    Path home = dir.path() / "home";
    LauncherTree() {
        std::filesystem::create_directories(root / "src-desktop");
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(home);
    }
    Env env(const std::optional<std::string>& display) const { return window_env(home, display); }
    std::string log() const { return read_file_or_empty(root / "logs" / "launcher.log"); }
};

class LauncherWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xserver_ = new XServer(); }
    static void TearDownTestSuite() {
        delete xserver_;
        xserver_ = nullptr;
    }
    static XServer* xserver_;
    LauncherTree tree_;
};
XServer* LauncherWindow::xserver_ = nullptr;

TEST_F(LauncherWindow, ShowsThePageSeedsItsFilesAndExitsZeroWhenClosed) {
    Child launcher({ORVANE_LAUNCHER_PATH}, tree_.root, tree_.env(xserver_->display()), tree_.dir.path());

    auto window = find_window(xserver_->display(), kTitle, kGenerousWait);
    ASSERT_TRUE(window) << launcher.stderr_text();
    EXPECT_EQ(window->width, 1480);
    EXPECT_EQ(window->height, 920);
    EXPECT_NE(std::find(window->icon_sizes.begin(), window->icon_sizes.end(), std::make_pair(32, 32)),
              window->icon_sizes.end());

    // The engine paints white until the page's dark style sheet applies: the embedded page was
    // served, passed the policy and rendered.
    ASSERT_TRUE(eventually([&] { return dark_share(xserver_->display(), window->id, 60) > 0.8; }, kGenerousWait))
        << launcher.stderr_text();

    for (const char* file : {"config/launcher.config.json", "config/games/aion35.json"}) {
        std::string text = read_file_or_empty(tree_.root / file);
        Json parsed = Json::parse(text, nullptr, false);
        EXPECT_TRUE(parsed.is_object()) << file << ": " << text;
    }

    ASSERT_TRUE(request_close(xserver_->display(), window->id));
    EXPECT_EQ(launcher.wait_for_exit(kGenerousWait), std::optional<int>(0)) << launcher.stderr_text();
}

TEST_F(LauncherWindow, UnparsableSettingsEndStartUpBeforeAnyWindow) {
    const std::string broken = "{ \"projectRoot\": ";
    orvane::testing::write_text(tree_.root / "config" / "launcher.config.json", broken);
    // No display at all: reaching the window would fail with the shell's own message instead.
    Child launcher({ORVANE_LAUNCHER_PATH}, tree_.root, tree_.env(std::nullopt), tree_.dir.path());
    EXPECT_EQ(launcher.wait_for_exit(kGenerousWait), std::optional<int>(101));
    std::string err = launcher.stderr_text();
    EXPECT_NE(err.find("failed to load launcher config: "), std::string::npos) << err;
    EXPECT_NE(err.find("config parse error: "), std::string::npos) << err;
    EXPECT_EQ(err.find("failed to run the application"), std::string::npos) << err;
    EXPECT_EQ(launcher.stdout_text(), "");
    EXPECT_EQ(read_file_or_empty(tree_.root / "config" / "launcher.config.json"), broken);
}

TEST_F(LauncherWindow, NoDisplayIsAFatalShellFailure) {
    Child launcher({ORVANE_LAUNCHER_PATH}, tree_.root, tree_.env(std::nullopt), tree_.dir.path());
    EXPECT_EQ(launcher.wait_for_exit(kGenerousWait), std::optional<int>(101));
    EXPECT_NE(launcher.stderr_text().find("failed to run the application: "), std::string::npos)
        << launcher.stderr_text();
}

// The desktop's light or dark setting decides the frame. Here it comes from the toolkit's settings
// file, as on a desktop without a settings daemon; the window names the theme variant to the
// window manager, which draws the frame in it.
TEST_F(LauncherWindow, TheFrameFollowsTheDesktopsLightOrDarkSetting) {
    for (const auto& [prefer_dark, variant] : {std::pair<std::string, std::string>{"false", ""}, {"true", "dark"}}) {
        SCOPED_TRACE("gtk-application-prefer-dark-theme=" + prefer_dark);
        LauncherTree tree;
        orvane::testing::write_text(tree.home / ".config/gtk-3.0/settings.ini",
                                    "[Settings]\ngtk-application-prefer-dark-theme=" + prefer_dark + "\n");
        Env env = tree.env(xserver_->display());
        env["GTK_THEME"] = std::nullopt;
        Child launcher({ORVANE_LAUNCHER_PATH}, tree.root, env, tree.dir.path());

        auto window = find_window(xserver_->display(), kTitle, kGenerousWait);
        ASSERT_TRUE(window) << launcher.stderr_text();
        EXPECT_EQ(window->theme_variant, variant);
        ASSERT_TRUE(request_close(xserver_->display(), window->id));
        EXPECT_EQ(launcher.wait_for_exit(kGenerousWait), std::optional<int>(0)) << launcher.stderr_text();
    }
}

// Started from a desktop session that scales its text, has a theme, language and time zone of its
// own and its buses, the window runs as it does anywhere else: what the session sets stays with the
// test program.
TEST_F(LauncherWindow, TheSessionTheTestsRunInDoesNotReachTheWindow) {
    orvane::testing::ScopedEnv session({{"GDK_DPI_SCALE", "1.5"},
                                        {"GDK_SCALE", "2"},
                                        {"GTK_THEME", "Adwaita:dark"},
                                        {"LANG", "de_DE.UTF-8"},
                                        {"LC_ALL", "de_DE.UTF-8"},
                                        {"TZ", "America/New_York"},
                                        {"XDG_CURRENT_DESKTOP", "GNOME"},
                                        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tree_.dir.path().string() + "/bus"},
                                        {"GTK_MODULES", "gail:atk-bridge"}});
    PageSession page(xserver_->display(), tree_.root, tree_.env(xserver_->display()), tree_.dir.path());
    ASSERT_TRUE(page.started()) << page.driver_log();
    Json seen = page.run_async(R"(
        arguments[0]({ width: innerWidth, pixelRatio: devicePixelRatio, language: navigator.language,
                       timeZone: Intl.DateTimeFormat().resolvedOptions().timeZone });
    )");
    EXPECT_EQ(seen["width"], 1480) << seen.dump();
    EXPECT_EQ(seen["pixelRatio"], 1) << seen.dump();
    EXPECT_EQ(seen["language"], Json("C")) << seen.dump();
    EXPECT_EQ(seen["timeZone"], Json("UTC")) << seen.dump();
}

// Windows of other programs close while the tests look at them: a helper asked about a window
// that is gone answers "none" instead of ending the test program.
TEST_F(LauncherWindow, WindowHelpersTakeAWindowThatIsGoneForNone) {
    Display* dpy = XOpenDisplay(xserver_->display().c_str());
    ASSERT_TRUE(dpy);
    Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(dpy, gone);
    XSync(dpy, False);
    XCloseDisplay(dpy);

    EXPECT_FALSE(window_pixel(xserver_->display(), gone, 0, 0));
    EXPECT_EQ(dark_share(xserver_->display(), gone, 128), 0);
    EXPECT_FALSE(save_window_picture(xserver_->display(), gone, tree_.dir.path() / "gone.ppm"));
    request_close(xserver_->display(), gone);
    EXPECT_FALSE(find_window(xserver_->display(), kTitle, 0ms));
}

// The automation variant, driven by WebKitWebDriver as a browser would be.
class AutomatedWindow : public LauncherWindow {
protected:
    void SetUp() override {
        install_recording_link_handler();
        page_ = std::make_unique<PageSession>(xserver_->display(), tree_.root, tree_.env(xserver_->display()),
                                              tree_.dir.path());
        ASSERT_TRUE(page_->started()) << page_->driver_log();
    }
    void TearDown() override { page_.reset(); }
    Json value(const std::string& method, const std::string& path, const Json* body = nullptr) {
        return page_->value(method, path, body);
    }
    Json run_async(const std::string& script, Json args = Json::array()) {
        return page_->run_async(script, std::move(args));
    }
    Json invoke(const std::string& command, Json args) { return page_->invoke(command, std::move(args)); }

    // The desktop's default handler for web, mail and phone links, as GIO finds it through the
    // home of the run: a script that records each address it is given.
    void install_recording_link_handler() {
        Path script = tree_.dir.path() / "record-link.sh";
        orvane::testing::write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_.string() + "'\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const std::string types =
            "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/ftp;"
            "x-scheme-handler/mailto;x-scheme-handler/tel;";
        orvane::testing::write_text(tree_.home / ".local/share/applications/record-link.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Record link\nExec=" + script.string() +
                                        " %u\nMimeType=" + types + "\nNoDisplay=true\n");
        std::string defaults = "[Default Applications]\n";
        for (const char* scheme : {"http", "https", "ftp", "mailto", "tel"}) {
            defaults += std::string("x-scheme-handler/") + scheme + "=record-link.desktop\n";
        }
        orvane::testing::write_text(tree_.home / ".config/mimeapps.list", defaults);
    }
    // Clicks a link that opens in a new window, as the user would.
    void click_new_window_link(const std::string& href) {
        run_async(R"(
            const [href, done] = arguments;
            document.getElementById('probe-link')?.remove();
            const a = document.createElement('a');
            a.id = 'probe-link'; a.href = href; a.target = '_blank'; a.rel = 'noreferrer'; a.textContent = 'link';
            a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:2147483647;padding:20px;background:#fff';
            document.body.appendChild(a);
            done(null);
        )",
                  Json::array({href}));
        Json query = {{"using", "css selector"}, {"value", "#probe-link"}};
        Json element = value("POST", "/element", &query);
        ASSERT_TRUE(element.is_object() && !element.empty()) << element.dump();
        std::string id = element.begin().value().get<std::string>();
        Json none = Json::object();
        value("POST", "/element/" + id + "/click", &none);
    }

    // A loopback address where nothing listens (and not on a port the engine blocks).
    std::string unused_address() {
        if (!unused_port_)
            unused_port_ = free_loopback_port();
        return "http://127.0.0.1:" + std::to_string(unused_port_);
    }

    int unused_port_ = 0;
    Path opened_ = tree_.dir.path() / "opened.txt";
    std::unique_ptr<PageSession> page_;
};

TEST_F(AutomatedWindow, ThePageAnswersThroughTheBridge) {
    EXPECT_EQ(value("GET", "/title"), kTitle);
    std::string url = value("GET", "/url").get<std::string>();
    EXPECT_EQ(url.rfind("orvane://launcher/", 0), 0u) << url;

    // The module script and the style sheet arrived under the policy and ran.
    Json rendered = run_async(R"(
        const done = arguments[0];
        const ready = () => document.getElementById('root') && document.getElementById('root').childElementCount > 0;
        const wait = () => ready() ? done({ rendered: true, sheets: document.styleSheets.length }) : setTimeout(wait, 50);
        wait();
    )");
    EXPECT_EQ(rendered["rendered"], true);
    EXPECT_GE(rendered["sheets"].get<int>(), 1);

    struct Case {
        const char* command;
        Json args;
        Json answer;
    };
    const Case cases[] = {
        {"write_launcher_log", {{"message", "from webdriver"}}, {{"resolved", nullptr}}},
        {"nope", Json::object(), {{"rejected", "command nope not found"}}},
        {"write_launcher_log",
         Json::object(),
         {{"rejected",
           "invalid args `message` for command `write_launcher_log`: "
           "command write_launcher_log missing required key message"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(invoke(c.command, c.args), c.answer) << c.command;
    EXPECT_NE(tree_.log().find("from webdriver"), std::string::npos);
}

// A call whose body waits on the outside world waits for the window's frame first; the quick ones
// sent behind it wait behind it, so the page's calls are answered in the order it sent them.
TEST_F(AutomatedWindow, CallsSentAtOnceAreAnsweredInTheOrderSent) {
    Json order = run_async(R"(
        const done = arguments[0];
        const calls = [
          ['get_launcher_mode', {}],
          ['check_game_status', { gameId: 'no-such-game' }],
          ['get_launcher_mode', {}],
          ['write_launcher_log', { message: 'behind the status check' }],
          ['check_game_status', { gameId: 'no-such-game' }],
          ['get_launcher_mode', {}],
        ];
        const answered = [];
        Promise.all(calls.map(([command, args], i) =>
          window.webkit.messageHandlers.orvane.postMessage(JSON.stringify({ command, args }))
            .then(() => answered.push(i)))).then(() => done(answered));
    )");
    EXPECT_EQ(order, Json::array({0, 1, 2, 3, 4, 5}));
}

TEST_F(AutomatedWindow, ThePolicyHoldsInThePage) {
    // eval is not among the allowed script sources; an image from another origin is refused
    // by the image directive, before any connection.
    Json probes = run_async(R"(
        const [address, done] = arguments;
        let evalResult;
        try { eval('1'); evalResult = 'ran'; } catch (e) { evalResult = e.name; }
        document.addEventListener('securitypolicyviolation', (e) => {
          if (e.effectiveDirective === 'img-src') done({ evalResult, directive: e.effectiveDirective, blocked: e.blockedURI });
        });
        const img = new Image();
        img.onload = () => done({ evalResult, image: 'loaded' });
        img.src = address + '/x.png';
    )",
                            Json::array({unused_address()}));
    EXPECT_EQ(probes["evalResult"], "EvalError") << probes.dump();
    EXPECT_EQ(probes["directive"], "img-src") << probes.dump();
    EXPECT_EQ(probes["blocked"], unused_address() + "/x.png") << probes.dump();

    // Navigating away leaves the page where it is. The shell decides the page's navigations in
    // the order the page asks for them: once a new-window link clicked afterwards has reached the
    // desktop, the navigation has been decided, and the page was neither asked to unload nor left.
    run_async(R"(
        const [address, done] = arguments;
        window.askedToUnload = false;
        addEventListener('beforeunload', () => { window.askedToUnload = true; });
        window.location.href = address + '/elsewhere';
        done(null);
    )",
              Json::array({unused_address()}));
    click_new_window_link("mailto:after-navigation@orvane.example");
    ASSERT_TRUE(eventually([&] { return !read_file_or_empty(opened_).empty(); }, kGenerousWait)) << page_->driver_log();
    EXPECT_EQ(run_async("arguments[0](window.askedToUnload);"), false);
    std::string url = value("GET", "/url").get<std::string>();
    EXPECT_EQ(url.rfind("orvane://launcher/", 0), 0u) << url;
    EXPECT_EQ(value("GET", "/window/handles").size(), 1u);
    EXPECT_EQ(invoke("nope", Json::object()), Json({{"rejected", "command nope not found"}}));
}

TEST_F(AutomatedWindow, NewWindowLinksGoToTheDesktopOnlyWhenTheyMatch) {
    // Refused links come first: had one reached the handler, it would stand before the last one.
    for (const char* refused : {"ftp://127.0.0.1/file", "orvane://launcher/index.html", "javascript:void(0)"}) {
        click_new_window_link(refused);
    }
    click_new_window_link("mailto:support@orvane.example");
    click_new_window_link(unused_address() + "/register");
    ASSERT_TRUE(
        eventually([&] { return read_file_or_empty(opened_).find("register") != std::string::npos; }, kGenerousWait))
        << page_->driver_log();
    EXPECT_EQ(read_file_or_empty(opened_), "mailto:support@orvane.example\n" + unused_address() + "/register\n");
    EXPECT_EQ(value("GET", "/window/handles").size(), 1u);
    std::string url = value("GET", "/url").get<std::string>();
    EXPECT_EQ(url.rfind("orvane://launcher/", 0), 0u) << url;
}

// The automation build started by the test, its page driven through sessions that attach to it:
// the driver ends a session when the page's process ends, the launcher goes on.
class AttachedWindow : public LauncherWindow {
protected:
    void SetUp() override {
        Env env = tree_.env(xserver_->display());
        env["WEBKIT_INSPECTOR_SERVER"] = inspector_;
        launcher_ = std::make_unique<Child>(std::vector<std::string>{ORVANE_AUTOMATION_LAUNCHER_PATH, "--automation"},
                                            tree_.root, env, tree_.dir.path());
        page_ = std::make_unique<PageSession>(xserver_->display(), tree_.root, env, tree_.dir.path(), inspector_);
        ASSERT_TRUE(page_->started()) << page_->driver_log() << launcher_->stderr_text();
    }
    void TearDown() override {
        page_.reset();
        launcher_.reset();
    }

    // Waits until the page's visible text holds `wanted`.
    bool shows(const std::string& wanted) {
        Json body = {{"script", "return document.body ? document.body.innerText : '';"}, {"args", Json::array()}};
        return eventually(
            [&] {
                Json text = page_->value("POST", "/execute/sync", &body);
                return text.is_string() && text.get<std::string>().find(wanted) != std::string::npos;
            },
            kGenerousWait);
    }

    // Ends the page's web process once the page is up, as a crash would. Waiting for the page keeps
    // the kill clear of the engine's start of the process, which it does not survive.
    void end_the_page_process(std::vector<pid_t>& ended) {
        ASSERT_TRUE(shows(kLoginTitle));
        pid_t web = 0;
        ASSERT_TRUE(eventually(
            [&] {
                auto running = web_processes_under(launcher_->pid());
                std::erase_if(running, [&](pid_t p) { return std::count(ended.begin(), ended.end(), p) > 0; });
                web = running.size() == 1 ? running[0] : 0;
                return web != 0;
            },
            kGenerousWait));
        ASSERT_EQ(::kill(web, SIGKILL), 0);
        ended.push_back(web);
    }
    // A session of its own for the page the launcher loaded again.
    bool attach_again() {
        return eventually([&] { return page_->restart(); }, kGenerousWait);
    }

    std::string inspector_ = "127.0.0.1:" + std::to_string(free_loopback_port());
    std::unique_ptr<Child> launcher_;
    std::unique_ptr<PageSession> page_;
};

TEST_F(AttachedWindow, ThePageComesBackWhenItsProcessEnds) {
    std::vector<pid_t> ended;
    ASSERT_NO_FATAL_FAILURE(end_the_page_process(ended));
    ASSERT_TRUE(eventually([&] { return occurrences(tree_.log(), kReloadingLine) == 1; }, kGenerousWait))
        << tree_.log();

    ASSERT_TRUE(attach_again()) << page_->driver_log();
    EXPECT_TRUE(shows(kLoginTitle));
    // The same launcher answers the page that started again.
    EXPECT_TRUE(launcher_->running());
    EXPECT_EQ(page_->invoke("write_launcher_log", {{"message", "after the page came back"}}),
              Json({{"resolved", nullptr}}));
    EXPECT_NE(tree_.log().find("after the page came back"), std::string::npos) << tree_.log();
}

TEST_F(AttachedWindow, APageThatKeepsEndingIsNotLoadedAgainAndTheWindowStillCloses) {
    std::vector<pid_t> ended;
    for (std::size_t ending = 1; ending <= 3; ++ending) {
        if (ending > 1) {
            ASSERT_TRUE(attach_again()) << "ending " << ending << "\n" << page_->driver_log();
        }
        ASSERT_NO_FATAL_FAILURE(end_the_page_process(ended)) << "ending " << ending;
        const std::string wanted = ending < 3 ? kReloadingLine : kGivingUpLine;
        const std::size_t times = ending < 3 ? ending : 1;
        ASSERT_TRUE(eventually([&] { return occurrences(tree_.log(), wanted) == times; }, kGenerousWait))
            << "ending " << ending << "\n"
            << tree_.log();
    }
    EXPECT_EQ(occurrences(tree_.log(), kReloadingLine), 2u) << tree_.log();

    auto window = find_window(xserver_->display(), kTitle, kGenerousWait);
    ASSERT_TRUE(window);
    ASSERT_TRUE(request_close(xserver_->display(), window->id));
    EXPECT_EQ(launcher_->wait_for_exit(kGenerousWait), std::optional<int>(0)) << launcher_->stderr_text();
}

TEST_F(AutomatedWindow, ClosingTheWindowEndsTheProgram) {
    auto window = find_window(xserver_->display(), kTitle, kGenerousWait);
    ASSERT_TRUE(window);
    Json closed = page_->request("DELETE", "/window");
    EXPECT_FALSE(closed["value"].is_object() && closed["value"].contains("error")) << closed.dump();
    EXPECT_TRUE(eventually([&] { return !find_window(xserver_->display(), kTitle, 0ms); }, kGenerousWait));
}

}  // namespace
}  // namespace orvane::e2e
