/*
 * Offers one file as a URI list through a GTK drag and reports how it ended. After start, GTK
 * calls onDataGet when a target wants the data, onFailed if the drag fails, and onEnd last, which
 * reports the result. active_ ties these signals to the current drag and keeps a second one from
 * starting.
 */
#include "file_drag.hpp"

namespace kelo {

FileDrag::FileDrag(GtkWidget* source, std::function<void(bool dropped)> ended)
    : source_(source), ended_(std::move(ended)) {
  g_signal_connect(source_, "drag-data-get", G_CALLBACK(onDataGet), this);
  g_signal_connect(source_, "drag-failed", G_CALLBACK(onFailed), this);
  g_signal_connect(source_, "drag-end", G_CALLBACK(onEnd), this);
}

void FileDrag::start(const std::string& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  // g_filename_to_uri gives null for a path that is not absolute; g_free accepts that null.
  if (active_ || !uri) {
    g_free(uri);
    ended_(false);
    return;
  }
  uri_ = uri;
  g_free(uri);

  GdkWindow* window = gtk_widget_get_window(source_);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(source_));
  int x = -1, y = -1;
  gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), &x, &y, nullptr);

  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  failed_ = false;
  // No triggering event: the page saw the press; GTK takes the pointer from the default seat.
  active_ = gtk_drag_begin_with_coordinates(source_, targets, GDK_ACTION_COPY, 1, nullptr, x, y);
  gtk_target_list_unref(targets);
  if (!active_) ended_(false);
}

void FileDrag::onDataGet(GtkWidget*, GdkDragContext* context, GtkSelectionData* data, guint, guint,
                         gpointer self) {
  auto* drag = static_cast<FileDrag*>(self);
  if (context != drag->active_) return;
  const char* uris[] = {drag->uri_.c_str(), nullptr};
  gtk_selection_data_set_uris(data, const_cast<char**>(uris));
}

gboolean FileDrag::onFailed(GtkWidget*, GdkDragContext* context, GtkDragResult, gpointer self) {
  auto* drag = static_cast<FileDrag*>(self);
  if (context == drag->active_) drag->failed_ = true;
  // FALSE leaves GTK to show its usual sign of a failed drag.
  return FALSE;
}

void FileDrag::onEnd(GtkWidget*, GdkDragContext* context, gpointer self) {
  auto* drag = static_cast<FileDrag*>(self);
  if (context != drag->active_) return;
  // Cleared before the callback, so that the callback may start the next drag.
  drag->active_ = nullptr;
  drag->ended_(!drag->failed_);
}

}  // namespace kelo
