// The user's journeys through the real window (the automation build under a private X server),
// against the demo web service and the demo game installation that start-demo.sh prepares.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "demo_run.h"
#include "e2e_support.h"
#include "support/test_support.h"
#include "support/web_service.h"
#include "x_input.h"

namespace orvane::e2e {
namespace {

using namespace std::chrono_literals;
constexpr const char* kTwoFactorCode = "246810";
constexpr const char* kClientTitle = "Orvane demo client";
// Longer than any request time-out of the launcher: a view that has not settled by then hangs.
constexpr std::chrono::seconds kSettle{40};

// The ORVANE_* variables of the environment the window runs with: the launcher and the client it
// starts inherit them.
std::map<std::string, std::string> inherited_orvane_env(const Env& window) {
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : window) {
        if (name.rfind("ORVANE_", 0) == 0 && value)
            env[name] = *value;
    }
    return env;
}

struct Account {
    std::string username, password;
};
const Account kDemo{"demo", "orvane-demo"};
const Account kAdmin{"admin", "orvane-admin"};

// What the stand-in client recorded of its start, once it has.
std::optional<Json> client_record(const Path& folder) {
    Json record = Json::parse(read_file_or_empty(folder / "orvane-demo-client.start.json"), nullptr, false);
    if (!record.is_object())
        return std::nullopt;
    return record;
}

class Journey : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xserver_ = new XServer(); }
    static void TearDownTestSuite() {
        delete xserver_;
        xserver_ = nullptr;
    }

    // Starts the demo and the window on it.
    // `before_window` changes the demo's files before the window starts.
    void open(const std::string& two_factor = "", const std::function<void()>& before_window = {}) {
        ASSERT_TRUE(demo_.start_service(two_factor)) << demo_.script_errors();
        if (before_window)
            before_window();
        window_env_ = window_env(demo_.home(), xserver_->display());
        page_ = std::make_unique<PageSession>(xserver_->display(), demo_.root(), window_env_, demo_.dir());
        ASSERT_TRUE(page_->started()) << page_->driver_log();
    }

    void TearDown() override {
        if (page_ && HasFailure())
            keep_evidence();
        close_client_windows();
        page_.reset();
    }

    // A failed journey leaves the window's picture and the logs of the run beside the test log.
    void keep_evidence() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Path folder = Path(ORVANE_E2E_ARTIFACTS_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::create_directories(folder);
        auto window = find_window(xserver_->display(), "Orvane Launcher", 0ms);
        bool saved = window && save_window_picture(xserver_->display(), window->id, folder / "window.ppm");
        orvane::testing::write_text(folder / "launcher.log", demo_.launcher_log());
        orvane::testing::write_text(folder / "demo-service.log", demo_.service_log());
        std::cerr << "journey evidence in " << folder << (saved ? " (screenshot saved)" : " (no screenshot)") << "\n";
    }

    // The stand-in client stays open until closed, as a game would.
    void close_client_windows() {
        for (const Path& folder : {demo_.game() / "Client", demo_.game() / "Client" / "bin32"}) {
            auto record = client_record(folder);
            if (!record)
                continue;
            if (auto window = find_window(xserver_->display(), kClientTitle, 0ms)) {
                request_close(xserver_->display(), window->id);
            }
            pid_t pid = (*record)["pid"].get<pid_t>();
            if (!eventually([&] { return ::kill(pid, 0) != 0; }, 10s))
                ::kill(pid, SIGKILL);
        }
    }

    // The visible text of the page.
    std::string text() {
        Json body = {{"script", "return document.body ? document.body.innerText : '';"}, {"args", Json::array()}};
        Json value = page_->value("POST", "/execute/sync", &body);
        return value.is_string() ? value.get<std::string>() : "";
    }
    bool shows(const std::string& wanted, std::chrono::milliseconds limit = kSettle) {
        return eventually([&] { return text().find(wanted) != std::string::npos; }, limit);
    }

    // The first visible element (or option of a list) matching `css` whose text, trimmed, is `label`
    // (any text when empty); empty when there is none.
    std::string find(const std::string& css, const std::string& label = "") {
        Json body = {{"script", R"(
            const [css, label] = arguments;
            return [...document.querySelectorAll(css)].find((e) =>
              (e.offsetParent !== null || e.tagName === 'OPTION') &&
              (label === '' || e.textContent.trim() === label)) || null;
        )"},
                     {"args", Json::array({css, label})}};
        Json found = page_->value("POST", "/execute/sync", &body);
        return found.is_object() && !found.empty() ? found.begin().value().get<std::string>() : "";
    }
    // The same, waiting for it to appear.
    std::string element(const std::string& css, const std::string& label = "") {
        std::string id;
        eventually([&] { return !(id = find(css, label)).empty(); }, kSettle);
        return id;
    }
    void click(const std::string& label, const std::string& css = "button") {
        std::string id = element(css, label);
        ASSERT_FALSE(id.empty()) << "no " << css << " \"" << label << "\" in:\n" << text();
        Json none = Json::object();
        page_->value("POST", "/element/" + id + "/click", &none);
    }
    void type(const std::string& css, const std::string& value) {
        std::string id = element(css);
        ASSERT_FALSE(id.empty()) << "no " << css << " in:\n" << text();
        Json none = Json::object();
        page_->value("POST", "/element/" + id + "/clear", &none);
        Json keys = {{"text", value}};
        page_->value("POST", "/element/" + id + "/value", &keys);
    }
    void navigate(const std::string& label) { click(label, ".orv-nav__item span"); }

    void sign_in(const Account& account, const std::string& code = "") {
        ASSERT_TRUE(shows("Вход в ORVANE")) << text();
        type("#orv-login-name", account.username);
        type("#orv-login-password", account.password);
        if (!code.empty())
            type("#orv-login-code", code);
        click("Войти");
        ASSERT_TRUE(shows("пользователь: " + account.username)) << text();
    }

    // Only the account's role makes the admin's session a dev one: the mode is switched by hand.
    void switch_to_dev() {
        click("Режим: PLAYER");
        ASSERT_TRUE(shows("Запустить Aion локально")) << text();
    }

    // The window's colour at a point just inside the left padding of the first element matching
    // `css`, scrolled into view: clear of its text and its border.
    std::optional<Rgb> colour_inside(const std::string& css) {
        Json body = {{"script", R"(
            const e = document.querySelector(arguments[0]);
            if (!e) return null;
            e.scrollIntoView({ block: 'center' });
            const r = e.getBoundingClientRect();
            return [Math.round(r.left + 6), Math.round(r.top + r.height / 2)];
        )"},
                     {"args", Json::array({css})}};
        Json at = page_->value("POST", "/execute/sync", &body);
        auto window = find_window(xserver_->display(), "Orvane Launcher", 0ms);
        if (!at.is_array() || !window)
            return std::nullopt;
        return window_pixel(xserver_->display(), window->id, at[0].get<int>(), at[1].get<int>());
    }

    static XServer* xserver_;
    DemoRun demo_;
    Env window_env_;
    std::unique_ptr<PageSession> page_;
};
XServer* Journey::xserver_ = nullptr;

