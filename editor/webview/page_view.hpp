// The web view showing the page: served from memory at kelo://editor/, never navigating away,
// with the glue installed at document start.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

namespace kelo {

inline constexpr const char* kPageAddress = "kelo://editor/";

struct PageViewEvents {
  std::function<void(std::string_view text)> message;  // a text the page posted
  std::function<void()> loaded;
  std::function<void(const std::string& reason)> failed;  // the view cannot go on
};

// A web view of its own web context. `debug` writes the page's console to standard error and
// turns on the inspector.
GtkWidget* createPageView(PageViewEvents events, bool debug);
// A new view in the same web process as `view`, with its glue, settings and events, and no
// document yet (nor anything it ever drew).
GtkWidget* createRelatedPageView(GtkWidget* view);
// Keeps the document and (re)loads it.
void loadPage(GtkWidget* view, std::string html);
// Runs a script in the page, not waiting for its result.
void runScript(GtkWidget* view, const std::string& script);

}  // namespace kelo
