#include "page_view.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "glue_script.hpp"

namespace kelo {
namespace {

// Each view's own: the document it serves. The events are shared by a view and the views made
// related to it (they share the user content manager that posts the page's texts).
struct PageState {
  std::shared_ptr<PageViewEvents> events;
  GBytes* page = nullptr;
  ~PageState() {
    if (page) g_bytes_unref(page);
  }
};

PageState* stateOf(WebKitWebView* view) {
  return static_cast<PageState*>(g_object_get_data(G_OBJECT(view), "kelo-page"));
}

// kelo://editor/ is the document from memory; nothing else exists under the scheme.
void serveRequest(WebKitURISchemeRequest* request, gpointer) {
  PageState* state = stateOf(webkit_uri_scheme_request_get_web_view(request));
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!state || !state->page || g_strcmp0(uri, kPageAddress) != 0) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s does not exist", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(state->page);
  webkit_uri_scheme_request_finish(request, stream, gint64(g_bytes_get_size(state->page)),
                                   "text/html; charset=utf-8");
  g_object_unref(stream);
}

// The page itself (a reload or a link to a fragment of it) and blank frames; nothing else.
bool allowedAddress(const char* uri) {
  if (!uri) return false;
  if (g_strcmp0(uri, "about:blank") == 0) return true;
  size_t length = strlen(kPageAddress);
  return strncmp(uri, kPageAddress, length) == 0 && (uri[length] == '\0' || uri[length] == '#');
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (allowedAddress(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* events = static_cast<std::shared_ptr<PageViewEvents>*>(data);
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  if (text) (*events)->message(text);
  g_free(text);
}

void onConsoleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::fprintf(stderr, "kelo-webview: console %s\n", text ? text : "");
  g_free(text);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) stateOf(view)->events->loaded();
}

gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, char* uri, GError* error, gpointer) {
  // A load replaced by the next one, or stopped by the policy above, is not a failure.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return FALSE;
  }
  stateOf(view)->events->failed(std::string("the page did not load from ") + uri + ": " +
                               error->message);
  return TRUE;
}

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer) {
  stateOf(view)->events->failed(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                   ? "the web process exceeded its memory limit"
                                   : "the web process ended");
}

// No browser menu (back, reload, inspect) in a plug-in's window; the page's own handlers still run.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  return TRUE;
}

}  // namespace

namespace {

// The view's document and its signals.
void attachState(GtkWidget* widget, std::shared_ptr<PageViewEvents> events) {
  auto* state = new PageState{std::move(events)};
  g_object_set_data_full(G_OBJECT(widget), "kelo-page", state,
                         [](gpointer data) { delete static_cast<PageState*>(data); });
  g_signal_connect(widget, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  g_signal_connect(widget, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  g_signal_connect(widget, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
  g_signal_connect(widget, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), nullptr);
  g_signal_connect(widget, "context-menu", G_CALLBACK(onContextMenu), nullptr);
}

}  // namespace

GtkWidget* createPageView(PageViewEvents events, bool debug) {
  // Ephemeral: the page keeps its data through the plug-in, so nothing is written to the user's
  // WebKit folders.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // One document from memory, never a navigation elsewhere: no memory cache, and no page kept
  // for going back (a parked helper keeps nothing of the last editor's page).
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "kelo", serveRequest, nullptr, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* glue =
      webkit_user_script_new(kGlueScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, glue);
  webkit_user_script_unref(glue);
  if (debug) {
    WebKitUserScript* console =
        webkit_user_script_new(kConsoleScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, console);
    webkit_user_script_unref(console);
    std::string signal = std::string("script-message-received::") + kConsoleHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(onConsoleMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, kConsoleHandler);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, debug);

  GtkWidget* widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);

  auto shared = std::make_shared<PageViewEvents>(std::move(events));
  // Connected before the handler is registered, so no message can come first; the events live
  // as long as the content manager.
  std::string signal = std::string("script-message-received::") + kMessageHandler;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(onScriptMessage),
                        new std::shared_ptr<PageViewEvents>(shared),
                        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PageViewEvents>*>(data); },
                        GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
  g_object_unref(content);
  attachState(widget, std::move(shared));
  return widget;
}

GtkWidget* createRelatedPageView(GtkWidget* view) {
  GtkWidget* widget = webkit_web_view_new_with_related_view(WEBKIT_WEB_VIEW(view));
  attachState(widget, stateOf(WEBKIT_WEB_VIEW(view))->events);
  return widget;
}

void loadPage(GtkWidget* view, std::string html) {
  PageState* state = stateOf(WEBKIT_WEB_VIEW(view));
  if (state->page) g_bytes_unref(state->page);
  auto* kept = new std::string(std::move(html));
  state->page = g_bytes_new_with_free_func(
      kept->data(), kept->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      kept);
  // The bytes go with the load itself, at kelo://editor/: the web process parses them at once,
  // where a request to the scheme waits for its round trips through this process's main loop
  // (measured: the page's first script 0.03 to 0.15 s sooner). A reload asks the scheme.
  webkit_web_view_load_bytes(WEBKIT_WEB_VIEW(view), state->page, "text/html", "utf-8",
                             kPageAddress);
}

void runScript(GtkWidget* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(), gssize(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kelo