TEST_F(Journey, SignInWithSecondFactorSeesTheAccountAndSignsOut) {
    ASSERT_NO_FATAL_FAILURE(open(kTwoFactorCode));
    ASSERT_TRUE(shows("Вход в ORVANE")) << text();
    type("#orv-login-name", kDemo.username);
    type("#orv-login-password", kDemo.password);
    click("Войти");
    ASSERT_TRUE(shows("Введите код двухфакторной аутентификации")) << text();
    sign_in(kDemo, kTwoFactorCode);

    // The home view shows the service's profile, news and rewards.
    std::string home = text();
    for (const char* line : {"роль: user", "уровень: 12", "Демо-сервис запущен", "Сезон «Неон»",
                             "Техническое обслуживание не запланировано", "награды: 3", "достижения: 3"}) {
        EXPECT_NE(home.find(line), std::string::npos) << line << "\n" << home;
    }
    std::string service = demo_.service_log();
    EXPECT_NE(service.find("POST /api/auth/login 401"), std::string::npos) << service;
    EXPECT_NE(service.find("POST /api/auth/login 200"), std::string::npos) << service;
    EXPECT_NE(service.find("GET /api/launcher/bootstrap 200"), std::string::npos) << service;
    // Only the login name is remembered.
    std::string hint = read_file_or_empty(demo_.root() / "config" / "session.hint.json");
    EXPECT_NE(hint.find("\"demo\""), std::string::npos) << hint;
    EXPECT_EQ(hint.find(kDemo.password), std::string::npos) << hint;

    click("Выйти");
    ASSERT_TRUE(shows("Выполните вход")) << text();
    EXPECT_TRUE(shows("Вход в ORVANE")) << text();
    EXPECT_NE(demo_.service_log().find("POST /api/auth/logout 200"), std::string::npos) << demo_.service_log();
    // The session is gone on both sides: the service refuses the launcher's next call.
    Json me = page_->invoke("orvane_get_me", Json::object());
    EXPECT_EQ(me["resolved"]["error"]["kind"], "Unauthorized") << me.dump();
    EXPECT_NE(demo_.service_log().find("GET /api/me 401"), std::string::npos) << demo_.service_log();
    EXPECT_NE(demo_.launcher_log().find("Выход из Orvane выполнен"), std::string::npos);
}

TEST_F(Journey, PlayFromTheLibraryStartsTheStandInClient) {
    ASSERT_NO_FATAL_FAILURE(open());
    sign_in(kDemo);
    navigate("Библиотека");
    click("Детали");
    ASSERT_TRUE(shows("Клиент игры готов к запуску через ORVANE Launcher.")) << text();

    // Every step title the pipeline shows, as it shows it.
    Json none = Json::array();
    Json watch = {{"script", R"(
        window.__stepsSeen = [];
        new MutationObserver(() => {
          for (const e of document.querySelectorAll('.orv-step--active, .orv-step--done'))
            if (!window.__stepsSeen.includes(e.textContent)) window.__stepsSeen.push(e.textContent);
        }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
        return null;
    )"},
                  {"args", none}};
    page_->value("POST", "/execute/sync", &watch);
    click("Играть");

    Path client = demo_.game() / "Client";
    std::optional<Json> record;
    ASSERT_TRUE(eventually([&] { return (record = client_record(client)).has_value(); }, kSettle)) << text();
    EXPECT_EQ((*record)["args"], Json::array());
    EXPECT_EQ((*record)["cwd"], std::filesystem::canonical(client).string());
    EXPECT_EQ((*record)["env"]["ORVANE_LS_IP"], "127.0.0.1");
    EXPECT_EQ((*record)["env"]["ORVANE_LS_PORT"], std::to_string(demo_.login_port()));
    EXPECT_EQ((*record)["program"], std::filesystem::canonical(client / "OrvaneLocalLauncher.exe").string());
    auto window = find_window(xserver_->display(), kClientTitle, kGenerousWait);
    ASSERT_TRUE(window) << "the client shows its window";
    // The picture of the started client stays with the run's evidence.
    eventually([&] { return dark_share(xserver_->display(), window->id, 60) < 0.5; }, 5s);
    save_window_picture(xserver_->display(), window->id,
                        Path(ORVANE_E2E_ARTIFACTS_DIR) / "stand-in-client-started-by-play.ppm");

    ASSERT_TRUE(eventually(
        [&] { return demo_.launcher_log().find("launched via orvaneLocalLauncher.") != std::string::npos; }, kSettle));
    EXPECT_NE(demo_.launcher_log().find("Launch token created for aion35; launched via orvaneLocalLauncher."),
              std::string::npos);
    EXPECT_NE(demo_.launcher_log().find("Launch token создан для трекинга Orvane."), std::string::npos);
    EXPECT_NE(demo_.service_log().find("POST /api/launcher/create-launch-token 200"), std::string::npos);
    EXPECT_TRUE(eventually([&] { return find(".orv-steps").empty(); }, kSettle)) << "the steps end";
    EXPECT_EQ(text().find("Сообщение лаунчера"), std::string::npos) << text();

    Json script = {{"script", "return window.__stepsSeen;"}, {"args", none}};
    Json seen = page_->value("POST", "/execute/sync", &script);
    for (const char* step :
         {"Проверка авторизации", "Загрузка bootstrap", "Проверка версии лаунчера", "Проверка статуса сервера",
          "Проверка привязки игры", "Создание launch token", "Проверка локального клиента", "Запуск игры"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), Json(step)), seen.end()) << step << " " << seen.dump();
    }
}

