// Host objects for VST3 editors. DPF's view and its controller exchange every
// value, state and gesture as messages the host application creates; the view
// finds the host's run loop through the frame and registers its idle timer there,
// and it checks that the host gave the timer back when the view is removed.
#include "vst3_editor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <variant>

namespace kelo::hosts::vst3 {
namespace {

constexpr const char* HOST_NAME = "Kelo test host";

// Reference counting for heap objects whose first member is their table (no
// base class, so nothing comes before it) and whose second is their count.
template <typename Self>
struct Counted {
  static uint32_t V3_API ref(void* self) { return ++static_cast<Self*>(self)->refs; }
  static uint32_t V3_API unref(void* self) {
    Self* object = static_cast<Self*>(self);
    const uint32_t left = --object->refs;
    if (left == 0) delete object;
    return left;
  }
  // Answers for v3_funknown and the object's own interface.
  static v3_result V3_API query(void* self, const v3_tuid iid, void** obj) {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, Self::IID)) {
      ref(self);
      *obj = self;
      return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
};

struct AttributeListTable : v3_funknown {
  v3_attribute_list list;
};
struct MessageTable : v3_funknown {
  v3_message message;
};
struct HostApplicationTable : v3_funknown {
  v3_host_application app;
};

struct AttributeList;
extern const AttributeListTable ATTRIBUTE_LIST_TABLE;

// Values by id; a string is UTF-16 as the interface passes it.
struct AttributeList {
  static constexpr const uint8_t* IID = v3_attribute_list_iid;
  using Value = std::variant<int64_t, double, std::u16string, std::vector<uint8_t>>;

  const AttributeListTable* table = &ATTRIBUTE_LIST_TABLE;
  std::atomic<uint32_t> refs{1};
  std::map<std::string, Value> values;

  static AttributeList* of(void* self) { return static_cast<AttributeList*>(self); }
  template <typename T>
  static const T* find(void* self, const char* id) {
    if (!id) return nullptr;
    auto it = of(self)->values.find(id);
    return it == of(self)->values.end() ? nullptr : std::get_if<T>(&it->second);
  }
  static v3_result set(void* self, const char* id, Value value) {
    if (!id) return V3_INVALID_ARG;
    of(self)->values[id] = std::move(value);
    return V3_OK;
  }

  static v3_result V3_API setInt(void* self, const char* id, int64_t value) { return set(self, id, value); }
  static v3_result V3_API getInt(void* self, const char* id, int64_t* value) {
    const int64_t* found = find<int64_t>(self, id);
    if (!found || !value) return V3_INVALID_ARG;
    *value = *found;
    return V3_OK;
  }
  static v3_result V3_API setFloat(void* self, const char* id, double value) { return set(self, id, value); }
  static v3_result V3_API getFloat(void* self, const char* id, double* value) {
    const double* found = find<double>(self, id);
    if (!found || !value) return V3_INVALID_ARG;
    *value = *found;
    return V3_OK;
  }
  static v3_result V3_API setString(void* self, const char* id, const int16_t* text) {
    if (!text) return V3_INVALID_ARG;
    std::u16string copy;
    for (size_t i = 0; text[i] != 0; ++i) copy += static_cast<char16_t>(text[i]);
    return set(self, id, std::move(copy));
  }
  // size: of the caller's buffer in bytes; the text is cut to fit with its terminator.
  static v3_result V3_API getString(void* self, const char* id, int16_t* text, uint32_t size) {
    const std::u16string* found = find<std::u16string>(self, id);
    const size_t capacity = size / sizeof(int16_t);
    if (!found || !text || capacity == 0) return V3_INVALID_ARG;
    const size_t n = std::min(found->size(), capacity - 1);
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<int16_t>((*found)[i]);
    text[n] = 0;
    return V3_OK;
  }
  static v3_result V3_API setBinary(void* self, const char* id, const void* data, uint32_t size) {
    if (!data && size > 0) return V3_INVALID_ARG;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return set(self, id, std::vector<uint8_t>(bytes, bytes + size));
  }
  // The bytes stay the list's: valid while it lives and the id is not set again.
  static v3_result V3_API getBinary(void* self, const char* id, const void** data, uint32_t* size) {
    const std::vector<uint8_t>* found = find<std::vector<uint8_t>>(self, id);
    if (!found || !data || !size) return V3_INVALID_ARG;
    *data = found->data();
    *size = static_cast<uint32_t>(found->size());
    return V3_OK;
  }
};
const AttributeListTable ATTRIBUTE_LIST_TABLE = {
    {Counted<AttributeList>::query, Counted<AttributeList>::ref, Counted<AttributeList>::unref},
    {AttributeList::setInt, AttributeList::getInt, AttributeList::setFloat, AttributeList::getFloat,
     AttributeList::setString, AttributeList::getString, AttributeList::setBinary, AttributeList::getBinary}};

struct Message;
extern const MessageTable MESSAGE_TABLE;

struct Message {
  static constexpr const uint8_t* IID = v3_message_iid;

