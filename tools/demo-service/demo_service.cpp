// A small stand-in for the Orvane web service so the launcher can be tried without a real one:
// demo accounts (from a JSON file), sign-in with an optional second factor, profile,
// bootstrap data with rewards, achievements and news, game-link codes and launch tokens.
// It can also hold plain TCP ports open so a game installation's port probes find a server.
// Listens on a loopback address only.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSessionCookie = "orvane_demo_session";

struct Account {
    std::string email;
    std::string username;
    std::string password;
    std::string two_factor_code;  // empty: no second factor
    std::string role;
};

struct DemoState {
    std::mutex mutex;
    std::map<std::string, std::size_t> sessions;  // session -> account index
    bool linked = false;
    std::string link_code;
    std::string link_code_expires;
    int launch_count = 0;
};

std::string random_hex(std::size_t bytes) {
    static std::random_device device;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::string out;
    const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned value = device() & 0xFF;
        out.push_back(digits[value >> 4]);
        out.push_back(digits[value & 0xF]);
    }
    return out;
}

std::string utc_in(int seconds) {
    std::time_t t = std::time(nullptr) + seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trim(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return "";
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

void send_json(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

void fail(httplib::Response& res, int status, const std::string& message) {
    send_json(res, status, Json{{"ok", false}, {"error", message}});
}

std::string session_of(const httplib::Request& req) {
    std::string cookies = req.get_header_value("Cookie");
    std::string prefix = std::string(kSessionCookie) + "=";
    std::size_t at = 0;
    while (at < cookies.size()) {
        std::size_t end = cookies.find(';', at);
        std::string part = trim(cookies.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (part.rfind(prefix, 0) == 0)
            return part.substr(prefix.size());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

class DemoService {
public:
    explicit DemoService(std::vector<Account> accounts) : accounts_(std::move(accounts)) {}

    void install(httplib::Server& server) {
        server.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Orvane demo web service\n", "text/plain; charset=utf-8");
        });
        server.Post("/api/auth/login", [this](const auto& req, auto& res) { login(req, res); });
        server.Post("/api/auth/logout", [this](const auto& req, auto& res) { logout(req, res); });
        signed_in(server, "GET", "/api/me", [this](const auto& req, auto& res) {
            send_json(res, 200, Json{{"ok", true}, {"user", user(account_of(req))}});
        });
        signed_in(server, "GET", "/api/launcher/bootstrap", [this](const auto& req, auto& res) {
            send_json(res, 200, Json{{"ok", true}, {"data", bootstrap(account_of(req))}});
        });
        signed_in(server, "POST", "/api/launcher/create-launch-token",
                  [this](const auto& req, auto& res) { create_launch_token(req, res); });
        signed_in(server, "GET", "/api/game-link/status", [this](const auto&, auto& res) {
            std::lock_guard<std::mutex> lock(state_.mutex);
            send_json(res, 200, Json{{"ok", true}, {"data", link_status()}});
        });
        signed_in(server, "POST", "/api/game-link/create", [this](const auto&, auto& res) {
            std::lock_guard<std::mutex> lock(state_.mutex);
            state_.link_code = "ORV-" + random_hex(3);
            for (char& c : state_.link_code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            state_.link_code_expires = utc_in(15 * 60);
            send_json(
                res, 200,
                Json{{"ok", true}, {"data", {{"code", state_.link_code}, {"expiresAt", state_.link_code_expires}}}});
        });
        signed_in(server, "POST", "/api/game-link/confirm",
                  [this](const auto& req, auto& res) { confirm_link(req, res); });
        signed_in(server, "DELETE", "/api/game-link/unlink", [this](const auto&, auto& res) {
            std::lock_guard<std::mutex> lock(state_.mutex);
            state_.linked = false;
            send_json(res, 200, Json{{"ok", true}, {"data", link_status()}});
        });
        signed_in(server, "GET", "/api/me/achievements", [](const auto&, auto& res) {
            send_json(res, 200, Json{{"ok", true}, {"data", {{"achievements", achievements()}}}});
        });
        signed_in(server, "GET", "/api/me/rewards", [](const auto&, auto& res) {
            send_json(res, 200, Json{{"ok", true}, {"data", {{"rewards", rewards()}}}});
        });
        signed_in(server, "GET", "/api/me/customization", [](const auto&, auto& res) {
            send_json(res, 200, Json{{"ok", true}, {"data", customization()}});
        });
        signed_in(server, "GET", "/api/me/stats", [](const auto&, auto& res) {
            send_json(res, 200,
                      Json{{"ok", true},
                           {"data", {{"playTimeHours", 42}, {"sessions", 17}, {"pvpKills", 3}, {"questsDone", 58}}}});
        });
    }

private:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Registers a handler that answers 401 unless the request carries a live session.
    void signed_in(httplib::Server& server, const std::string& method, const std::string& path, Handler handler) {
        auto guarded = [this, handler](const httplib::Request& req, httplib::Response& res) {
            bool live;
            {
                std::lock_guard<std::mutex> lock(state_.mutex);
                live = state_.sessions.count(session_of(req)) > 0;
            }
            if (!live)
                return fail(res, 401, "Требуется вход в аккаунт ORVANE");
            handler(req, res);
        };
        if (method == "GET")
            server.Get(path, guarded);
        else if (method == "POST")
            server.Post(path, guarded);
        else
            server.Delete(path, guarded);
    }

    // The signed-in account of a request that passed the session guard.
    const Account& account_of(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(state_.mutex);
        auto found = state_.sessions.find(session_of(req));
        return accounts_.at(found == state_.sessions.end() ? 0 : found->second);
    }

    void login(const httplib::Request& req, httplib::Response& res) {
        Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.value("emailOrUsername", Json()).is_string() ||
            !body.value("password", Json()).is_string()) {
            return fail(res, 400, "Некорректный запрос входа");
        }
        std::string who = trim(body["emailOrUsername"].get<std::string>());
        std::size_t index = 0;
        while (index < accounts_.size() && lower(who) != lower(accounts_[index].email) &&
               who != accounts_[index].username)
            ++index;
        if (index == accounts_.size() || body["password"].get<std::string>() != accounts_[index].password) {
            return fail(res, 401, "Неверный логин или пароль");
        }
        const Account& account = accounts_[index];
        if (!account.two_factor_code.empty()) {
            std::string code = body.contains("twoFactorCode") && body["twoFactorCode"].is_string()
                                   ? trim(body["twoFactorCode"].get<std::string>())
                                   : "";
            if (code.empty())
                return send_json(res, 401,
                                 Json{{"ok", false},
                                      {"error", "Введите код двухфакторной аутентификации"},
                                      {"twoFactorRequired", true}});
            if (code != account.two_factor_code)
                return send_json(res, 401,
                                 Json{{"ok", false},
                                      {"error", "Неверный код двухфакторной аутентификации"},
                                      {"twoFactorRequired", true}});
        }
        std::string session = random_hex(24);
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            state_.sessions[session] = index;
        }
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly; SameSite=Lax");
        send_json(res, 200, Json{{"ok", true}, {"user", user(account)}});
    }

    void logout(const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            state_.sessions.erase(session_of(req));
        }
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0");
        send_json(res, 200, Json{{"ok", true}});
    }

    void create_launch_token(const httplib::Request& req, httplib::Response& res) {
        Json body = Json::parse(req.body, nullptr, false);
        std::string game =
            body.is_object() && body.value("gameId", Json()).is_string() ? body["gameId"].get<std::string>() : "";
        if (game != "aion35")
            return fail(res, 400, "Игра не подключена к демо-сервису");
        int number;
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            number = ++state_.launch_count;
        }
        send_json(res, 200,
                  Json{{"ok", true},
                       {"data",
                        {{"launchToken", "demo-" + random_hex(16)},
                         {"expiresAt", utc_in(300)},
                         {"expiresIn", 300},
                         {"launchId", "demo-launch-" + std::to_string(number)},
                         {"status", "issued"}}}});
    }

    void confirm_link(const httplib::Request& req, httplib::Response& res) {
        Json body = Json::parse(req.body, nullptr, false);
        std::string code =
            body.is_object() && body.value("code", Json()).is_string() ? trim(body["code"].get<std::string>()) : "";
        std::lock_guard<std::mutex> lock(state_.mutex);
        if (state_.link_code.empty() || lower(code) != lower(state_.link_code))
            return fail(res, 400, "Код привязки не найден или истёк");
        state_.linked = true;
        state_.link_code.clear();
        state_.link_code_expires.clear();
        send_json(res, 200, Json{{"ok", true}, {"data", link_status()}});
    }

    Json user(const Account& account) {
        bool linked;
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            linked = state_.linked;
        }
        return Json{{"id", "demo-user-" + account.username},
                    {"username", account.username},
                    {"email", account.email},
                    {"role", account.role},
                    {"accountLevel", 12},
                    {"accountXp", 3450},
                    {"achievementPoints", 120},
                    {"linkedGameAccount", linked ? Json("demo_aion") : Json(nullptr)},
                    {"primaryCharacter", linked ? Json("Аэлис") : Json(nullptr)}};
    }

    // Callers hold the state lock.
    Json link_status() {
        Json status = Json::object();
        status["linked"] = state_.linked;
        if (state_.linked) {
            status["gameAccount"] = {{"loginName", "demo_aion"}, {"externalGameAccountId", "AION-000123"}};
            status["primaryCharacter"] = {{"name", "Аэлис"}, {"level", 65}};
        }
        status["activeCode"] = state_.link_code.empty()
                                   ? Json(nullptr)
                                   : Json{{"code", state_.link_code}, {"expiresAt", state_.link_code_expires}};
        status["server"] = {{"name", "ORVANE RU-1"}, {"code", "RU-1"}};
        return status;
    }

    static Json rewards() {
        return Json::array({
            {{"id", "r1"},
             {"title", "Плащ первопроходца"},
             {"description", "За первый вход в лаунчер"},
             {"sourceType", "event"}},
            {{"id", "r2"}, {"reward", {{"title", "Питомец «Искра»"}, {"description", "Сезонная награда"}}}},
            {{"id", "r3"}, {"name", "Рамка профиля «Неон»"}, {"sourceType", "achievement"}},
        });
    }

    static Json achievements() {
        return Json::array({
            {{"id", "a1"},
             {"title", "Добро пожаловать"},
             {"description", "Войти в ORVANE через лаунчер"},
             {"unlocked", true}},
            {{"id", "a2"},
             {"title", "Связующая нить"},
             {"description", "Привязать игровой аккаунт"},
             {"unlocked", false}},
            {{"id", "a3"}, {"achievement", {{"name", "Ветеран RU-1"}, {"category", "Игра"}}}, {"unlocked", false}},
        });
    }

    static Json customization() { return Json{{"theme", "neon-dark"}, {"avatarFrame", "neon"}, {"banner", "default"}}; }

    Json bootstrap(const Account& account) {
        Json data = Json::object();
        data["user"] = user(account);
        data["status"] = {{"serverStatus", "ONLINE"},
                          {"maintenanceMode", false},
                          {"maintenanceMessage", nullptr},
                          {"launcherVersion", "0.1.0"},
                          {"minVersion", "0.1.0"},
                          {"forceUpdate", false},
                          {"featureFlags", {{"gameLink", true}, {"launchTokens", true}}}};
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            data["linkedGameAccount"] = state_.linked
                                            ? Json{{"loginName", "demo_aion"}, {"externalGameAccountId", "AION-000123"}}
                                            : Json(nullptr);
            data["primaryCharacter"] = state_.linked ? Json{{"name", "Аэлис"}} : Json(nullptr);
        }
        data["achievementsSummary"] = {{"accountLevel", 12}, {"xp", 3450}, {"points", 120}};
        data["rewards"] = rewards();
        data["achievements"] = achievements();
        data["news"] = Json::array({
            {{"title", "Демо-сервис запущен"}, {"excerpt", "Это локальный демо-сервис: данные не настоящие."}},
            {{"title", "Сезон «Неон»"}, {"category", "События"}},
            "Техническое обслуживание не запланировано",
        });
        data["gameLibrary"] = Json::array({{{"id", "aion35"}, {"title", "Aion"}, {"serverCode", "RU-1"}}});
        data["customization"] = customization();
        data["launcherConfig"] = {{"environment", "development"}};
        return data;
    }

    std::vector<Account> accounts_;
    DemoState state_;
};