TEST_F(Journey, AdminDevToolsWorkOnTheDemoInstallation) {
    ASSERT_NO_FATAL_FAILURE(open());
    sign_in(kAdmin);
    EXPECT_TRUE(shows("роль: admin")) << text();
    switch_to_dev();
    EXPECT_NE(read_file_or_empty(demo_.root() / "config" / "launcher.config.json").find("\"mode\": \"dev\""),
              std::string::npos);

    // The dev launch pipeline starts the primary mode.
    click("Запустить Aion локально");
    ASSERT_TRUE(shows("Aion запущен через orvaneLocalLauncher")) << text();
    EXPECT_TRUE(client_record(demo_.game() / "Client").has_value());
    EXPECT_NE(demo_.launcher_log().find("Dev Aion launch started via orvaneLocalLauncher."), std::string::npos);

    // The server view: the port probes find the demo's listeners; an action runs the stand-in script.
    navigate("Сервер");
    ASSERT_TRUE(shows("Локальные проверки Aion")) << text();
    Json rows_script = {{"script", R"(
        const rows = {};
        for (const r of document.querySelectorAll('.orv-check-row'))
          rows[r.querySelector('.orv-mono').textContent] = r.textContent.endsWith('ok');
        return rows;
    )"},
                        {"args", Json::array()}};
    Json rows = page_->value("POST", "/execute/sync", &rows_script);
    for (const char* key :
         {"clientRoot", "serverRoot", "launchMode", "serverHost", "loginPortReachable", "gamePortReachable"}) {
        EXPECT_EQ(rows[key], true) << key << " " << rows.dump();
    }
    click("Запустить Login Server");
    Path actions = demo_.game() / "local-server-actions.log";
    ASSERT_TRUE(eventually([&] { return !read_file_or_empty(actions).empty(); }, kSettle));
    EXPECT_NE(read_file_or_empty(actions).find("would start the local database"), std::string::npos);
    EXPECT_TRUE(
        eventually([&] { return demo_.launcher_log().find("Started startLogin via") != std::string::npos; }, kSettle));

    // "Исправить config.ini" is refused and touches nothing.
    navigate("Библиотека");
    click("Управление");
    ASSERT_TRUE(shows("Режимы запуска Aion")) << text();
    EXPECT_TRUE(shows("файл: есть · cwd: есть")) << text();
    click("Исправить config.ini");
    Json fix = page_->invoke("fix_game_client_config", {{"gameId", "aion35"}});
    EXPECT_EQ(fix["rejected"],
              "Автоисправление production client config отключено: используйте bootstrap config и release-пакет "
              "клиента.");
    EXPECT_FALSE(std::filesystem::exists(demo_.game() / "Client" / "config.ini"));

    // The direct mode, chosen in the detail view, starts AION.bin with its arguments in bin32.
    click("Direct Aion client", "option");
    click("Запустить Aion локально");
    Path bin32 = demo_.game() / "Client" / "bin32";
    std::optional<Json> direct;
    ASSERT_TRUE(eventually([&] { return (direct = client_record(bin32)).has_value(); }, kSettle)) << text();
    const std::string port = std::to_string(demo_.login_port());
    EXPECT_EQ((*direct)["args"], Json::array({"-ip:127.0.0.1", "-port:" + port, "-cc:1", "-lang:enu", "-ingameshop"}));
    EXPECT_EQ((*direct)["cwd"], std::filesystem::canonical(bin32).string());
    EXPECT_EQ(((*direct)["env"].get<std::map<std::string, std::string>>()), inherited_orvane_env(window_env_))
        << "the direct mode sets no environment";
    EXPECT_TRUE(shows("Aion запущен через directAionBin")) << text();

    // Diagnostics: dev text, API health, smoke test, contract capture, support bundle.
    navigate("Диагностика");
    click("Запустить Dev-диагностику");
    ASSERT_TRUE(shows("Dev-диагностика:")) << text();
    click("Проверить API health");
    EXPECT_TRUE(shows("API status: 200")) << text();
    click("Запустить API smoke test");
    ASSERT_TRUE(shows("API Smoke Test")) << text();
    EXPECT_EQ(text().find(": error"), std::string::npos) << text();
    click("Снять API-контракты");
    ASSERT_TRUE(shows("Снятие контрактов: Снято ")) << text();
    EXPECT_FALSE(std::filesystem::is_empty(demo_.root() / "contract-samples"));
    click("Экспорт support bundle");
    ASSERT_TRUE(shows("Support bundle экспортирован: ")) << text();
    std::string shown = text();
    auto at = shown.find("Support bundle экспортирован: ") + std::string("Support bundle экспортирован: ").size();
    Path bundle = shown.substr(at, shown.find('\n', at) - at);
    EXPECT_TRUE(std::filesystem::exists(bundle / "launcher.config.redacted.json")) << bundle;
    EXPECT_TRUE(std::filesystem::is_directory(bundle / "contract-samples")) << bundle;

    // The log view reads the launcher log into its tabs.
    navigate("Логи");
    click("Обновить");
    EXPECT_TRUE(shows("Dev Aion launch started via orvaneLocalLauncher.")) << text();
}

