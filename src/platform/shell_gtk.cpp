// The window shell on GTK 3 + WebKitGTK: one window showing the embedded page, served from
// memory under its own scheme, with the command bridge and the new-window link rule.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include "deployment.h"
#include "platform/held_input.h"
#include "platform/page_policy.h"
#include "platform/page_process.h"
#include "platform/shell.h"
#include "platform/shell_page_files.h"

namespace orvane::platform {
namespace {

constexpr const char* kWindowTitle = "Orvane Launcher";
constexpr int kInnerWidth = 1480;
constexpr int kInnerHeight = 920;
constexpr const char* kBridgeName = "orvane";

// The longest wait for the window's frame before a call that waits on the outside world: a window
// that paints takes one frame; one that never paints (hidden, or its frames held back) must not
// hold the call for ever.
constexpr guint kFrameWaitLimitMs = 1000;
// A body that held the window's thread this long may have had input queued behind it.
constexpr std::chrono::milliseconds kInputHoldingBody{50};

// A call of the page with the reply it owes.
struct PendingCall {
    PageCall call;
    WebKitScriptMessageReply* reply;  // a reference of its own
    JSCContext* context;              // where the reply's value is made; a reference of its own
    bool frame_shown = false;         // a frame painted since it arrived
};

struct Shell {
    const ShellOptions* options = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool automation = false;
    PageProcessEnds page_process_ends;
    // Calls behind one that waits for the window's frame, in the order in which they arrived.
    std::deque<PendingCall> waiting;
    GdkFrameClock* frame_clock = nullptr;  // while a frame is awaited; a reference of its own
    gulong after_paint = 0;
    guint frame_wait_limit = 0;
    guint run_waiting_idle = 0;
    HeldInput held_input;
    guint drained_idle = 0;
};

std::string page_uri_of(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

// Serves the embedded files; anything else on the scheme is "not found".
void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const EmbeddedFile* file = nullptr;
    if (uri && is_page_origin_uri(uri))
        file = find_page_file(embedded_page_files(), path ? path : "");

    static const char kNotFound[] = "not found";
    const void* data = file ? static_cast<const void*>(file->data) : kNotFound;
    gsize size = file ? file->size : sizeof kNotFound - 1;
    std::string type = file ? content_type_for_path(file->path) : "text/plain; charset=utf-8";

    // The bytes live as long as the program; the stream only borrows them.
    GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, file ? 200 : 404, file ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // A header list replaces the separately set content type, so it is repeated here.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// Input queued while a body ran is dropped until the queue has drained: the events that the X
// server made before are in the queue once the display is synchronised, and the idle callback
// below the events' priority runs only after the last of them.
gboolean on_input_drained(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->held_input.draining = false;
    shell->drained_idle = 0;
    return G_SOURCE_REMOVE;
}

void drop_queued_input(Shell& shell) {
    gdk_display_sync(gdk_display_get_default());
    shell.held_input.draining = true;
    if (!shell.drained_idle)
        shell.drained_idle = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_input_drained, &shell, nullptr);
}

InputEvent input_event_of(const GdkEvent* event) {
    auto sequence = [&] { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(event->touch.sequence)); };
    switch (event->type) {
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS: return {InputKind::button_press, event->button.button};
        case GDK_BUTTON_RELEASE: return {InputKind::button_release, event->button.button};
        case GDK_KEY_PRESS: return {InputKind::key_press, event->key.hardware_keycode};
        case GDK_KEY_RELEASE: return {InputKind::key_release, event->key.hardware_keycode};
        case GDK_SCROLL: return {InputKind::scroll, 0};
        case GDK_TOUCH_BEGIN: return {InputKind::touch_begin, sequence()};
        case GDK_TOUCH_UPDATE: return {InputKind::touch_update, sequence()};
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL: return {InputKind::touch_end, sequence()};
        case GDK_TOUCHPAD_SWIPE:
        case GDK_TOUCHPAD_PINCH: return {InputKind::gesture, 0};
        default: return {};
    }
}

void pass_display_event(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

// While the window lives, every event of the display passes here on its way to the toolkit.
void on_display_event(GdkEvent* event, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (!drops(shell->held_input, input_event_of(event)))
        gtk_main_do_event(event);
}

// Runs one call to its end and gives its reply.
void answer_call(Shell& shell, PendingCall& pending) {
    const auto start = std::chrono::steady_clock::now();
    std::string answer = pending.call.answer();
    if (pending.call.waits_on_outside || std::chrono::steady_clock::now() - start >= kInputHoldingBody)
        drop_queued_input(shell);
    JSCValue* result = jsc_value_new_string(pending.context, answer.c_str());
    webkit_script_message_reply_return_value(pending.reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(pending.reply);
    g_object_unref(pending.context);
}

void stop_awaiting_frame(Shell& shell) {
    if (shell.frame_clock) {
        g_signal_handler_disconnect(shell.frame_clock, shell.after_paint);
        g_object_unref(shell.frame_clock);
        shell.frame_clock = nullptr;
        shell.after_paint = 0;
    }
    if (shell.frame_wait_limit) {
        g_source_remove(shell.frame_wait_limit);
        shell.frame_wait_limit = 0;
    }
}

void await_frame(Shell& shell);

gboolean run_waiting_calls(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->run_waiting_idle = 0;
    // What the frame drew reaches the X server before the thread is held.
    gdk_display_flush(gdk_display_get_default());
    while (!shell->waiting.empty()) {
        // One that came after the paint waits for a frame of its own, and the rest behind it.
        if (shell->waiting.front().call.waits_on_outside && !shell->waiting.front().frame_shown) {
            await_frame(*shell);
            break;
        }
        PendingCall pending = std::move(shell->waiting.front());
        shell->waiting.pop_front();
        answer_call(*shell, pending);
    }
    return G_SOURCE_REMOVE;
}

// The waiting calls run once the frame is painted, from an idle callback outside the frame clock.
void run_waiting_soon(Shell& shell) {
    stop_awaiting_frame(shell);
    for (PendingCall& pending : shell.waiting) pending.frame_shown = true;
    if (!shell.run_waiting_idle)
        shell.run_waiting_idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, run_waiting_calls, &shell, nullptr);
}

void on_after_paint(GdkFrameClock*, gpointer data) { run_waiting_soon(*static_cast<Shell*>(data)); }

gboolean on_frame_wait_limit(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->frame_wait_limit = 0;
    run_waiting_soon(*shell);
    return G_SOURCE_REMOVE;
}

// The page sends such a call once its own frame is drawn; the toolkit paints what the web process
// sent of it on its frame clock, which may put a paint off by up to a frame after a recent one. A
// frame asked for here ends with the paint that shows it.
void await_frame(Shell& shell) {
    if (shell.frame_clock || shell.run_waiting_idle)
        return;
    GdkWindow* window = shell.window ? gtk_widget_get_window(shell.window) : nullptr;
    GdkFrameClock* clock = window ? gdk_window_get_frame_clock(window) : nullptr;
    bool shown =
        window && gdk_window_is_viewable(window) && !(gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED);
    if (!clock || !shown)
        return run_waiting_soon(shell);
    shell.frame_clock = GDK_FRAME_CLOCK(g_object_ref(clock));
    shell.after_paint = g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), &shell);
    shell.frame_wait_limit = g_timeout_add(kFrameWaitLimitMs, on_frame_wait_limit, &shell);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

// Every call of the page's invoke arrives here, on the event loop's thread. A call that waits on
// the outside world, and every call behind it, waits for the window's frame; the others run at once.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    PageCall call;
    // Only the launcher's own page, loaded in the main frame, reaches the dispatcher.
    if (!is_page_origin_uri(page_uri_of(shell->view))) {
        call.answer = [text = shell->options->refused_caller_reply] { return text; };
    } else if (!jsc_value_is_string(value)) {
        call.answer = [text = shell->options->non_text_message_reply] { return text; };
    } else {
        char* text = jsc_value_to_string(value);
        call = shell->options->on_message(text ? std::string_view(text) : std::string_view());
        g_free(text);
    }
    PendingCall pending{std::move(call), webkit_script_message_reply_ref(reply),
                        JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), false};
    if (shell->waiting.empty() && !pending.call.waits_on_outside) {
        answer_call(*shell, pending);
        return TRUE;
    }
    bool waits = pending.call.waits_on_outside;
    shell->waiting.push_back(std::move(pending));
    if (waits)
        await_frame(*shell);
    return TRUE;
}

