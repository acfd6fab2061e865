// Home at the window sizes a laptop screen leaves (the window is resizable): every word stays whole
// on one line, and no card's caption, value or pill runs into another. Measured in the real window
// (the automation build under a private X server) on the demo service, signed in.
#include <gtest/gtest.h>

#include <memory>

#include "demo_run.h"
#include "e2e_support.h"
#include "support/test_support.h"

namespace orvane::e2e {
namespace {

using namespace std::chrono_literals;
constexpr std::chrono::seconds kSettle{40};

// The layout faults of the window, one text each, as the engine laid it out:
// - a word of a text node whose line boxes (a Range's client rects) lie on more than one line;
// - two sibling elements whose boxes, each with all it holds (child boxes and words, cut where an
//   element clips its overflow, as an ellipsis line does), intersect.
constexpr const char* kLayoutFaults = R"(
    const scope = document.querySelector('.orv-launcher-shell');
    const faults = [];
    const name = (e) =>
      ([...e.classList].find((c) => c.startsWith('orv-')) || e.tagName.toLowerCase()) +
      ' "' + e.textContent.trim().slice(0, 40) + '"';
    const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
    const empty = (r) => r.right - r.left < 0.5 || r.bottom - r.top < 0.5;
    const meet = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 &&
                           Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
    const inside = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 &&
                             a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
    const cut = (r, c) => ({ left: Math.max(r.left, c.left), top: Math.max(r.top, c.top),
                             right: Math.min(r.right, c.right), bottom: Math.min(r.bottom, c.bottom) });

    function words(node) {
      const out = [];
      for (const m of node.data.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        const rects = [...range.getClientRects()].map(box).filter((r) => !empty(r));
        const lines = rects.filter((r) => !rects.some((s) => s.top < r.top && s.bottom <= r.top + 2));
        if (rects.length > 0 && lines.length < rects.length)
          faults.push('"' + m[0] + '" is split over lines in ' + name(node.parentElement));
        out.push(...rects);
      }
      return out;
    }

    // The boxes that `e` and what it holds cover; those inside its own box add nothing.
    function ink(e) {
      const own = box(e.getBoundingClientRect());
      const parts = [];
      const children = [];
      for (const child of e.childNodes) {
        if (child.nodeType === Node.TEXT_NODE) parts.push(...words(child));
        else if (child.nodeType === Node.ELEMENT_NODE) {
          const held = ink(child);
          if (held.length > 0) children.push({ element: child, held });
          parts.push(...held);
        }
      }
      for (let i = 0; i < children.length; i++)
        for (let j = i + 1; j < children.length; j++)
          if (children[i].held.some((a) => children[j].held.some((b) => meet(a, b))))
            faults.push(name(children[i].element) + ' overlaps ' + name(children[j].element));
      const style = getComputedStyle(e);
      const clips = style.overflowX !== 'visible' || style.overflowY !== 'visible';
      const out = empty(own) ? [] : [own];
      for (const r of parts) {
        const shown = clips ? cut(r, own) : r;
        if (!empty(shown) && !(out.length > 0 && inside(shown, own))) out.push(shown);
      }
      return out;
    }

    ink(scope);
    return faults;
)";

// How the stat cards stand: how many rows they take, the titles of those whose pill stands beside
// the title rather than under the text, and the most lines a card's value takes.
constexpr const char* kStatCards = R"(
    const cards = [...document.querySelectorAll('.orv-stat-card')];
    const beside = cards.filter((card) => {
      const title = card.querySelector('.orv-stat-card__title').getBoundingClientRect();
      const pill = card.querySelector('.orv-pill').getBoundingClientRect();
      return pill.top < title.bottom && pill.left >= title.right;
    });
    const lines = (element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      return new Set([...range.getClientRects()].filter((r) => r.width > 0.5).map((r) => Math.round(r.bottom))).size;
    };
    return {
      rows: new Set(cards.map((card) => Math.round(card.getBoundingClientRect().top))).size,
      beside: beside.map((card) => card.querySelector('.orv-stat-card__title').textContent),
      valueLines: Math.max(...cards.map((card) => lines(card.querySelector('.orv-stat-card__value')))),
    };
)";

// The widths of one text in the page's body font, in the face under test named as such, and in
// DejaVu Sans: the body font is the face under test, which is not DejaVu Sans unless named so.
constexpr const char* kFaceWidths = R"(
    const context = document.createElement('canvas').getContext('2d');
    const width = (family) => {
      context.font = '700 20px ' + family;
      return context.measureText('Не обязателен (Dev) ORVANE RU / RU-1 Подключен').width;
    };
    return {
      body: width(getComputedStyle(document.body).fontFamily),
      face: width('"' + arguments[0] + '"'),
      dejavu: width('"DejaVu Sans"'),
    };
)";

struct WindowSize {
    int width = 0, height = 0;
};
// The window's own size, about what a 1366 x 768 screen leaves it, and the narrowest width that
// shows the Sidebar.
const WindowSize kSizes[] = {{1480, 920}, {1280, 720}, {1024, 700}};

// "Liberation Sans" as LiberationSans, for the names of tests and pictures.
std::string face_name(std::string face) {
    std::erase(face, ' ');
    return face;
}