  const MessageTable* table = &MESSAGE_TABLE;
  std::atomic<uint32_t> refs{1};
  std::string id;
  bool hasId = false;
  AttributeList* attributes = new AttributeList;  // the message's reference

  ~Message() { Counted<AttributeList>::unref(attributes); }
  static Message* of(void* self) { return static_cast<Message*>(self); }
  static const char* V3_API getId(void* self) { return of(self)->hasId ? of(self)->id.c_str() : nullptr; }
  static void V3_API setId(void* self, const char* id) {
    of(self)->hasId = id != nullptr;
    of(self)->id = id ? id : "";
  }
  // No reference for the caller: the list belongs to the message.
  static v3_attribute_list** V3_API getAttributes(void* self) {
    return reinterpret_cast<v3_attribute_list**>(of(self)->attributes);
  }
};
const MessageTable MESSAGE_TABLE = {{Counted<Message>::query, Counted<Message>::ref, Counted<Message>::unref},
                                    {Message::getId, Message::setId, Message::getAttributes}};

struct HostApplication;
extern const HostApplicationTable HOST_APPLICATION_TABLE;

struct HostApplication {
  static constexpr const uint8_t* IID = v3_host_application_iid;

  const HostApplicationTable* table = &HOST_APPLICATION_TABLE;
  std::atomic<uint32_t> refs{1};

  static v3_result V3_API name(void*, v3_str_128 out) {
    size_t i = 0;
    for (; HOST_NAME[i] != 0 && i < 127; ++i) out[i] = static_cast<int16_t>(HOST_NAME[i]);
    out[i] = 0;
    return V3_OK;
  }
  // The classes a host makes for plug-ins, asked for by their interface ids.
  static v3_result V3_API createInstance(void*, v3_tuid cid, v3_tuid iid, void** obj) {
    if (!obj) return V3_INVALID_ARG;
    *obj = nullptr;
    void* made = nullptr;
    if (v3_tuid_match(cid, v3_message_iid)) {
      made = new Message;
    } else if (v3_tuid_match(cid, v3_attribute_list_iid)) {
      made = new AttributeList;
    } else {
      return V3_NO_INTERFACE;
    }
    // The caller's reference comes from the query; ours goes.
    auto* unknown = *static_cast<v3_funknown**>(made);
    const v3_result result = unknown->query_interface(made, iid, obj);
    unknown->unref(made);
    return result;
  }
};
const HostApplicationTable HOST_APPLICATION_TABLE = {
    {Counted<HostApplication>::query, Counted<HostApplication>::ref, Counted<HostApplication>::unref},
    {HostApplication::name, HostApplication::createInstance}};

struct FrameTable : v3_funknown {
  v3_plugin_frame frame;
};
struct RunLoopTable : v3_funknown {
  v3_run_loop loop;
};

}  // namespace

v3_funknown** newHostApplication() { return reinterpret_cast<v3_funknown**>(new HostApplication); }

Editor::Editor(v3_edit_controller** c) : controller(c) {
  static const FrameTable FRAME_TABLE = {{queryInterface, ref, unref}, {resizeView}};
  static const RunLoopTable RUN_LOOP_TABLE = {
      {queryInterface, ref, unref}, {registerEventHandler, unregisterEventHandler, registerTimer, unregisterTimer}};
  frameSlot = {&FRAME_TABLE, this};
  runLoopSlot = {&RUN_LOOP_TABLE, this};
}

Editor::~Editor() { close(); }

void Editor::size(uint32_t& w, uint32_t& h) const {
  w = width;
  h = height;
}

v3_result V3_API Editor::queryInterface(void* self, const v3_tuid iid, void** obj) {
  Editor* editor = of(self);
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid)) {
    *obj = &editor->frameSlot;
  } else if (v3_tuid_match(iid, v3_run_loop_iid)) {
    *obj = &editor->runLoopSlot;
  } else {
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  ++editor->references;
  return V3_OK;
}