// Files where a user keeps them: the client's log a pipe that nobody writes, a server log linked to
// a device that never ends, the settings file with a second name. The log view still answers, and
// a saved setting reaches both names of the settings file.
TEST_F(Journey, LogsThatAreNoFilesAndASettingsFileWithASecondNameKeepTheWindowWorking) {
    const Path second_name = demo_.dir() / "settings-second-name.json";
    ASSERT_NO_FATAL_FAILURE(open("", [&] {
        const Path settings = demo_.root() / "config" / "launcher.config.json";
        const Path client_log = demo_.game() / "Client" / "launcher.log";
        const Path console_log = demo_.game() / "Server" / "game" / "log" / "console.log";
        std::filesystem::remove(client_log);
        ASSERT_EQ(::mkfifo(client_log.c_str(), 0644), 0);
        std::filesystem::create_directories(console_log.parent_path());
        std::filesystem::remove(console_log);
        std::filesystem::create_symlink("/dev/zero", console_log);
        std::filesystem::create_hard_link(settings, second_name);
    }));
    sign_in(kAdmin);
    switch_to_dev();
    page_->invoke("write_launcher_log", {{"message", "journey: the logs that are no files"}});
    navigate("Логи");
    click("Обновить");
    EXPECT_TRUE(shows("journey: the logs that are no files")) << text();
    Json logs = page_->invoke("read_game_logs", {{"gameId", "aion35"}, {"lines", 200}});
    ASSERT_TRUE(logs["resolved"].is_array()) << logs.dump();
    ASSERT_EQ(logs["resolved"].size(), 1u) << logs.dump().substr(0, 400);
    EXPECT_EQ(
        logs["resolved"][0].get<std::string>().rfind("==== " + (demo_.root() / "logs" / "launcher.log").string(), 0),
        0u);

    const Path settings = demo_.root() / "config" / "launcher.config.json";
    navigate("Настройки");
    type("#orv-setting-theme", "journey-second-name");
    click("Сохранить настройки");
    ASSERT_TRUE(eventually(
        [&] { return read_file_or_empty(second_name).find("journey-second-name") != std::string::npos; }, kSettle))
        << text();
    EXPECT_EQ(std::filesystem::hard_link_count(settings), 2u);
    EXPECT_EQ(read_file_or_empty(settings), read_file_or_empty(second_name));
}

TEST_F(Journey, SettingsAreSavedToDiskAndReset) {
    ASSERT_NO_FATAL_FAILURE(open());
    sign_in(kAdmin);
    navigate("Настройки");
    Path file = demo_.root() / "config" / "launcher.config.json";
    std::string before = read_file_or_empty(file);

    // An address that is not a URL is refused by the back end and leaves the file as it was.
    type("#orv-setting-apiBaseUrl", "not a url");
    click("Сохранить настройки");
    Json refused = page_->invoke("update_launcher_settings", {{"partialSettings", {{"apiBaseUrl", "not a url"}}}});
    EXPECT_EQ(refused["rejected"], "apiBaseUrl is not a valid URL: relative URL without a base") << refused.dump();
    EXPECT_EQ(read_file_or_empty(file), before);

    std::string api = "http://127.0.0.1:" + std::to_string(demo_.service_port());
    type("#orv-setting-apiBaseUrl", api);
    type("#orv-setting-theme", "journey-theme");
    click("Сохранить настройки");
    ASSERT_TRUE(
        eventually([&] { return read_file_or_empty(file).find("journey-theme") != std::string::npos; }, kSettle));
    Json saved = Json::parse(read_file_or_empty(file));
    EXPECT_EQ(saved["theme"], "journey-theme");
    EXPECT_EQ(saved["apiBaseUrl"], api);

    // Reset writes the defaults and the form shows them. Nothing calls the service afterwards.
    click("Сбросить");
    ASSERT_TRUE(
        eventually([&] { return read_file_or_empty(file).find("journey-theme") == std::string::npos; }, kSettle));
    Json reset = Json::parse(read_file_or_empty(file));
    EXPECT_EQ(reset["theme"], "neon-dark");
    EXPECT_EQ(reset["mode"], "player");
}

TEST_F(Journey, TheServiceGoingAwayIsShownAndSigningInWorksAfterItIsBack) {
    ASSERT_NO_FATAL_FAILURE(open());
    sign_in(kDemo);
    demo_.stop_service();

    click("Играть");
    ASSERT_TRUE(shows("Orvane API unreachable")) << text();
    EXPECT_TRUE(shows("Сообщение лаунчера")) << text();
    EXPECT_TRUE(eventually([&] { return find(".orv-steps").empty(); }, kSettle)) << "the steps end";
    EXPECT_FALSE(client_record(demo_.game() / "Client").has_value());

    click("Выйти");
    ASSERT_TRUE(shows("Вход в ORVANE")) << text();
    type("#orv-login-name", kDemo.username);
    type("#orv-login-password", kDemo.password);
    click("Войти");
    ASSERT_TRUE(shows("Orvane API unreachable")) << text();

    ASSERT_TRUE(demo_.start_service()) << demo_.script_errors();
    sign_in(kDemo);
    EXPECT_TRUE(shows("Демо-сервис запущен")) << text();
}

// What players and operators meet on their daily paths: a game file that cannot be read, a
// double click on a launch button, the service coming back while the login view is offline.
class EverydayJourney : public Journey {
protected:
    // The text of the first element matching `css`; none while there is none.
    std::optional<std::string> text_of(const std::string& css) {
        Json body = {{"script", "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;"},
                     {"args", Json::array({css})}};
        Json value = page_->value("POST", "/execute/sync", &body);
        return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
    }

