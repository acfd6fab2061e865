// The baseline of the window figures: a bare GTK + WebKitGTK window of the launcher's size showing
// one line, with an echo handler on the same bridge name. Its page sends one message at once,
// and the handler lists config/games on the first message, as the launcher's first game-list call
// does, so the benchmark sees both first calls the same way. --automation lets WebDriver drive it.
#include <dirent.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

// The script posts one list_games message as soon as the page loads.
constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Bare page</title></head>
<body><p>Bare page</p><script>
window.webkit.messageHandlers.orvane.postMessage(JSON.stringify({ command: "list_games", args: {} }));
</script></body></html>)";

// Shared by the callbacks through their user data; listed makes the folder listing happen only on
// the first message.
struct Bare {
    WebKitWebView* view = nullptr;
    bool listed = false;
};

// On the first message it reads every entry of config/games, relative to the working folder, and
// discards them; a missing folder is skipped. It then replies with the message's string form, so
// every command is echoed back. Returning TRUE tells WebKit the reply is handled.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* bare = static_cast<Bare*>(data);
    if (!bare->listed) {
        bare->listed = true;
        if (DIR* dir = ::opendir("config/games")) {
            while (::readdir(dir)) {}
            ::closedir(dir);
        }
    }
    char* text = jsc_value_to_string(value);
    // A null string from the conversion becomes an empty reply.
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), text ? text : "");
    g_free(text);
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
}

// When a session asks for a view, the one existing view is handed back instead of a new one.
WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer data) { return static_cast<Bare*>(data)->view; }

// Names the application for the session; set_application_info takes its own reference, so the info
// is released right after.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Bare page");
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), data);
}

}  // namespace

int main(int argc, char** argv) {
    bool automation = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0)
            automation = true;
    if (!gtk_init_check(nullptr, nullptr))
        return 1;
    Bare bare;
    // An ephemeral data manager keeps site data from carrying over between runs.
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager, nullptr));
    g_object_unref(data_manager);
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &bare);
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The detail after "::" ties this handler to the name registered on the next line. Registering
    // with a reply lets the page's postMessage resolve with the returned value.
    g_signal_connect(content, "script-message-with-reply-received::orvane", G_CALLBACK(on_message), &bare);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "orvane", nullptr);
    bare.view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                     "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare page");
    gtk_window_set_default_size(GTK_WINDOW(window), 1480, 920);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(bare.view, kPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    // The context is released only after the main loop ends and the view is gone.
    g_object_unref(context);
    return 0;
}