void on_link_opened(GObject*, GAsyncResult* result, gpointer data) {
    char* uri = static_cast<char*>(data);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        std::cerr << "failed to open " << uri << ": " << (error ? error->message : "unknown error") << std::endl;
        g_clear_error(&error);
    }
    g_free(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;  // the engine's default
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri_text = webkit_uri_request_get_uri(request);
    std::string uri = uri_text ? uri_text : "";

    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No second window ever: a matching link goes to the desktop's default handler.
        webkit_policy_decision_ignore(decision);
        if (new_window_link_allowed(uri)) {
            g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_link_opened,
                                                    g_strdup(uri.c_str()));
        }
        return TRUE;
    }
    // The page stays on its own origin, in every frame.
    if (is_page_origin_uri(uri)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

const char* termination_reason_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "terminated on request";
    }
    return "unknown reason";
}

// Without its web process the view keeps its last picture and answers nothing. The back end keeps
// its state; the page starts again from its loading view, as at start-up.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    AfterPageProcessEnd next = note_page_process_end(shell->page_process_ends, ShellClock::now());
    if (shell->options->log_line) {
        shell->options->log_line(page_process_end_log_line(termination_reason_text(reason), next));
    }
    if (next == AfterPageProcessEnd::reload)
        webkit_web_view_load_uri(view, std::string(kPageStartUri).c_str());
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

