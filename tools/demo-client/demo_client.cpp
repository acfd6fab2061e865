// Stand-in for the game client of the demo installation. It records how it was started (arguments,
// working folder, ORVANE_* environment) to orvane-demo-client.start.json next to itself, then shows
// the same in a window "Orvane demo client" until that is closed. Without a display it only
// records and prints.
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

extern char** environ;

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kTitle = "Orvane demo client";
constexpr const char* kRecordName = "orvane-demo-client.start.json";

Json start_record(int argc, char** argv) {
    Json args = Json::array();
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    Json env = Json::object();
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (entry.rfind("ORVANE_", 0) == 0 && eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return Json{{"program", argc > 0 ? argv[0] : ""},
                {"args", args},
                {"cwd", cwd.string()},
                {"env", env},
                {"pid", static_cast<long>(::getpid())}};
}

// Written whole (temp file, then rename), so a reader never sees half a record.
bool write_record(const Json& record) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return false;
    fs::path target = self.parent_path() / kRecordName;
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << record.dump(2) << "\n";
        if (!out.flush())
            return false;
    }
    fs::rename(temp, target, ec);
    return !ec;
}

std::string describe(const Json& record) {
    std::string text = "Аргументы:";
    if (record["args"].empty())
        text += " (нет)";
    for (const auto& arg : record["args"]) text += "\n  " + arg.get<std::string>();
    text += "\n\nРабочая папка:\n  " + record["cwd"].get<std::string>();
    text += "\n\nОкружение ORVANE_*:";
    if (record["env"].empty())
        text += " (нет)";
    for (const auto& [name, value] : record["env"].items()) text += "\n  " + name + "=" + value.get<std::string>();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Json record = start_record(argc, argv);
    if (!write_record(record))
        std::cerr << "orvane-demo-client: cannot write " << kRecordName << "\n";
    std::string text = describe(record);
    std::cout << kTitle << "\n" << text << std::endl;

    if (!gtk_init_check(&argc, &argv))
        return 0;  // no display: the record is all there is
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kTitle);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 360);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 16);
    GtkWidget* heading = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(heading), "<big><b>Orvane demo client</b></big>");
    gtk_widget_set_halign(heading, GTK_ALIGN_START);
    GtkWidget* body = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(body), TRUE);
    gtk_widget_set_halign(body, GTK_ALIGN_START);
    gtk_widget_set_valign(body, GTK_ALIGN_START);
    GtkWidget* close = gtk_button_new_with_label("Закрыть");
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
    gtk_widget_set_halign(close, GTK_ALIGN_END);
    gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), body, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(box), close, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