uint32_t V3_API Editor::ref(void* self) { return ++of(self)->references; }

// The storage is the harness's; the count tells what the plug-in still holds.
uint32_t V3_API Editor::unref(void* self) {
  Editor* editor = of(self);
  if (editor->references > 1) --editor->references;
  return editor->references;
}

// The plug-in asks for a size: the window follows, then the view is told its
// new size, as hosts do (not again while that call is running).
v3_result V3_API Editor::resizeView(void* self, v3_plugin_view** view, v3_view_rect* rect) {
  Editor* editor = of(self);
  if (!editor->view || view != editor->view || !rect) return V3_INVALID_ARG;
  const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return V3_INVALID_ARG;
  editor->width = static_cast<uint32_t>(w);
  editor->height = static_cast<uint32_t>(h);
  if (editor->hostWindow) editor->hostWindow->resize(editor->width, editor->height);
  if (!editor->inOnSize) {
    editor->inOnSize = true;
    v3_view_rect size{0, 0, w, h};
    v3_cpp_obj(view)->on_size(view, &size);
    editor->inOnSize = false;
  }
  return V3_OK;
}

// The host keeps a reference on each handler it holds, and gives it back on
// unregistering (DPF checks this when the view is removed).
v3_result V3_API Editor::registerEventHandler(void* self, v3_event_handler** handler, int fd) {
  Editor* editor = of(self);
  if (!handler || fd < 0) return V3_INVALID_ARG;
  if (!editor->eventHandlersAccepted) return V3_NOT_IMPLEMENTED;
  v3_cpp_obj_ref(handler);
  const uint32_t id =
      editor->loop.addFd(fd, [handler](int ready) { v3_cpp_obj(handler)->on_fd_is_set(handler, ready); });
  editor->eventHandlers.push_back({reinterpret_cast<void**>(handler), id});
  return V3_OK;
}

v3_result V3_API Editor::unregisterEventHandler(void* self, v3_event_handler** handler) {
  Editor* editor = of(self);
  return unregister(editor->eventHandlers, reinterpret_cast<void**>(handler), editor->loop, false) ? V3_OK
                                                                                                   : V3_INVALID_ARG;
}

v3_result V3_API Editor::registerTimer(void* self, v3_timer_handler** handler, uint64_t ms) {
  Editor* editor = of(self);
  if (!handler) return V3_INVALID_ARG;
  v3_cpp_obj_ref(handler);
  const uint32_t period = static_cast<uint32_t>(std::min<uint64_t>(ms, 60000));
  const uint32_t id = editor->loop.addTimer(period, [handler](uint32_t) { v3_cpp_obj(handler)->on_timer(handler); });
  editor->timers.push_back({reinterpret_cast<void**>(handler), id});
  return V3_OK;
}