MenuEntry menu_entry_of(WebKitContextMenuItem* item) {
    if (webkit_context_menu_item_is_separator(item))
        return MenuEntry::separator;
    switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return MenuEntry::editing;
        default: return MenuEntry::other;
    }
}

// The page is the launcher's whole surface: the engine's menu keeps its editing entries only, and
// where there are none no menu shows.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    std::vector<WebKitContextMenuItem*> items;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
        items.push_back(WEBKIT_CONTEXT_MENU_ITEM(item->data));
    std::vector<MenuEntry> entries;
    for (WebKitContextMenuItem* item : items) entries.push_back(menu_entry_of(item));
    std::vector<bool> kept = kept_menu_entries(entries);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!kept[i])
            webkit_context_menu_remove(menu, items[i]);
    }
    return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: no menu
}

#ifdef ORVANE_AUTOMATION
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kWindowTitle);
    webkit_application_info_set_version(info, deployment::kLauncherVersionMajor, deployment::kLauncherVersionMinor,
                                        deployment::kLauncherVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

void on_view_close(WebKitWebView*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->window)
        gtk_widget_destroy(shell->window);
}

bool wants_automation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--automation") == 0)
            return true;
    }
    return false;
}
#endif

// The frame keeps the desktop's light or dark setting. Over the dark page the toolkit draws two
// popups of its own, the drop-down's open list and the context menu; both hang below the view's
// style node, so rules under webkitwebview reach them and nothing of the frame.
constexpr const char* kPagePopupStyle = R"(
webkitwebview menu,
webkitwebview treeview.view,
webkitwebview scrollbar {
  background-color: #0a101e;
  color: #e9eefc;
}
webkitwebview menu,
webkitwebview scrolledwindow {
  border-color: #273048;
}
webkitwebview menu menuitem:hover,
webkitwebview treeview.view:selected {
  background-color: #1b3442;
  color: #ffffff;
}
webkitwebview menu menuitem:disabled,
webkitwebview treeview.view:disabled {
  color: #8893a8;
}
webkitwebview menu separator {
  background-color: #273048;
}
webkitwebview scrollbar slider {
  background-color: #8893a8;
}
)";

