// A window that takes text/uri-list drops and prints each dropped URI on its own line: the far
// end of the drag test. Usage: drop_target <x> <y> <width> <height>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

void onReceived(GtkWidget*, GdkDragContext*, int, int, GtkSelectionData* data, guint, guint,
                gpointer) {
  char** uris = gtk_selection_data_get_uris(data);
  for (char** uri = uris; uri && *uri; ++uri) std::printf("dropped %s\n", *uri);
  std::fflush(stdout);
  g_strfreev(uris);
}

gboolean onMapped(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("mapped\n");
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: drop_target <x> <y> <width> <height>\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drop target");
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  gtk_window_set_default_size(GTK_WINDOW(window), std::atoi(argv[3]), std::atoi(argv[4]));
  GtkTargetEntry uriList = {const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_dest_set(window, GTK_DEST_DEFAULT_ALL, &uriList, 1, GDK_ACTION_COPY);
  g_signal_connect(window, "drag-data-received", G_CALLBACK(onReceived), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
