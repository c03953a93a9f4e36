// Dragging a file out of the editor: a GTK drag of text/uri-list from the pointer.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace kelo {

// Drags from `source`, which must be realized. One drag at a time.
class FileDrag {
 public:
  // `ended(dropped)` runs once for every start().
  FileDrag(GtkWidget* source, std::function<void(bool dropped)> ended);

  // Starts at the pointer's position with button 1 as the dragging button. A drag that cannot
  // start, or that is asked for while another runs, ends at once as not dropped.
  void start(const std::string& path);

 private:
  static void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData*, guint, guint, gpointer);
  static gboolean onFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer);
  static void onEnd(GtkWidget*, GdkDragContext*, gpointer);

  GtkWidget* source_;
  std::function<void(bool)> ended_;
  GdkDragContext* active_ = nullptr;
  std::string uri_;
  bool failed_ = false;
};

}  // namespace kelo