// Home in each face the page's fonts commonly come out as.
class HomeLayout : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { xserver_ = new XServer(); }
    static void TearDownTestSuite() {
        delete xserver_;
        xserver_ = nullptr;
    }

    void SetUp() override {
        // The demo as the journeys run it: its own root, service and game ports.
        ASSERT_TRUE(demo_.start_service()) << demo_.script_errors();
        page_ = std::make_unique<PageSession>(xserver_->display(), demo_.root(),
                                              window_env(demo_.home(), xserver_->display(), GetParam()), demo_.dir());
        ASSERT_TRUE(page_->started()) << page_->driver_log();
    }
    void TearDown() override {
        page_.reset();
        demo_.stop_service();
    }

    Json script(const std::string& body, Json args = Json::array()) {
        Json call = {{"script", body}, {"args", std::move(args)}};
        return page_->value("POST", "/execute/sync", &call);
    }
    bool shows(const std::string& text) {
        return eventually(
            [&] { return script("return document.body.innerText.includes(arguments[0]);", {text}) == true; }, kSettle);
    }
    // The WebDriver id of the first element the XPath finds, waiting for it.
    std::string element(const std::string& xpath) {
        std::string id;
        Json query = {{"using", "xpath"}, {"value", xpath}};
        eventually(
            [&] {
                Json found = page_->value("POST", "/element", &query);
                id = found.is_object() && found.size() == 1 ? found.begin().value().get<std::string>() : "";
                return !id.empty();
            },
            kSettle);
        return id;
    }
    void press(const std::string& label) {
        std::string id = element("//button[normalize-space()='" + label + "']");
        ASSERT_FALSE(id.empty()) << "no button " << label;
        Json none = Json::object();
        page_->value("POST", "/element/" + id + "/click", &none);
    }
    void fill(const std::string& field_id, const std::string& text) {
        std::string id = element("//*[@id='" + field_id + "']");
        ASSERT_FALSE(id.empty()) << "no field " << field_id;
        Json keys = {{"text", text}};
        page_->value("POST", "/element/" + id + "/value", &keys);
    }

    // Home at each size: no fault, the four stat cards in one row, and the picture kept beside the
    // test's other evidence. At the window's own size the cards named stand with the pill beside
    // the title, as they always did.
    void check_home(const std::string& view, const Json& pill_beside_at_full_size) {
        for (const WindowSize& size : kSizes) {
            Json rect = {{"width", size.width}, {"height", size.height}};
            page_->value("POST", "/window/rect", &rect);
            ASSERT_TRUE(eventually(
                [&] {
                    return script("return [innerWidth, innerHeight];") == Json::array({size.width, size.height});
                },
                kSettle))
                << script("return [innerWidth, innerHeight];").dump();
            std::string at = face_name(GetParam()) + "-" + view + "-" + std::to_string(size.width) + "x" +
                             std::to_string(size.height);
            EXPECT_EQ(script(kLayoutFaults), Json::array()) << at;
            Json cards = script(kStatCards);
            EXPECT_EQ(cards["rows"], 1) << at;
            if (size.width == kSizes[0].width) {
                EXPECT_EQ(cards["beside"], pill_beside_at_full_size) << at;
                EXPECT_LE(cards["valueLines"].get<int>(), 2) << at;
            }
            if (auto window = find_window(xserver_->display(), "Orvane Launcher", 0ms))
                save_window_picture(xserver_->display(), window->id,
                                    Path(ORVANE_E2E_ARTIFACTS_DIR) / "home-layout" / (at + ".ppm"));
        }
    }

    static XServer* xserver_;
    DemoRun demo_;
    std::unique_ptr<PageSession> page_;
};
XServer* HomeLayout::xserver_ = nullptr;

// Home in its three shapes: a player signed in, dev mode signed in, dev mode without the platform.
TEST_P(HomeLayout, KeepsWordsWholeAndCardsApartFrom1024To1480Wide) {
    ASSERT_TRUE(shows("Вход в ORVANE"));
    Json widths = script(kFaceWidths, {GetParam()});
    EXPECT_EQ(widths["body"], widths["face"]) << widths.dump();
    if (GetParam() != "DejaVu Sans") {
        EXPECT_NE(widths["body"], widths["dejavu"]) << widths.dump();
    }
    fill("orv-login-name", "admin");
    fill("orv-login-password", "orvane-admin");
    press("Войти");
    ASSERT_TRUE(shows("пользователь: admin"));
    ASSERT_TRUE(shows("Подключен"));
    const Json all = {"Платформенный API", "ORVANE RU / RU-1", "Версия лаунчера", "Минимальная версия"};
    check_home("player", all);

    press("Режим: PLAYER");
    ASSERT_TRUE(shows("Local Aion Dev Session"));
    check_home("dev", all);

    // "Не обязателен", the longer of the value's two lines, and the pill do not fit side by side even at
    // the full size.
    press("Выйти");
    ASSERT_TRUE(shows("Не обязателен (Dev)"));
    check_home("dev-without-platform", Json(all.begin() + 1, all.end()));
}

INSTANTIATE_TEST_SUITE_P(Faces, HomeLayout, ::testing::ValuesIn(sans_faces()),
                         [](const ::testing::TestParamInfo<std::string>& face) { return face_name(face.param); });

}  // namespace
}  // namespace orvane::e2e
