// The VST3 editor side of the harness, on the travesty interface definitions:
// the host application object (messages and attribute lists, which DPF's view
// and controller talk through), and the plug-in frame with the Linux run loop
// that embeds a view in the harness window.
#pragma once

#include <memory>
#include <vector>

#include "editor_loop.h"
#include "plugin_host.h"
#include "travesty/edit_controller.h"
#include "travesty/host.h"
#include "travesty/view.h"
#include "x11_window.h"

namespace kelo::hosts::vst3 {

// The context hosts pass to initialize(): answers for v3_host_application.
// Heap-allocated, one reference for the caller; deleted with the last one.
v3_funknown** newHostApplication();

class Editor {
 public:
  explicit Editor(v3_edit_controller** controller);
  ~Editor();  // closes the editor if open
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  bool open(int x, int y);
  void close();
  bool isOpen() const { return view != nullptr; }
  unsigned long window() const { return hostWindow ? hostWindow->id() : 0; }
  void size(uint32_t& w, uint32_t& h) const;
  void idle();
  void holdTimers(bool held) { loop.holdTimers(held); }
  void acceptEventHandlers(bool accepted) { eventHandlersAccepted = accepted; }
  int fdHandlerCount() const { return static_cast<int>(eventHandlers.size()); }
  EditorCloseReport lastClose() const { return report; }

 private:
  // One object with two interfaces: the frame, and the run loop the view asks
  // the frame for. Each slot starts with its table, as the interfaces want.
  struct FrameSlot {
    const void* table;
    Editor* editor;
  };
  struct Registered {
    void** handler;  // v3_timer_handler** or v3_event_handler**
    uint32_t loopId;
  };

  static Editor* of(void* slot) { return static_cast<FrameSlot*>(slot)->editor; }
  static v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** obj);
  static uint32_t V3_API ref(void* self);
  static uint32_t V3_API unref(void* self);
  static v3_result V3_API resizeView(void* self, v3_plugin_view** view, v3_view_rect* rect);
  static v3_result V3_API registerEventHandler(void* self, v3_event_handler** handler, int fd);
  static v3_result V3_API unregisterEventHandler(void* self, v3_event_handler** handler);
  static v3_result V3_API registerTimer(void* self, v3_timer_handler** handler, uint64_t ms);
  static v3_result V3_API unregisterTimer(void* self, v3_timer_handler** handler);
  v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frameSlot); }
  static bool unregister(std::vector<Registered>& list, void** handler, EditorLoop& loop, bool timer);

  v3_edit_controller** controller;
  v3_plugin_view** view = nullptr;
  std::unique_ptr<HostWindow> hostWindow;
  uint32_t width = 0, height = 0;
  bool inOnSize = false;
  FrameSlot frameSlot, runLoopSlot;
  uint32_t references = 1;  // the host's own
  EditorLoop loop;
  std::vector<Registered> timers, eventHandlers;
  EditorCloseReport report;
  bool eventHandlersAccepted = true;
};

}  // namespace kelo::hosts::vst3