    // Signs in and waits for the shell only: without a game the Home page has no profile to wait for.
    void sign_in_to_shell(const Account& account) {
        ASSERT_TRUE(shows("Вход в ORVANE")) << text();
        type("#orv-login-name", account.username);
        type("#orv-login-password", account.password);
        click("Войти");
        ASSERT_TRUE(eventually([&] { return !find(".orv-topbar button", "Выйти").empty(); }, kSettle)) << text();
    }

    // Two clicks on the element before the page draws again, as a quick double click brings them
    // (a slower one can meet the steps list that the first click shows, which moves the page down).
    void click_twice(const std::string& css, const std::string& label) {
        ASSERT_FALSE(element(css, label).empty()) << "no " << css << " \"" << label << "\" in:\n" << text();
        Json body = {{"script", R"(
            const [css, label] = arguments;
            const button = [...document.querySelectorAll(css)].find(
              (e) => e.offsetParent !== null && e.textContent.trim() === label);
            button.click();
            button.click();
            return null;
        )"},
                     {"args", Json::array({css, label})}};
        page_->value("POST", "/execute/sync", &body);
    }

    void save_picture(const std::string& name) {
        if (auto window = find_window(xserver_->display(), "Orvane Launcher", 0ms))
            save_window_picture(xserver_->display(), window->id, Path(ORVANE_E2E_ARTIFACTS_DIR) / name);
    }

    // Starts the demo and the window with the settings' service address at `base_url`.
    void open_on_service(const std::string& base_url) {
        ASSERT_NO_FATAL_FAILURE(open("", [&] {
            const Path file = demo_.root() / "config" / "launcher.config.json";
            Json settings = Json::parse(read_file_or_empty(file));
            settings["apiBaseUrl"] = base_url;
            orvane::testing::write_text(file, settings.dump(2));
        }));
    }
};

struct GameFilesCase {
    const char* name;
    std::function<void(const Path& games)> spoil;
};
void PrintTo(const GameFilesCase& c, std::ostream* os) { *os << c.name; }

class GameFilesJourney : public EverydayJourney, public ::testing::WithParamInterface<GameFilesCase> {};

// The reason is the back end's text, shown where the games would be and by the launch button;
// start-up goes on to the session steps, so the login view keeps its line and sign-in works.
TEST_P(GameFilesJourney, AGameListThatCannotBeReadSaysWhyAfterSignIn) {
    ASSERT_NO_FATAL_FAILURE(open("", [&] { GetParam().spoil(demo_.root() / "config" / "games"); }));
    ASSERT_TRUE(shows("Вход в ORVANE")) << text();
    ASSERT_TRUE(eventually([&] { return text_of(".orv-login-view__hint").value_or("") != ""; }, kSettle))
        << "the session line: " << text();
    Json refused = page_->invoke("list_games", Json::object());
    ASSERT_TRUE(refused["rejected"].is_string()) << refused.dump();
    const std::string reason = refused["rejected"].get<std::string>();

    sign_in_to_shell(kDemo);
    EXPECT_TRUE(eventually([&] { return text_of(".orv-page .orv-alert__message") == reason; }, kSettle)) << text();
    EXPECT_EQ(text_of(".orv-page .orv-alert__title"), "Сообщение лаунчера");
    save_picture(std::string("games-unreadable-home-") + GetParam().name + ".ppm");

    click("Играть");
    EXPECT_TRUE(eventually([&] { return text_of(".orv-error-box .orv-alert__message") == reason; }, kSettle)) << text();
    EXPECT_FALSE(client_record(demo_.game() / "Client").has_value());

    navigate("Библиотека");
    EXPECT_TRUE(shows("Скоро больше игр")) << text();
    EXPECT_EQ(text_of(".orv-page .orv-alert__message"), reason) << text();
    EXPECT_TRUE(find(".orv-game-card").empty());
    save_picture(std::string("games-unreadable-library-") + GetParam().name + ".ppm");
}

