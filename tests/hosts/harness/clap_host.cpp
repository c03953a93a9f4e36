// The CLAP side of the harness, on the clap headers DPF ships: entry, factory,
// plug-in, the params and state extensions, event lists of our own, and the
// editor: the host's gui and timer-support extensions (DPF's gui asks for both;
// its timer is the editor's idle call) around the plug-in's gui extension, and
// posix-fd-support, whose descriptors wake the editor between its timer calls.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "clap/entry.h"
#include "clap/ext/gui.h"
#include "clap/ext/params.h"
#include "clap/ext/posix-fd-support.h"
#include "clap/ext/state.h"
#include "clap/ext/timer-support.h"
#include "clap/plugin-factory.h"
#include "editor_loop.h"
#include "plugin_host.h"
#include "x11_window.h"

namespace kelo::hosts {
namespace {

// Stands in for both the restart and the process request. Neither needs an answer: the harness
// calls process() on its own schedule and activates the plug-in once, in the constructor.
void CLAP_ABI hostRequest(const clap_host_t*) {}

// One element type for every event the host sends, so that they can lie in one vector and be
// sorted together. Each member begins with the CLAP header, which makes header.time and
// header.type readable whichever member was filled.
union AnyEvent {
  clap_event_header_t header;
  clap_event_midi_t midi;
  clap_event_param_value_t param;
};

// The event list for one process() call. The plug-in sees only the C struct and reaches the vector
// through ctx, which holds this object's address: a copy would still point at the original, so it
// is built in place and not copied.
struct InputEvents {
  clap_input_events_t list;
  std::vector<AnyEvent> events;

  InputEvents() : list{this, size, get} {}
  static uint32_t CLAP_ABI size(const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->events.size());
  }
  static const clap_event_header_t* CLAP_ABI get(const clap_input_events_t* list, uint32_t index) {
    const InputEvents* self = static_cast<const InputEvents*>(list->ctx);
    // The pointer leads straight into the vector, so events must not grow or be reordered while
    // the plug-in is processing.
    return index < self->events.size() ? &self->events[index].header : nullptr;
  }
};

// What the plug-in sends out of process(): parameter values and gestures (DPF
// queues its editor's edits and hands them over here, in the next block).
struct OutputEvents {
  struct Param {
    uint16_t type;
    clap_id id;
    double value;
  };
  clap_output_events_t list;
  std::vector<Param> params;

  OutputEvents() : list{this, push} {}
  // Events from other spaces and of other types are accepted and dropped, so the plug-in is never
  // told that the list is full. The type decides which struct the header is cast to, and the space
  // is checked first because type numbers have meaning only within their space.
  static bool CLAP_ABI push(const clap_output_events_t* list, const clap_event_header_t* event) {
    OutputEvents* self = static_cast<OutputEvents*>(list->ctx);
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;
    if (event->type == CLAP_EVENT_PARAM_VALUE) {
      const auto* value = reinterpret_cast<const clap_event_param_value_t*>(event);
      self->params.push_back({event->type, value->param_id, value->value});
    } else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END) {
      self->params.push_back({event->type, reinterpret_cast<const clap_event_param_gesture_t*>(event)->param_id, 0.0});
    }
    return true;
  }
};

// A byte buffer that serves as either end of a state transfer: write() appends to data, read()
// consumes it from position. The chunk limit forces short transfers, which shows whether the
// plug-in loops until everything has moved.
struct Stream {
  clap_istream_t in;
  clap_ostream_t out;
  std::vector<uint8_t> data;
  size_t position = 0;
  int chunk = 0;

  Stream() : in{this, read}, out{this, write} {}
  uint64_t limit(uint64_t count) const { return chunk > 0 ? std::min<uint64_t>(count, chunk) : count; }
  static int64_t CLAP_ABI read(const clap_istream_t* stream, void* buffer, uint64_t size) {
    Stream* s = static_cast<Stream*>(stream->ctx);
    // The smaller of the limit and what is left. With 10 bytes of data and a chunk of 4, reads of
    // 4096 return 4, 4, 2 and then 0, which is CLAP's end of stream.
    const uint64_t n = std::min<uint64_t>(s->limit(size), s->data.size() - s->position);
    std::memcpy(buffer, s->data.data() + s->position, n);
    s->position += n;
    return static_cast<int64_t>(n);
  }
  static int64_t CLAP_ABI write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    Stream* s = static_cast<Stream*>(stream->ctx);
    // May take less than was offered; the returned count tells the plug-in where to go on. With a
    // chunk of 4, a write of 10 bytes takes the first 4 and leaves 6 to the next call.
    const uint64_t n = s->limit(size);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    s->data.insert(s->data.end(), bytes, bytes + n);
    return static_cast<int64_t>(n);
  }
};