// Accepts connections on a loopback port and closes them at once: enough for a TCP probe.
// Gives an empty text, or the system's reason why the port cannot be held.
std::string hold_port_open(const std::string& host, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return std::strerror(errno);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        ::close(fd);
        return "not an IPv4 address";
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        std::string reason = std::strerror(errno);
        ::close(fd);
        return reason;
    }
    std::thread([fd] {
        while (true) {
            int client = ::accept(fd, nullptr, nullptr);
            if (client >= 0)
                ::close(client);
        }
    }).detach();
    return "";
}

std::vector<Account> read_accounts(const Json& file) {
    std::vector<Account> accounts;
    if (!file.is_object() || !file.value("accounts", Json()).is_array())
        return accounts;
    for (const auto& entry : file["accounts"]) {
        if (!entry.is_object())
            return {};
        Account account{entry.value("email", ""), entry.value("username", ""), entry.value("password", ""),
                        entry.value("twoFactorCode", ""), entry.value("role", "user")};
        if (account.password.empty() || (account.email.empty() && account.username.empty()))
            return {};
        accounts.push_back(std::move(account));
    }
    return accounts;
}

bool is_loopback(const std::string& host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }

int usage() {
    std::cerr << "usage: orvane-demo-service --account FILE [--host 127.0.0.1|::1] [--port N] [--port-file FILE]"
                 " [--hold-port N]...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", account_file, port_file;
    int port = 8787;
    std::vector<int> held_ports;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (arg == "--host")
            host = value;
        else if (arg == "--port")
            port = std::atoi(value.c_str());
        else if (arg == "--account")
            account_file = value;
        else if (arg == "--port-file")
            port_file = value;
        else if (arg == "--hold-port")
            held_ports.push_back(std::atoi(value.c_str()));
        else
            return usage();
    }
    if (account_file.empty())
        return usage();
    if (!is_loopback(host)) {
        std::cerr << "the demo service listens on a loopback address only (127.0.0.1 or ::1)\n";
        return 2;
    }

    std::ifstream in(account_file);
    Json account_json = Json::parse(in, nullptr, false);
    if (account_json.is_discarded() || !account_json.is_object()) {
        std::cerr << "cannot read the demo account from " << account_file << "\n";
        return 2;
    }
    std::vector<Account> accounts = read_accounts(account_json);
    if (accounts.empty()) {
        std::cerr << "the demo accounts file needs \"accounts\", each with a password and an e-mail or user name\n";
        return 2;
    }
    for (int held : held_ports) {
        std::string reason = host.find(':') != std::string::npos ? "IPv4 only"
                             : held <= 0 || held > 65535         ? "not a port"
                                                                 : hold_port_open(host, held);
        if (!reason.empty()) {
            std::cerr << "cannot hold port " << held << " open on " << host << ": " << reason << "\n";
            return 1;
        }
    }

    DemoService demo(std::move(accounts));
    httplib::Server server;
    server.set_tcp_nodelay(true);
    // One line per request, so a demo run (or a test) can see what the launcher asked for.
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::cout << req.method << " " << req.path << " " << res.status << std::endl;
    });
    demo.install(server);

    int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    if (!port_file.empty())
        std::ofstream(port_file) << bound;
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::cout << "Orvane demo web service on http://" << shown << ":" << bound << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