INSTANTIATE_TEST_SUITE_P(Journey, GameFilesJourney,
                         ::testing::Values(GameFilesCase{"typo",
                                                         [](const Path& games) {
                                                             // One comma less, as a hand edit leaves it.
                                                             std::string text =
                                                                 read_file_or_empty(games / "aion35.json");
                                                             text.erase(text.find(','), 1);
                                                             orvane::testing::write_text(games / "aion35.json", text);
                                                         }},
                                           GameFilesCase{"bad_extra_file",
                                                         [](const Path& games) {
                                                             orvane::testing::write_text(games / "aion36.json",
                                                                                         "{ \"id\": \"aion36\", }");
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LaunchButtonCase {
    const char* name;
    bool dev;
    const char* page;  // the navigation entry to show first
    const char* css;
    const char* label;
    const char* log_line;  // written once by each run that started the client
};
void PrintTo(const LaunchButtonCase& c, std::ostream* os) { *os << c.name; }

class LaunchButtonJourney : public EverydayJourney, public ::testing::WithParamInterface<LaunchButtonCase> {};

// Two quick clicks start one client; once that run has ended, the next click starts another.
TEST_P(LaunchButtonJourney, TwoClicksStartOneClient) {
    const LaunchButtonCase& button = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    sign_in(kAdmin);
    if (button.dev)
        switch_to_dev();
    navigate(button.page);
    const Path program = std::filesystem::canonical(demo_.game() / "Client" / "OrvaneLocalLauncher.exe");
    auto runs = [&] { return occurrences(demo_.launcher_log(), button.log_line); };
    auto ended = [&](std::size_t count) {
        return eventually([&] { return runs() == count && find(".orv-steps").empty(); }, kSettle);
    };

    click_twice(button.css, button.label);
    ASSERT_TRUE(ended(1)) << text() << "\n" << demo_.launcher_log();
    click(button.label, button.css);
    ASSERT_TRUE(ended(2)) << text() << "\n" << demo_.launcher_log();
    EXPECT_TRUE(eventually([&] { return processes_running(program).size() == 2; }, kSettle))
        << processes_running(program).size() << " clients";
    EXPECT_EQ(runs(), 2u) << demo_.launcher_log();
    EXPECT_EQ(text().find("Сообщение лаунчера"), std::string::npos) << text();
    if (!button.dev) {
        EXPECT_EQ(occurrences(demo_.service_log(), "POST /api/launcher/create-launch-token 200"), 2u);
    }
    // Both clients go before the window closes, so that it finds no client window to close.
    for (pid_t pid : processes_running(program)) ::kill(pid, SIGTERM);
    EXPECT_TRUE(eventually(
        [&] { return processes_running(program).empty() && !find_window(xserver_->display(), kClientTitle, 0ms); },
        kSettle));
}

INSTANTIATE_TEST_SUITE_P(Journey, LaunchButtonJourney,
                         ::testing::Values(LaunchButtonCase{"home", false, "Обзор", ".orv-page button", "Играть",
                                                            "; launched via "},
                                           LaunchButtonCase{"game_card", false, "Библиотека", ".orv-game-card button",
                                                            "Играть", "; launched via "},
                                           LaunchButtonCase{"dev_launch", true, "Обзор", ".orv-topbar button",
                                                            "Запустить Aion локально", "Dev Aion launch started via "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The offline box after an accepted sign-in: "Повторить" asks the service again; it stays while
// the service fails, with the failure's text, and lets the player in once the service answers.
TEST_F(EverydayJourney, RetryInTheOfflineBoxLetsThePlayerInOnceTheServiceIsBack) {
    orvane::testing::TestWebService service;
    auto reply = [](int status, const Json& body) {
        orvane::testing::ScriptedReply scripted;
        scripted.status = status;
        scripted.body = body.dump();
        return scripted;
    };
    auto failing = [&](const std::string& message) { return reply(503, {{"ok", false}, {"error", message}}); };
    service.answer("/api/me", failing("Сервис перезапускается"));
    service.answer("/api/launcher/bootstrap", failing("Сервис перезапускается"));
    ASSERT_NO_FATAL_FAILURE(open_on_service(service.base_url()));
    type("#orv-login-name", kDemo.username);
    type("#orv-login-password", kDemo.password);
    click("Войти");
    ASSERT_TRUE(shows("Orvane API недоступен")) << text();
    EXPECT_EQ(text_of(".orv-login__error"), "Сервис перезапускается");

    service.answer("/api/me", failing("Сервис всё ещё перезапускается"));
    click("Повторить");
    ASSERT_TRUE(eventually([&] { return text_of(".orv-login__error") == "Сервис всё ещё перезапускается"; }, kSettle))
        << text();
    EXPECT_TRUE(shows("Orvane API недоступен")) << text();
    save_picture("offline-box-still-failing.ppm");

    service.answer("/api/me",
                   reply(200, {{"ok", true}, {"data", {{"user", {{"username", "demo"}, {"role", "user"}}}}}}));
    service.answer("/api/launcher/bootstrap", reply(200, {{"ok", true}, {"data", {{"user", {{"username", "demo"}}}}}}));
    click("Повторить");
    ASSERT_TRUE(shows("пользователь: demo")) << text();
    EXPECT_TRUE(shows("Подключен")) << text();
    EXPECT_EQ(text().find("Orvane API недоступен"), std::string::npos) << text();
    EXPECT_EQ(text().find("Сообщение лаунчера"), std::string::npos) << text();
}

// The page draws its form controls itself: the launch-mode list and the login view's check box
// sit on the dark field background of the inputs, not on the engine's native grey and white.
TEST_F(Journey, FormControlsAreDrawnLikeTheInputs) {
    auto same = [](const std::optional<Rgb>& a, const std::optional<Rgb>& b) {
        return a && b && std::abs(a->r - b->r) <= 12 && std::abs(a->g - b->g) <= 12 && std::abs(a->b - b->b) <= 12;
    };
    auto text_of = [](const std::optional<Rgb>& c) {
        return c ? "rgb(" + std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b) + ")"
                 : std::string("none");
    };
    // An input of the view, once two readings in a row agree: the field background to match.
    auto field_background = [&](const std::string& css) {
        std::optional<Rgb> now, before;
        bool settled = eventually(
            [&] {
                before = now;
                now = colour_inside(css);
                return same(before, now);
            },
            kSettle);
        EXPECT_TRUE(settled && now->r < 40 && now->g < 40 && now->b < 48) << css << " " << text_of(now);
        return now;
    };
    auto expect_like = [&](const std::string& css, const std::optional<Rgb>& input) {
        std::optional<Rgb> control;
        EXPECT_TRUE(eventually([&] { return same(control = colour_inside(css), input); }, kSettle))
            << css << " " << text_of(control) << ", an input " << text_of(input);
    };

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(shows("Вход в ORVANE")) << text();
    Json is_checked = {{"script", "return document.querySelector('.orv-checkbox').checked;"}, {"args", Json::array()}};
    if (page_->value("POST", "/execute/sync", &is_checked) == true)
        click("", ".orv-checkbox");
    ASSERT_EQ(page_->value("POST", "/execute/sync", &is_checked), false);
    expect_like(".orv-checkbox", field_background("#orv-login-name"));

    sign_in(kAdmin);
    switch_to_dev();
    navigate("Настройки");
    ASSERT_FALSE(element("#orv-setting-apiBaseUrl").empty()) << text();
    std::optional<Rgb> input = field_background("#orv-setting-apiBaseUrl");
    navigate("Библиотека");
    click("Управление");
    ASSERT_TRUE(shows("Режимы запуска Aion")) << text();
    expect_like(".orv-select", input);
    auto window = find_window(xserver_->display(), "Orvane Launcher", 0ms);
    ASSERT_TRUE(window);
    save_window_picture(xserver_->display(), window->id, Path(ORVANE_E2E_ARTIFACTS_DIR) / "game-detail-fields.ppm");
}

// axe-core in the real window finds nothing on any view.
TEST_F(Journey, EveryViewPassesAxe) {
    ASSERT_NO_FATAL_FAILURE(open(kTwoFactorCode));
    std::string axe = read_file_or_empty(ORVANE_AXE_PATH);
    ASSERT_FALSE(axe.empty());
    Json inject = {{"script", axe + "\nreturn typeof axe;"}, {"args", Json::array()}};
    ASSERT_EQ(page_->value("POST", "/execute/sync", &inject), "object");
    auto check = [&](const std::string& view) {
        Json result = page_->run_async(R"(
            const done = arguments[0];
            axe.run(document).then(
              (r) => done(r.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),
              (e) => done(['axe failed: ' + e]));
        )");
        EXPECT_EQ(result, Json::array()) << view;
    };

    ASSERT_TRUE(shows("Вход в ORVANE")) << text();
    Json lang = {{"script", "return document.documentElement.lang;"}, {"args", Json::array()}};
    EXPECT_EQ(page_->value("POST", "/execute/sync", &lang), "ru");
    check("login");
    type("#orv-login-name", kAdmin.username);
    type("#orv-login-password", kAdmin.password);
    click("Войти");
    ASSERT_TRUE(shows("Введите код двухфакторной аутентификации")) << text();
    check("login with the second factor");
    sign_in(kAdmin, kTwoFactorCode);
    check("home");
    switch_to_dev();
    for (const char* view :
         {"Обзор", "Библиотека", "Награды", "Достижения", "Профиль", "Сервер", "Логи", "Диагностика", "Настройки"}) {
        navigate(view);
        ASSERT_TRUE(eventually([&] { return !element(".orv-nav__item--active").empty(); }, kSettle));
        check(view);
    }
    navigate("Библиотека");
    click("Управление");
    ASSERT_TRUE(shows("Режимы запуска Aion")) << text();
    check("game detail");
}

// Real X input in front of a slow service: the window that XTest clicks and types into.
class RealInputJourney : public EverydayJourney {
protected:
    void SetUp() override { ASSERT_TRUE(input_.ready()) << "the X server has no XTest extension"; }

    unsigned long window() {
        auto found = find_window(xserver_->display(), "Orvane Launcher", kSettle);
        return found ? found->id : 0;
    }
    // The numbers in the list that `script` returns, as whole numbers; none when it returns no list.
    std::vector<int> numbers(const std::string& script, Json args = Json::array()) {
        Json body = {{"script", script}, {"args", std::move(args)}};
        Json value = page_->value("POST", "/execute/sync", &body);
        std::vector<int> out;
        if (!value.is_array())
            return out;
        for (const Json& n : value) {
            if (n.is_number())
                out.push_back(static_cast<int>(n.get<double>()));
        }
        return out;
    }
    // The centre of the first visible element matching `css` whose trimmed text is `label`.
    std::vector<int> centre_of(const std::string& css, const std::string& label) {
        return numbers(R"(
            const [css, label] = arguments;
            const e = [...document.querySelectorAll(css)].find(
              (e) => e.offsetParent !== null && e.textContent.trim() === label);
            if (!e) return null;
            e.scrollIntoView({ block: 'center' });
            const r = e.getBoundingClientRect();
            return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
        )",
                       Json::array({css, label}));
    }
    std::optional<std::vector<std::uint32_t>> pixels(const std::vector<int>& area) {
        if (area.size() != 4)
            return std::nullopt;
        return window_area_pixels(xserver_->display(), window(), WindowArea{area[0], area[1], area[2], area[3]});
    }

    XInput input_{xserver_->display()};
};

// The sign-in and the launch token held by the service for a while: the window shows the busy state
// that the page set before it sent the request, and clicks made while the request runs do nothing,
// over several rounds (whether a queued click would land after the run has ended is a matter of
// timing); the next click after the run starts the next one.
struct HeldRequestCase {
    const char* name;
    const char* held_path;  // the request that the service holds
    bool in_shell;          // clicked in the shell of a signed-in player, else on the filled-in login view
    const char* css;
    const char* label;
    // A script giving the area where the busy state is drawn, [x, y, width, height], before the click.
    const char* busy_area;
    std::vector<std::chrono::milliseconds> more_clicks;  // after the first, while the request is held
};
void PrintTo(const HeldRequestCase& c, std::ostream* os) { *os << c.name; }

class HeldRequestJourney : public RealInputJourney, public ::testing::WithParamInterface<HeldRequestCase> {};

constexpr std::chrono::seconds kHold{6};
constexpr auto kPictureAt = 2s;

TEST_P(HeldRequestJourney, ShowsItsBusyStateAndStartsOneRunPerClick) {
    const HeldRequestCase& c = GetParam();
    orvane::testing::TestWebService service;
    orvane::testing::ScriptedReply held;
    if (std::string(c.held_path) == "/api/auth/login") {
        held.body = R"({"ok":true,"data":{"user":{"username":"tester"}}})";
        held.set_cookies = {"orvane_session=test-session; Path=/; HttpOnly"};
    } else {
        held.body = R"({"ok":true,"data":{"token":"held-token"}})";
    }
    held.delay = kHold;
    service.answer(c.held_path, held);
    ASSERT_NO_FATAL_FAILURE(open_on_service(service.base_url()));
    auto held_requests = [&] {
        std::size_t n = 0;
        for (const auto& request : service.requests()) n += request.path == c.held_path;
        return n;
    };
    auto signed_in = [&] { return !find(".orv-topbar button", "Выйти").empty(); };
    const Path program = std::filesystem::canonical(demo_.game() / "Client" / "OrvaneLocalLauncher.exe");
    auto runs = [&] { return occurrences(demo_.launcher_log(), "; launched via "); };
    auto fill_in_login = [&] {
        ASSERT_TRUE(shows("Вход в ORVANE")) << text();
        type("#orv-login-name", "tester");
        type("#orv-login-password", "secret");
    };
    if (c.in_shell) {
        ASSERT_NO_FATAL_FAILURE(fill_in_login());
        click("Войти");
        ASSERT_TRUE(eventually(signed_in, kSettle + kHold)) << text();
    }

    const std::size_t rounds = 3;
    for (std::size_t round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (!c.in_shell) {
            ASSERT_NO_FATAL_FAILURE(fill_in_login());
        }
        std::vector<int> at = centre_of(c.css, c.label);
        ASSERT_EQ(at.size(), 2u) << "no " << c.css << " \"" << c.label << "\" in:\n" << text();
        std::vector<int> area = numbers(c.busy_area);
        // The pointer rests on the button first, so the picture before holds its hover look.
        ASSERT_TRUE(input_.move_to(window(), at[0], at[1]));
        std::this_thread::sleep_for(700ms);
        auto before = pixels(area);
        ASSERT_TRUE(before) << "the busy area " << Json(area).dump();

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(input_.click(window(), at[0], at[1]));
        auto picture_taken = false;
        std::optional<std::vector<std::uint32_t>> during;
        for (auto when : c.more_clicks) {
            if (!picture_taken && when > kPictureAt) {
                std::this_thread::sleep_until(start + kPictureAt);
                during = pixels(area);
                picture_taken = true;
            }
            std::this_thread::sleep_until(start + when);
            ASSERT_TRUE(input_.click(window(), at[0], at[1]));
        }
        ASSERT_TRUE(picture_taken);
        if (round == 1)
            save_picture(std::string("held-") + c.name + ".ppm");
        std::size_t changed = 0;
        for (std::size_t i = 0; during && i < during->size() && i < before->size(); ++i)
            changed += (*during)[i] != (*before)[i];
        EXPECT_TRUE(during && changed > 0) << "2 s into the held request the busy area " << Json(area).dump()
                                           << " shows what it showed before the click";

        if (c.in_shell) {
            ASSERT_TRUE(eventually([&] { return runs() >= round && find(".orv-steps").empty(); }, kSettle + kHold))
                << text() << "\n"
                << demo_.launcher_log();
            EXPECT_TRUE(eventually([&] { return processes_running(program).size() >= round; }, kSettle));
            EXPECT_EQ(processes_running(program).size(), round) << "game clients";
            EXPECT_EQ(runs(), round) << demo_.launcher_log();
        } else {
            ASSERT_TRUE(eventually(signed_in, kSettle + kHold)) << text();
            // A click that acted after the sign-in would have sent its request by now.
            std::this_thread::sleep_for(1s);
        }
        EXPECT_EQ(held_requests(), round) << "requests to " << c.held_path;
        if (!c.in_shell) {
            click("Выйти");
            ASSERT_TRUE(shows("Вход в ORVANE")) << text();
        }
    }
    for (pid_t pid : processes_running(program)) ::kill(pid, SIGTERM);
    EXPECT_TRUE(eventually(
        [&] { return processes_running(program).empty() && !find_window(xserver_->display(), kClientTitle, 0ms); },
        kSettle));
}

INSTANTIATE_TEST_SUITE_P(Journey, HeldRequestJourney,
                         ::testing::Values(HeldRequestCase{"sign_in",
                                                           "/api/auth/login",
                                                           false,
                                                           "button",
                                                           "Войти",
                                                           R"(
            const b = [...document.querySelectorAll('button')].find((e) => e.textContent.trim() === 'Войти');
            const card = b.closest('form').getBoundingClientRect(), r = b.getBoundingClientRect();
            return [card.left, r.bottom + 2, card.width, Math.min(card.bottom, innerHeight) - r.bottom - 2].map(Math.round);
        )",
                                                           {1000ms, 3000ms}},
                                           HeldRequestCase{"launch_token",
                                                           "/api/launcher/create-launch-token",
                                                           true,
                                                           ".orv-topbar button",
                                                           "Играть",
                                                           R"(
            const page = document.querySelector('.orv-page').getBoundingClientRect();
            return [page.left, page.top, page.width, 120].map(Math.round);
        )",
                                                           {1000ms, 3000ms, 4500ms}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A right click on the page, then the menu's last entry taken by keyboard: nothing leads away from
// the page or loads it again (the engine's own menu ends with "Reload"), and the page keeps its state.
TEST_F(RealInputJourney, TheContextMenuKeepsThePage) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(shows("Вход в ORVANE")) << text();
    type("#orv-login-name", "demo");
    Json mark = {{"script", "window.__orvaneMark = 'kept'; return null;"}, {"args", Json::array()}};
    page_->value("POST", "/execute/sync", &mark);
    Json read_mark = {{"script", "return window.__orvaneMark ?? null;"}, {"args", Json::array()}};

    struct Spot {
        const char* name;
        const char* script;  // the point to click, [x, y]
    };
    const Spot spots[] = {
        {"a blank spot of the login view", "return [12, innerHeight - 12];"},
        {"the login name field holding text", R"(
            const r = document.querySelector('#orv-login-name').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2].map(Math.round);
        )"},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        std::vector<int> at = numbers(spot.script);
        ASSERT_EQ(at.size(), 2u);
        ASSERT_TRUE(input_.click(window(), at[0], at[1], 3));
        std::this_thread::sleep_for(700ms);
        ASSERT_TRUE(input_.key(XK_Up));
        ASSERT_TRUE(input_.key(XK_Return));
        std::this_thread::sleep_for(1500ms);
        // Whatever the entry opened (an input-method list, a character chooser) closes again.
        input_.key(XK_Escape);
        input_.key(XK_Escape);
        EXPECT_EQ(page_->value("POST", "/execute/sync", &read_mark), "kept") << text();
        EXPECT_TRUE(shows("Вход в ORVANE", 5s)) << text();
    }
}

}  // namespace
}  // namespace orvane::e2e