// One plug-in instance with its module, from loading to unloading. Values set by the caller wait
// in pending until process() sends them as events, and edits from the plug-in come back through
// the same call into edits. The editor lives beside this: the plug-in registers timers and
// descriptors through the static callbacks, and idle() runs them from the loop. The callbacks find
// their instance through host_data, so the object must stay at one address for as long as the
// plug-in exists.
class ClapHost final : public PluginHost {
 public:
  ClapHost(const std::string& path, double rate, int maxBlock, OnClose onClose) {
    // RTLD_NODELETE keeps the code mapped after the dlclose() in the destructor, so a later load
    // of the same path finds it in place. RTLD_LOCAL keeps the module's symbols from resolving
    // those of libraries loaded later.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (onClose == OnClose::KEEP_LOADED ? RTLD_NODELETE : 0));
    if (!library) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
    entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    // CLAP wants init() to succeed before the factory is asked for; deinit() in the destructor is
    // its counterpart.
    if (!entry || !entry->init(path.c_str())) throw std::runtime_error("not a CLAP module");
    auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || factory->get_plugin_count(factory) < 1) throw std::runtime_error("no plug-in");
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    // Filled in before create_plugin(), which receives its address and may call back through it at
    // once. It is a member because the plug-in goes on using that pointer until it is destroyed.
    host = clap_host_t{CLAP_VERSION, this, "kelo-harness", "Kelo", "", "1", extension, hostRequest,
                       hostRequest, requestCallback};
    plugin = factory->create_plugin(factory, &host, descriptor->id);
    if (!plugin || !plugin->init(plugin)) throw std::runtime_error("cannot create the plug-in");
    params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    if (!params || !state) throw std::runtime_error("no params or state extension");