void style_page_popups() {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kPagePopupStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

GdkPixbuf* make_window_icon() {
    auto pixels = window_icon_rgba();
    auto* copy = static_cast<guchar*>(g_memdup2(pixels.data(), pixels.size()));
    return gdk_pixbuf_new_from_data(
        copy, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize, kWindowIconSize, kWindowIconSize * 4,
        [](guchar* p, gpointer) { g_free(p); }, nullptr);
}

// The engine's context: no stored browser data, the page's scheme, automation when asked for.
WebKitWebContext* make_web_context(Shell& shell) {
    // The engine keeps nothing on disk: the page needs no stored browser data.
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager, nullptr));
    g_object_unref(data_manager);

    const std::string scheme(kPageScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_file, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

#ifdef ORVANE_AUTOMATION
    if (shell.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
    }
#else
    (void)shell;
#endif
    return context;
}

// The command bridge's message handler; null when it cannot be registered.
WebKitUserContentManager* make_content_manager(Shell& shell) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::orvane", G_CALLBACK(on_bridge_message), &shell);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeName, nullptr)) {
        g_object_unref(content);
        return nullptr;
    }
    return content;
}

// The view with its locked-down settings and navigation rules; takes the content manager.
bool make_view(Shell& shell, WebKitWebContext* context, WebKitUserContentManager* content) {
    // The page is one static view at a time: painting it without the accelerated compositor
    // looks the same and spares the web process the compositor's memory.
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, "is-controlled-by-automation",
                                              shell.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    if (!shell.view)
        return false;
    g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
    g_signal_connect(shell.view, "create", G_CALLBACK(refuse_new_view), &shell);
    g_signal_connect(shell.view, "context-menu", G_CALLBACK(on_context_menu), &shell);
    g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
#ifdef ORVANE_AUTOMATION
    if (shell.automation)
        g_signal_connect(shell.view, "close", G_CALLBACK(on_view_close), &shell);
#endif
    return true;
}

// The top-level window around the view; closing it ends the event loop.
void make_window(Shell& shell) {
    shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(shell.window), kWindowTitle);
    gtk_window_set_default_size(GTK_WINDOW(shell.window), kInnerWidth, kInnerHeight);
    gtk_window_set_resizable(GTK_WINDOW(shell.window), TRUE);
    gtk_window_set_decorated(GTK_WINDOW(shell.window), TRUE);
    if (GdkPixbuf* icon = make_window_icon()) {
        gtk_window_set_icon(GTK_WINDOW(shell.window), icon);
        g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
    g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<Shell*>(data)->window = nullptr;
                         gtk_main_quit();
                     }),
                     &shell);
}

}  // namespace

Status run_shell(const ShellOptions& options, [[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    Shell shell;
    shell.options = &options;
#ifdef ORVANE_AUTOMATION
    shell.automation = wants_automation(argc, argv);
#endif
    // The launcher takes no command-line options, not even the toolkit's own.
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"cannot open the display"};
    gdk_event_handler_set(on_display_event, &shell, nullptr);
    style_page_popups();

    WebKitWebContext* context = make_web_context(shell);
    WebKitUserContentManager* content = make_content_manager(shell);
    if (!content) {
        g_object_unref(context);
        return Error{"cannot register the command bridge"};
    }
    if (!make_view(shell, context, content)) {
        g_object_unref(context);
        return Error{"cannot create the browser view"};
    }
    make_window(shell);

    webkit_web_view_load_uri(shell.view, std::string(kPageStartUri).c_str());
    gtk_widget_show_all(shell.window);
    gtk_main();

    // Calls still waiting are never answered: the page that sent them is gone.
    stop_awaiting_frame(shell);
    for (PendingCall& pending : shell.waiting) {
        webkit_script_message_reply_unref(pending.reply);
        g_object_unref(pending.context);
    }
    for (guint* source : {&shell.run_waiting_idle, &shell.drained_idle}) {
        if (*source)
            g_source_remove(*source);
    }
    gdk_event_handler_set(pass_display_event, nullptr, nullptr);
    g_object_unref(context);
    return ok_status();
}

}  // namespace orvane::platform
