// vantrel-dialog: the open, save and colour dialogs of the desktop program, on GTK 3.
//
//   vantrel-dialog open|save [--parent=XID] [--title=T] [--filename=PATH]
//                            [--filter=NAME --pattern=P...]...
//   vantrel-dialog color [--parent=XID] [--color=rgb(R,G,B)]
//
// It writes the chosen path as the file system's bytes (never converted to UTF-8, so a
// Shift-JIS name from a Windows archive comes back as it is on disk), or the colour as
// rgb(R,G,B), ended by a NUL byte, and exits 0. Cancelled: exit 1, nothing written.
// Bad arguments: 2. No display: 3. The dialog is transient for and modal to the X11 window
// --parent names, so a window manager keeps it above that window. Names that are not UTF-8 are
// listed as code page 932 reads them, and one typed so opens the file listed.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/file_pattern.h"

namespace {

struct Filter {
  std::string name;
  std::vector<std::string> patterns;
};

struct Request {
  std::string kind;  // "open", "save", "color"
  unsigned long parent = 0;
  std::string title;
  std::string filename;
  std::string color;
  std::vector<Filter> filters;
};

bool valueOf(std::string_view arg, std::string_view option, std::string& value) {
  if (!arg.starts_with(option)) return false;
  value = std::string(arg.substr(option.size()));
  return true;
}

bool parseArguments(int argc, char** argv, Request& request) {
  if (argc < 2) return false;
  request.kind = argv[1];
  if (request.kind != "open" && request.kind != "save" && request.kind != "color") return false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string value;
    if (valueOf(arg, "--parent=", value)) {
      char* end = nullptr;
      request.parent = std::strtoul(value.c_str(), &end, 0);
      if (value.empty() || *end != '\0') return false;
    } else if (valueOf(arg, "--title=", value)) {
      request.title = value;
    } else if (valueOf(arg, "--filename=", value)) {
      request.filename = value;
    } else if (valueOf(arg, "--color=", value)) {
      request.color = value;
    } else if (valueOf(arg, "--filter=", value)) {
      request.filters.push_back({value, {}});
    } else if (valueOf(arg, "--pattern=", value)) {
      if (request.filters.empty()) return false;
      request.filters.back().patterns.push_back(value);
    } else {
      return false;
    }
  }
  return true;
}

// GTK's own patterns match the name shown, which for a name that is not UTF-8 is mangled; this
// one sees the bytes.
gboolean matchesFilter(const GtkFileFilterInfo* info, gpointer data) {
  const auto* filter = static_cast<const Filter*>(data);
  for (const std::string& pattern : filter->patterns) {
    if (pattern == "*") return TRUE;
  }
  if (!info->filename) return FALSE;
  const char* slash = std::strrchr(info->filename, '/');
  const std::string_view name = slash ? slash + 1 : info->filename;
  for (const std::string& pattern : filter->patterns) {
    if (s3d::desktop::MatchesFilePattern(pattern, name)) return TRUE;
  }
  return FALSE;
}

// The dialog has no GTK parent, only an X11 one, so GTK's note about that is noise here.
void quietLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (message && std::strstr(message, "mapped without a transient parent")) return;
  g_log_default_handler(domain, level, message, nullptr);
}

void keepAboveParent(GtkWidget* dialog, unsigned long parent) {
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_realize(dialog);
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (parent == 0 || !GDK_IS_X11_DISPLAY(display)) return;  // Wayland: no foreign parent
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, parent);
  if (!foreign) return;  // the window is gone already
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
  g_object_unref(foreign);
}

// A name typed into the open dialog comes as UTF-8, while the file listed under that name may
// be named in Shift-JIS: then the listed file's bytes are the answer.
std::string listedFile(const std::string& path) {
  if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return path;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const std::string typed = path.substr(slash + 1);
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return path;
  std::string found = path;
  while (const gchar* name = g_dir_read_name(dir)) {
    gchar* shown = g_filename_display_name(name);
    const bool same = typed == shown;
    g_free(shown);
    if (same) {
      found = path.substr(0, slash + 1) + name;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

bool writeAnswer(std::string_view answer) {
  const bool ok = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() && std::fputc('\0', stdout) == 0 &&
                  std::fflush(stdout) == 0;
  if (!ok) std::fprintf(stderr, "vantrel-dialog: cannot write the answer\n");
  return ok;
}

const char* gtkText(const char* text) { return g_dgettext("gtk30", text); }

int runFileDialog(const Request& request) {
  const bool save = request.kind == "save";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      gtkText("_Cancel"), GTK_RESPONSE_CANCEL, gtkText(save ? "_Save" : "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const Filter& filter : request.filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    gtk_file_filter_add_custom(f, GTK_FILE_FILTER_FILENAME, matchesFilter, const_cast<Filter*>(&filter), nullptr);
    gtk_file_chooser_add_filter(chooser, f);
  }
  if (request.filename.empty()) {
    // the working folder, as a Windows dialog opens first, rather than GTK's recent files
    if (char* cwd = g_get_current_dir()) {
      gtk_file_chooser_set_current_folder(chooser, cwd);
      g_free(cwd);
    }
  } else if (g_file_test(request.filename.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, request.filename.c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, request.filename.c_str());
  }
  keepAboveParent(dialog, request.parent);

  int code = 1;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // the name on disk, in the file system's bytes
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      code = writeAnswer(save ? std::string(path) : listedFile(path)) ? 0 : 1;
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  return code;
}

int channel(double c) { return static_cast<int>(std::lround(std::fmin(1.0, std::fmax(0.0, c)) * 255.0)); }

int runColorDialog(const Request& request) {
  GtkWidget* dialog = gtk_color_chooser_dialog_new(request.title.c_str(), nullptr);
  GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
  gtk_color_chooser_set_use_alpha(chooser, FALSE);
  // the editor (colour plane and hex entry) rather than the palette, which would hide a colour
  // of its own
  g_object_set(dialog, "show-editor", TRUE, nullptr);
  GdkRGBA initial{1.0, 1.0, 1.0, 1.0};
  if (!request.color.empty() && gdk_rgba_parse(&initial, request.color.c_str())) {
    gtk_color_chooser_set_rgba(chooser, &initial);
  }
  keepAboveParent(dialog, request.parent);

  int code = 1;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    GdkRGBA chosen;
    gtk_color_chooser_get_rgba(chooser, &chosen);
    char text[64];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", channel(chosen.red), channel(chosen.green), channel(chosen.blue));
    code = writeAnswer(text) ? 0 : 1;
  }
  gtk_widget_destroy(dialog);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (!parseArguments(argc, argv, request)) {
    std::fprintf(stderr,
                 "usage: vantrel-dialog open|save [--parent=XID] [--title=T] [--filename=PATH] "
                 "[--filter=NAME --pattern=P...]...\n"
                 "       vantrel-dialog color [--parent=XID] [--color=rgb(R,G,B)]\n");
    return 2;
  }
  g_set_prgname("vantrel-dialog");
  // Names from a Windows archive are listed in Japanese instead of as "? (invalid
  // encoding)"; names stay UTF-8 and the bytes of every file are kept.
  g_setenv("G_FILENAME_ENCODING", "UTF-8,CP932", FALSE);
  g_log_set_handler("Gtk", G_LOG_LEVEL_MESSAGE, quietLog, nullptr);
  // an X11 parent (the window under XWayland too) can only hold an X11 dialog above it
  if (request.parent != 0) gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr, "vantrel-dialog: cannot open display %s\n", display ? display : "");
    return 3;
  }
  return request.kind == "color" ? runColorDialog(request) : runFileDialog(request);
}