    // The position in this vector is the index the PluginHost methods take, while the plug-in is
    // addressed by id. The list is read once, so it shows the parameters as they were at loading.
    for (uint32_t i = 0, n = params->count(plugin); i < n; ++i) {
      clap_param_info_t p{};
      params->get_info(plugin, i, &p);
      ParameterInfo d;
      d.id = p.id;
      d.name = p.name;
      d.symbol = p.module;
      d.min = p.min_value;
      d.max = p.max_value;
      d.defaultValue = p.default_value;
      d.automatable = p.flags & CLAP_PARAM_IS_AUTOMATABLE;
      d.readOnly = p.flags & CLAP_PARAM_IS_READONLY;
      d.hidden = p.flags & CLAP_PARAM_IS_HIDDEN;
      d.stepCount = (p.flags & CLAP_PARAM_IS_STEPPED) ? 1 : 0;
      parameters.push_back(d);
    }
    // Blocks may hold from 1 to maxBlock frames, so process() must not be called with more than
    // maxBlock. Activation has to come before start_processing().
    if (!plugin->activate(plugin, rate, 1, static_cast<uint32_t>(maxBlock)) || !plugin->start_processing(plugin))
      throw std::runtime_error("cannot activate");
  }

  // Undoes the constructor in reverse. The editor goes first because closing it calls into the
  // plug-in, and the library last because all the code called before that lies in it.
  ~ClapHost() override {
    closeEditor();
    if (plugin) {
      plugin->stop_processing(plugin);
      plugin->deactivate(plugin);
      plugin->destroy(plugin);
    }
    if (entry) entry->deinit();
    if (library) dlclose(library);
  }

  const char* format() const override { return "CLAP"; }
  int parameterCount() override { return static_cast<int>(parameters.size()); }
  ParameterInfo parameter(int index) override { return parameters.at(index); }

  // Asks the plug-in itself, so a value from setValue() does not show here until process() has
  // delivered it. The result is 0 when the plug-in does not fill it in, and an index out of range
  // throws std::out_of_range.
  double value(int index) override {
    double v = 0.0;
    params->get_value(plugin, parameters.at(index).id, &v);
    return v;
  }

  std::string valueText(int index, double plain) override {
    char text[CLAP_NAME_SIZE] = {};
    params->value_to_text(plugin, parameters.at(index).id, plain, text, sizeof(text));
    return text;
  }

  // Only queues the event; several calls before one process() are all sent, in call order.
  void setValue(int index, double plain) override {
    AnyEvent e{};
    e.param.header = {sizeof(clap_event_param_value_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param.param_id = parameters.at(index).id;
    // In CLAP, -1 is the wildcard for note, port, channel and key: the value applies to the
    // parameter as a whole, not to a single voice.
    e.param.note_id = -1;
    e.param.port_index = e.param.channel = e.param.key = -1;
    e.param.value = plain;
    pending.push_back(e);
  }

  bool setValueFromEditor(int, double) override { return false; }  // values travel as events only

  int programCount() override { return 0; }
  std::string programName(int) override { return ""; }
  bool loadProgram(int) override { return false; }

  void process(int frames, const std::vector<MidiMessage>& midi, const Transport* transport, float* left,
               float* right) override {
    InputEvents in;
    // Queued values go in ahead of the MIDI, and pending is emptied so that each is delivered
    // once.
    in.events = pending;
    pending.clear();
    for (const MidiMessage& m : midi) {
      AnyEvent e{};
      e.midi.header = {sizeof(clap_event_midi_t), m.frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
      e.midi.port_index = 0;
      std::memcpy(e.midi.data, m.bytes, 3);
      // Two-byte messages such as program change have no third byte; zero keeps a leftover value
      // from reaching the plug-in.
      if (m.size < 3) e.midi.data[2] = 0;
      in.events.push_back(e);
    }
    // CLAP requires events in time order. The sort must be stable so that values queued by
    // setValue(), all at time 0, stay ahead of notes at frame 0 and the notes already sound with
    // them.
    std::stable_sort(in.events.begin(), in.events.end(),
                     [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });

    clap_event_transport_t clock{};
    if (transport) {
      clock.header = {sizeof(clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
      clock.flags = transport->playing ? CLAP_TRANSPORT_IS_PLAYING : 0;
      if (transport->musicalTime) {
        clock.flags |= CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
        // CLAP counts beats in fixed point, so quarter notes are scaled by the factor and rounded.
        clock.song_pos_beats = std::llround(transport->quarters * CLAP_BEATTIME_FACTOR);
        clock.tempo = transport->bpm;
        // The bar's length in quarter notes: 6/8 gives 6 * 4 / 8 = 3. At 7.5 quarters, floor(7.5 /
        // 3) is bar 2, which starts at 6. The floor also puts positions before zero into bar -1
        // and below, where a plain cast would give bar 0. A denominator of 0 is not handled here,
        // so callers must give a real time signature.
        const double barLength = transport->numerator * 4.0 / transport->denominator;
        const int64_t bar = static_cast<int64_t>(std::floor(transport->quarters / barLength));
        clock.bar_start = std::llround(bar * barLength * CLAP_BEATTIME_FACTOR);
        clock.bar_number = static_cast<int32_t>(bar);
        clock.tsig_num = static_cast<uint16_t>(transport->numerator);
        clock.tsig_denom = static_cast<uint16_t>(transport->denominator);
      }
    }

    float* channels[2] = {left, right};
    // One stereo output in 32-bit floats; the null pointer is the place for 64-bit data. No audio
    // inputs are set, so their count stays 0 from the zeroed struct.
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    OutputEvents out;
    clap_process_t data{};
    // Without a transport the position is the number of frames rendered so far; steadyTime counts
    // on in both cases.
    data.steady_time = transport ? transport->frame : steadyTime;
    data.frames_count = static_cast<uint32_t>(frames);
    data.transport = transport ? &clock : nullptr;
    data.audio_outputs = &output;
    data.audio_outputs_count = 1;
    data.in_events = &in.list;
    data.out_events = &out.list;
    plugin->process(plugin, &data);
    steadyTime += frames;
    recordEdits(out.params);
  }

  // Returns an empty vector when the plug-in reports failure, dropping whatever it had written
  // until then.
  std::vector<uint8_t> saveState(int chunk) override {
    Stream stream;
    stream.chunk = chunk;
    if (!state->save(plugin, &stream.out)) return {};
    return stream.data;
  }

  bool loadState(const std::vector<uint8_t>& bytes, int chunk) override {
    Stream stream;
    stream.data = bytes;
    stream.chunk = chunk;
    return state->load(plugin, &stream.in);
  }

  void* symbol(const char* name) override { return dlsym(library, name); }

  // Follows CLAP's order: create, size, parent, show. The size is needed before the harness window
  // exists, and the window before set_parent(). Each failure after create() destroys the gui
  // again, so a later call can start afresh. With an editor already open, the call succeeds and
  // the position is ignored.
  bool openEditor(int x, int y) override {
    if (editorIsOpen) return true;
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    if (!gui || !gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false)) return false;
    // Recorded before create(), so that requestResize() can tell this thread from others once the
    // plug-in begins to call back.
    guiThread = std::this_thread::get_id();
    if (!gui->create(plugin, CLAP_WINDOW_API_X11, false)) return false;
    uint32_t w = 0, h = 0;
    if (!gui->get_size(plugin, &w, &h) || !(window = HostWindow::open(x, y, w, h, "Kelo test host"))) {
      gui->destroy(plugin);
      return false;
    }
    width = w;
    height = h;
    destroyedByPlugin = closeRequested = false;
    editorIsOpen = true;  // resize requests are answered from here on
    clap_window_t parent{};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window->id();
    if (!gui->set_parent(plugin, &parent)) {
      abandonEditor();
      return false;
    }
    // The size once the editor exists inside its parent.
    if (gui->get_size(plugin, &w, &h) && w > 0 && h > 0 && (w != width || h != height)) {
      width = w;
      height = h;
      window->resize(w, h);
    }
    if (!gui->show(plugin)) {
      gui->hide(plugin);
      abandonEditor();
      return false;
    }
    return true;
  }

  void closeEditor() override {
    if (!editorIsOpen) return;
    // When the plug-in reported its gui as destroyed there is nothing left to hide, but CLAP still
    // expects destroy() as the host's acknowledgement.
    if (!destroyedByPlugin) gui->hide(plugin);
    gui->destroy(plugin);
    report = EditorCloseReport{};
    // Counted between destroy(), in which the plug-in can still unregister its things, and
    // forgetEditor(), which clears the sets and the window being counted.
    report.childWindows = window->childCount();
    report.timers = static_cast<int>(timerIds.size());
    report.fdHandlers = static_cast<int>(watchedFds.size());
    forgetEditor();
  }

  bool editorOpen() override { return editorIsOpen; }
  unsigned long editorWindow() override { return window ? window->id() : 0; }
  void editorSize(uint32_t& w, uint32_t& h) override {
    w = width;
    h = height;
  }

  void idle() override {
    // The flag is cleared before the call, so a request made from inside on_main_thread() survives
    // until the next idle().
    if (callbackRequested.exchange(false)) plugin->on_main_thread(plugin);
    if (editorIsOpen) {
      std::lock_guard<std::mutex> lock(pendingLock);
      // Zero means no request is waiting, since requestResize() refuses sizes of zero.
      if (pendingWidth > 0) resizeWindow(pendingWidth, pendingHeight);
      pendingWidth = pendingHeight = 0;
    }
    // Queued X events have already been read from the connection, so poll() would not report them;
    // passing them on keeps the loop from waiting while they lie there.
    loop.turn(window ? window->connectionFd() : -1, window && window->eventsQueued());
    if (window && window->handleEvents()) closeRequested = true;
    // Closing comes last, whether the window or guiClosed() asked for it. The loop's callbacks
    // have returned by then, so the gui is not destroyed from within one of its own calls.
    if (closeRequested.exchange(false)) closeEditor();
  }

  void holdEditorTimers(bool held) override { loop.holdTimers(held); }
  int editorFdHandlers() override { return static_cast<int>(watchedFds.size()); }
  void offerEditorFdSupport(bool offered) override { fdSupportOffered = offered; }

  std::vector<EditEvent> takeEditEvents() override {
    std::lock_guard<std::mutex> lock(editsLock);
    std::vector<EditEvent> out;
    // The swap empties the list under the lock, so each edit is handed out once.
    out.swap(edits);
    return out;
  }

  EditorCloseReport lastEditorClose() override { return report; }

 private:
  static ClapHost* of(const clap_host_t* h) { return static_cast<ClapHost*>(h->host_data); }

  // The tables are static because the plug-in may keep the pointers. Descriptor support is decided
  // at each query, so offerEditorFdSupport() has no effect on a plug-in that already holds the
  // table.
  static const void* CLAP_ABI extension(const clap_host_t* h, const char* id) {
    static const clap_host_gui_t GUI = {resizeHintsChanged, requestResize, requestShow, requestHide, guiClosed};
    static const clap_host_timer_support_t TIMERS = {registerTimer, unregisterTimer};
    static const clap_host_posix_fd_support_t FDS = {registerFd, modifyFd, unregisterFd};
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &GUI;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMERS;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return of(h)->fdSupportOffered ? &FDS : nullptr;
    return nullptr;
  }

  // CLAP allows this call from any thread, so it only raises an atomic flag; idle() makes the
  // actual call on its own thread.
  static void CLAP_ABI requestCallback(const clap_host_t* h) { of(h)->callbackRequested = true; }

  static void CLAP_ABI resizeHintsChanged(const clap_host_t*) {}
  // The window follows at once on the main thread; a request from another thread
  // waits for the next idle().
  static bool CLAP_ABI requestResize(const clap_host_t* h, uint32_t w, uint32_t height) {
    ClapHost* self = of(h);
    if (!self->editorIsOpen || w == 0 || height == 0) return false;
    if (std::this_thread::get_id() != self->guiThread) {
      std::lock_guard<std::mutex> lock(self->pendingLock);
      // Only the latest size is kept: 600 x 400 followed by 800 x 500 before the next idle()
      // resizes once, to 800 x 500.
      self->pendingWidth = w;
      self->pendingHeight = height;
      return true;
    }
    self->resizeWindow(w, height);
    return true;
  }
  static bool CLAP_ABI requestShow(const clap_host_t* h) { return of(h)->editorIsOpen; }
  static bool CLAP_ABI requestHide(const clap_host_t* h) { return of(h)->editorIsOpen; }
  static void CLAP_ABI guiClosed(const clap_host_t* h, bool wasDestroyed) {
    ClapHost* self = of(h);
    if (wasDestroyed) self->destroyedByPlugin = true;
    // Only noted here, since the plug-in may be in the middle of its own code; idle() does the
    // closing.
    self->closeRequested = true;
  }

  static bool CLAP_ABI registerTimer(const clap_host_t* h, uint32_t periodMs, clap_id* id) {
    ClapHost* self = of(h);
    // plugin is still null while create_plugin() runs, so a timer asked for that early is refused.
    if (!id || !self->plugin) return false;
    // Looked up at the first registration and then kept, as the plug-in may register long before
    // or after the editor opens.
    if (!self->timerSupport)
      self->timerSupport = static_cast<const clap_plugin_timer_support_t*>(
          self->plugin->get_extension(self->plugin, CLAP_EXT_TIMER_SUPPORT));
    if (!self->timerSupport) return false;
    *id = self->loop.addTimer(periodMs, [self](uint32_t timer) { self->timerSupport->on_timer(self->plugin, timer); });
    self->timerIds.insert(*id);
    return true;
  }
  static bool CLAP_ABI unregisterTimer(const clap_host_t* h, clap_id id) {
    ClapHost* self = of(h);
    // timerIds must match the loop's timers, because closeEditor() counts what is left in it. An
    // unknown or already removed id returns false.
    if (self->timerIds.erase(id) == 0) return false;
    self->loop.removeTimer(id);
    return true;
  }

  // Read readiness only (the loop polls for input): a descriptor to be
  // watched for writing is refused. One registration per descriptor.
  static bool CLAP_ABI registerFd(const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
    ClapHost* self = of(h);
    if (fd < 0 || (flags & CLAP_POSIX_FD_WRITE) || !(flags & CLAP_POSIX_FD_READ) || self->watchedFds.count(fd))
      return false;
    if (!self->fdSupport)
      self->fdSupport = static_cast<const clap_plugin_posix_fd_support_t*>(
          self->plugin->get_extension(self->plugin, CLAP_EXT_POSIX_FD_SUPPORT));
    if (!self->fdSupport) return false;
    // The plug-in names a descriptor, the loop an entry id; the map leads from one to the other
    // for unregisterFd().
    self->watchedFds[fd] =
        self->loop.addFd(fd, [self](int ready) { self->fdSupport->on_fd(self->plugin, ready, CLAP_POSIX_FD_READ); });
    return true;
  }
  static bool CLAP_ABI modifyFd(const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
    ClapHost* self = of(h);
    // Nothing has to change: the only flags accepted are those the entry is already polled for.
    return self->watchedFds.count(fd) && (flags & CLAP_POSIX_FD_READ) && !(flags & CLAP_POSIX_FD_WRITE);
  }
  static bool CLAP_ABI unregisterFd(const clap_host_t* h, int fd) {
    ClapHost* self = of(h);
    auto it = self->watchedFds.find(fd);
    if (it == self->watchedFds.end()) return false;
    self->loop.removeFd(it->second);
    self->watchedFds.erase(it);
    return true;
  }

  void resizeWindow(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    if (window) window->resize(w, h);
  }

  // The editor given up while opening: the plug-in's gui destroyed, nothing reported.
  void abandonEditor() {
    gui->destroy(plugin);
    forgetEditor();
  }

  void forgetEditor() {
    // Takes out what the plug-in left registered, so that the loop does not call into a gui that
    // is gone. Callers destroy the gui first, as it is embedded in the window released below.
    for (clap_id id : timerIds) loop.removeTimer(id);
    timerIds.clear();
    for (const auto& [fd, id] : watchedFds) loop.removeFd(id);
    watchedFds.clear();
    window.reset();
    editorIsOpen = false;
    width = height = 0;
    std::lock_guard<std::mutex> lock(pendingLock);
    // A size still waiting from this editor must not be applied to the next one.
    pendingWidth = pendingHeight = 0;
  }

  // Gestures and values of parameters the host may set; the plug-in's own
  // outputs (read-only) are reports, not edits.
  void recordEdits(const std::vector<OutputEvents::Param>& out) {
    if (out.empty()) return;
    std::lock_guard<std::mutex> lock(editsLock);
    for (const OutputEvents::Param& p : out) {
      // Stays -1 for an id that is not in the list; the edit is still recorded, with that index.
      int index = -1;
      for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == p.id) index = static_cast<int>(i);
      if (p.type == CLAP_EVENT_PARAM_VALUE) {
        if (index >= 0 && parameters[index].readOnly) continue;
        edits.push_back({EditEvent::VALUE, index, p.value});
      } else {
        edits.push_back({p.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? EditEvent::BEGIN : EditEvent::END, index, 0.0});
      }
    }
  }

  void* library = nullptr;
  const clap_plugin_entry_t* entry = nullptr;
  clap_host_t host{};
  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_params_t* params = nullptr;
  const clap_plugin_state_t* state = nullptr;
  std::vector<ParameterInfo> parameters;
  // Has no lock, unlike edits: setValue() and process() must not run at the same time.
  std::vector<AnyEvent> pending;
  int64_t steadyTime = 0;

  const clap_plugin_gui_t* gui = nullptr;
  const clap_plugin_timer_support_t* timerSupport = nullptr;
  const clap_plugin_posix_fd_support_t* fdSupport = nullptr;
  std::unique_ptr<HostWindow> window;
  std::atomic<bool> editorIsOpen{false};
  // Atomic because the host callbacks that set them may come from a thread other than the one
  // running idle().
  std::atomic<bool> closeRequested{false}, destroyedByPlugin{false}, callbackRequested{false};
  std::thread::id guiThread;
  uint32_t width = 0, height = 0;
  // Guards pendingWidth and pendingHeight, which are written and read as a pair.
  std::mutex pendingLock;
  uint32_t pendingWidth = 0, pendingHeight = 0;
  EditorLoop loop;
  std::set<clap_id> timerIds;
  std::map<int, uint32_t> watchedFds;  // descriptor → its loop entry
  std::atomic<bool> fdSupportOffered{true};
  EditorCloseReport report;
  // Guards edits, which process() fills and takeEditEvents() empties, possibly on different
  // threads.
  std::mutex editsLock;
  std::vector<EditEvent> edits;
};

}  // namespace

std::unique_ptr<PluginHost> openClap(const std::string& path, double sampleRate, int maxBlock, OnClose onClose) {
  return std::make_unique<ClapHost>(path, sampleRate, maxBlock, onClose);
}

}  // namespace kelo::hosts