v3_result V3_API Editor::unregisterTimer(void* self, v3_timer_handler** handler) {
  Editor* editor = of(self);
  return unregister(editor->timers, reinterpret_cast<void**>(handler), editor->loop, true) ? V3_OK : V3_INVALID_ARG;
}

bool Editor::unregister(std::vector<Registered>& list, void** handler, EditorLoop& loop, bool timer) {
  bool found = false;
  for (auto it = list.begin(); it != list.end();) {
    if (it->handler != handler) {
      ++it;
      continue;
    }
    if (timer) {
      loop.removeTimer(it->loopId);
    } else {
      loop.removeFd(it->loopId);
    }
    it = list.erase(it);
    v3_cpp_obj_unref(handler);
    found = true;
  }
  return found;
}

bool Editor::open(int x, int y) {
  if (view) return true;
  v3_plugin_view** created = v3_cpp_obj(controller)->create_view(controller, "editor");
  if (!created) return false;
  auto release = [&] {
    v3_cpp_obj(created)->set_frame(created, nullptr);
    v3_cpp_obj_unref(created);
    width = height = 0;
  };
  if (v3_cpp_obj(created)->is_platform_type_supported(created, V3_VIEW_PLATFORM_TYPE_X11) != V3_OK) {
    v3_cpp_obj_unref(created);
    return false;
  }
  // The frame first: DPF finds the run loop through it when attached.
  v3_cpp_obj(created)->set_frame(created, frame());
  v3_view_rect rect{};
  if (v3_cpp_obj(created)->get_size(created, &rect) == V3_OK) {
    width = static_cast<uint32_t>(std::max(rect.right - rect.left, 0));
    height = static_cast<uint32_t>(std::max(rect.bottom - rect.top, 0));
  }
  hostWindow = HostWindow::open(x, y, width, height, HOST_NAME);
  if (!hostWindow) {
    release();
    return false;
  }
  view = created;
  if (v3_cpp_obj(created)->attached(created, reinterpret_cast<void*>(static_cast<uintptr_t>(hostWindow->id())),
                                    V3_VIEW_PLATFORM_TYPE_X11) != V3_OK) {
    view = nullptr;
    release();
    hostWindow.reset();
    return false;
  }
  // The size the view settled on while attaching (a resize request may have come).
  if (v3_cpp_obj(created)->get_size(created, &rect) == V3_OK && rect.right > rect.left && rect.bottom > rect.top) {
    width = static_cast<uint32_t>(rect.right - rect.left);
    height = static_cast<uint32_t>(rect.bottom - rect.top);
    if (width != hostWindow->width() || height != hostWindow->height()) hostWindow->resize(width, height);
  }
  return true;
}

void Editor::close() {
  if (!view) return;
  v3_plugin_view** closing = view;
  v3_cpp_obj(closing)->removed(closing);
  v3_cpp_obj(closing)->set_frame(closing, nullptr);
  view = nullptr;
  v3_cpp_obj_unref(closing);

  report = EditorCloseReport{};
  report.childWindows = hostWindow ? hostWindow->childCount() : 0;
  report.timers = static_cast<int>(timers.size());
  report.fdHandlers = static_cast<int>(eventHandlers.size());
  report.references = static_cast<int>(references) - 1;
  // What the plug-in left registered belongs to objects it may have freed with
  // the view: forgotten, never called or released.
  for (const Registered& r : timers) loop.removeTimer(r.loopId);
  for (const Registered& r : eventHandlers) loop.removeFd(r.loopId);
  timers.clear();
  eventHandlers.clear();
  references = 1;
  hostWindow.reset();
  width = height = 0;
}

void Editor::idle() {
  loop.turn(hostWindow ? hostWindow->connectionFd() : -1, hostWindow && hostWindow->eventsQueued());
  if (hostWindow && hostWindow->handleEvents()) close();
}

}  // namespace kelo::hosts::vst3
