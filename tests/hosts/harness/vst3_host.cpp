// The VST3 side of the harness, on the travesty interface definitions: factory,
// component with its edit controller and audio processor, MIDI mapping for
// controllers, unit information for the program list, and host objects of our
// own for event lists, parameter changes, state streams, the host application
// and the editor (vst3_editor.cpp).
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

#include "plugin_host.h"
#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"
#include "travesty/unit.h"
#include "vst3_editor.h"

namespace kelo::hosts {
namespace {

// Loads a VST3 bundle into the test process and drives it through the PluginHost interface as a
// host would. The Vst3Host constructor takes the module from its entry point to active processing,
// and the destructor walks back. Values for the processor gather in inputChanges between blocks,
// from setValue, mapped MIDI and editor edits; process() hands them over with the notes, passes
// output values to the controller and empties the queues. The streams, event lists and change
// queues the plug-in sees belong to the host, so their reference counts do nothing.
std::string utf8Of(const int16_t* text) {
  std::string out;
  for (size_t i = 0; text[i] != 0; ++i) {
    // Through uint16_t first: a unit from 0x8000 up is negative as int16_t and would widen to
    // 0xFFFF8000 or more.
    uint32_t cp = static_cast<uint16_t>(text[i]);
    if (cp >= 0xD800 && cp < 0xDC00 && text[i + 1] != 0) {
      // Two units make one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The second unit is consumed here, hence the extra step of i.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Two bytes: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // Three bytes: 0x20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Four bytes, reached only by joined pairs: 0x1F600 becomes F0 9F 98 80.
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Host objects: a pointer to a table of functions first, as the interface wants.
struct StreamTable : v3_funknown {
  // The base supplies the query and reference functions, so the interface's own functions follow
  // them in the table. The other tables below are laid out the same way.
  v3_bstream stream;
};
struct EventListTable : v3_funknown {
  v3_event_list list;
};
struct QueueTable : v3_funknown {
  v3_param_value_queue queue;
};
struct ChangesTable : v3_funknown {
  v3_param_changes changes;
};
struct HandlerTable : v3_funknown {
  v3_component_handler handler;
};

// Refuses each id, v3_funknown included, for objects the plug-in is handed directly. Clearing obj
// keeps the caller from using a stale pointer.
v3_result V3_API noInterface(void*, const v3_tuid, void** obj) {
  *obj = nullptr;
  return V3_NO_INTERFACE;
}
// Serves as both ref and unref: the objects are locals or belong to Vst3Host, so a release by the
// plug-in must not delete them.
uint32_t V3_API staticRef(void*) { return 1; }

// A growing byte buffer with one position shared by reads and writes. The plug-in gets its address
// as a v3_bstream**, so table must stay the first member; saveState and loadState also rely on the
// order table, data when they initialise it.
struct MemoryStream {
  const StreamTable* table;
  std::vector<uint8_t> data;
  size_t position = 0;
  int chunk = 0;  // at most this many bytes per call (0: all)

  static MemoryStream* of(void* self) { return static_cast<MemoryStream*>(self); }
  // With a chunk set the plug-in sees short transfers and has to loop on done: with chunk 7, a
  // request for 20 bytes moves 7.
  int32_t limit(int32_t count) const { return chunk > 0 ? std::min(count, chunk) : count; }

  static v3_result V3_API read(void* self, void* buffer, int32_t count, int32_t* done) {
    MemoryStream* s = of(self);
    // At the end of the data n is 0 and the result is still V3_OK, so the plug-in learns of the
    // end from done alone. Seek clamps and write grows the data, which keeps the position within
    // the size and this difference from wrapping.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(s->limit(count), s->data.size() - s->position));
    std::memcpy(buffer, s->data.data() + s->position, n);
    s->position += n;
    if (done) *done = n;
    return V3_OK;
  }
  static v3_result V3_API write(void* self, void* buffer, int32_t count, int32_t* done) {
    MemoryStream* s = of(self);
    const int32_t n = s->limit(count);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // Overwrites within the data and grows only past its end: 4 bytes at position 6 of 8 stored
    // give a size of 10.
    if (s->position + n > s->data.size()) s->data.resize(s->position + n);
    std::memcpy(s->data.data() + s->position, bytes, n);
    s->position += n;
    if (done) *done = n;
    return V3_OK;
  }
  static v3_result V3_API seek(void* self, int64_t pos, int32_t mode, int64_t* result) {
    MemoryStream* s = of(self);
    const int64_t base = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? s->position : s->data.size();
    // A target outside the data moves to the nearest end and the call still succeeds: with 10
    // bytes, -12 from the end lands on 0 and +5 on 10.
    s->position = static_cast<size_t>(std::clamp<int64_t>(base + pos, 0, s->data.size()));
    if (result) *result = s->position;
    return V3_OK;
  }
  static v3_result V3_API tell(void* self, int64_t* pos) {
    *pos = of(self)->position;
    return V3_OK;
  }
};
// Entries are matched by position, so their order must follow the interface definition and not the
// order of the methods above.
const StreamTable STREAM_TABLE = {
    {noInterface, staticRef, staticRef},
    {MemoryStream::read, MemoryStream::write, MemoryStream::seek, MemoryStream::tell}};

// The notes of one block. Vst3Host keeps one such list and refills it for each process() call; get
// copies an event out, so the plug-in holds no pointer into the vector.
struct EventList {
  const EventListTable* table;
  std::vector<v3_event> events;

  static uint32_t V3_API count(void* self) { return static_cast<EventList*>(self)->events.size(); }
  static v3_result V3_API get(void* self, int32_t index, v3_event* event) {
    EventList* list = static_cast<EventList*>(self);
    if (index < 0 || static_cast<size_t>(index) >= list->events.size()) return V3_INVALID_ARG;
    *event = list->events[index];
    return V3_OK;
  }
  static v3_result V3_API add(void* self, v3_event* event) {
    static_cast<EventList*>(self)->events.push_back(*event);
    return V3_OK;
  }
};
const EventListTable EVENT_LIST_TABLE = {{noInterface, staticRef, staticRef},
                                            {EventList::count, EventList::get, EventList::add}};

// The changes of one parameter within a block, as pairs of sample offset and normalised value.
// Points stay in the order they were added; nothing sorts them.
struct ValueQueue {
  const QueueTable* table;
  v3_param_id id = 0;
  std::vector<std::pair<int32_t, double>> points;

  static ValueQueue* of(void* self) { return static_cast<ValueQueue*>(self); }
  static v3_param_id V3_API paramId(void* self) { return of(self)->id; }
  static int32_t V3_API pointCount(void* self) { return static_cast<int32_t>(of(self)->points.size()); }
  static v3_result V3_API point(void* self, int32_t index, int32_t* offset, double* value) {
    ValueQueue* q = of(self);
    if (index < 0 || static_cast<size_t>(index) >= q->points.size()) return V3_INVALID_ARG;
    *offset = q->points[index].first;
    *value = q->points[index].second;
    return V3_OK;
  }
  static v3_result V3_API addPoint(void* self, int32_t offset, double value, int32_t* index) {
    ValueQueue* q = of(self);
    q->points.emplace_back(offset, value);
    // The new point is at the end, so its index is the size less one.
    if (index) *index = static_cast<int32_t>(q->points.size() - 1);
    return V3_OK;
  }
};

// The changes of a block, one queue for each parameter id. The queues are held by pointer because
// the plug-in keeps using a queue's address while others are added, and growth of the vector would
// move queues stored by value.
struct ParameterChanges {
  const ChangesTable* table;
  std::vector<std::unique_ptr<ValueQueue>> queues;

  static ParameterChanges* of(void* self) { return static_cast<ParameterChanges*>(self); }
  // Defined further down, since a new queue needs QUEUE_TABLE.
  ValueQueue* queueFor(v3_param_id id);
  static int32_t V3_API count(void* self) { return static_cast<int32_t>(of(self)->queues.size()); }
  static v3_param_value_queue** V3_API data(void* self, int32_t index) {
    ParameterChanges* c = of(self);
    if (index < 0 || static_cast<size_t>(index) >= c->queues.size()) return nullptr;
    return reinterpret_cast<v3_param_value_queue**>(c->queues[index].get());
  }
  // How the processor reports output values. Asking again for the same id returns the same queue
  // and index, so points for one parameter stay together.
  static v3_param_value_queue** V3_API add(void* self, v3_param_id* id, int32_t* index) {
    ParameterChanges* c = of(self);
    ValueQueue* q = c->queueFor(*id);
    if (index) {
      for (size_t i = 0; i < c->queues.size(); ++i)
        if (c->queues[i].get() == q) *index = static_cast<int32_t>(i);
    }
    return reinterpret_cast<v3_param_value_queue**>(q);
  }
};

const QueueTable QUEUE_TABLE = {
    {noInterface, staticRef, staticRef},
    {ValueQueue::paramId, ValueQueue::pointCount, ValueQueue::point, ValueQueue::addPoint}};

const ChangesTable CHANGES_TABLE = {{noInterface, staticRef, staticRef},
                                              {ParameterChanges::count, ParameterChanges::data, ParameterChanges::add}};

// Returns the existing queue of this id or appends an empty one. Adding queues only through here
// keeps the ids unique.
ValueQueue* ParameterChanges::queueFor(v3_param_id id) {
  for (auto& q : queues)
    if (q->id == id) return q.get();
  auto q = std::make_unique<ValueQueue>();
  q->table = &QUEUE_TABLE;
  q->id = id;
  queues.push_back(std::move(q));
  return queues.back().get();
}

// The host's side of the controller: restart requests, and the editor's gestures
// and values (DPF's controller passes on what its view sends it).
struct ComponentHandler {
  // First member: the controller gets the handler's address as an interface pointer and reads the
  // table from there.
  const HandlerTable* table;
  int restarts = 0;
  std::function<void(EditEvent::Kind, v3_param_id, double)> onEdit;

  static ComponentHandler* of(void* self) { return static_cast<ComponentHandler*>(self); }
  // Unlike the other host objects in this part, the handler answers queries, for its own interface
  // and v3_funknown. No reference is counted, as it is a member of Vst3Host.
  static v3_result V3_API query(void* self, const v3_tuid iid, void** obj) {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid)) {
      *obj = self;
      return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  static v3_result V3_API begin(void* self, v3_param_id id) {
    // Without a callback the gesture is dropped and still reported as accepted. A begin carries no
    // value, so 0.0 fills the place.
    if (of(self)->onEdit) of(self)->onEdit(EditEvent::BEGIN, id, 0.0);
    return V3_OK;
  }
  static v3_result V3_API perform(void* self, v3_param_id id, double normalized) {
    if (of(self)->onEdit) of(self)->onEdit(EditEvent::VALUE, id, normalized);
    return V3_OK;
  }
  static v3_result V3_API end(void* self, v3_param_id id) {
    if (of(self)->onEdit) of(self)->onEdit(EditEvent::END, id, 0.0);
    return V3_OK;
  }
  // Requests are only counted: the flags are ignored and nothing is read again, so the parameter
  // list stays as the constructor found it.
  static v3_result V3_API restart(void* self, int32_t) {
    ++of(self)->restarts;
    return V3_OK;
  }
};
const HandlerTable HANDLER_TABLE = {
    {ComponentHandler::query, staticRef, staticRef},
    {ComponentHandler::begin, ComponentHandler::perform, ComponentHandler::end, ComponentHandler::restart}};

// Asks a plug-in object for another interface. A result that is not null carries a reference of
// its own, added by the query; null means the object does not offer the interface.
template <typename T>
T** query(void* object, const v3_tuid iid) {
  void* result = nullptr;
  auto** unknown = static_cast<v3_funknown**>(object);
  if ((*unknown)->query_interface(object, iid, &result) != V3_OK) return nullptr;
  return static_cast<T**>(result);
}

// Parameter indexes in the public methods count the entries of parameters, which leaves out hidden
// ones. They can differ from the controller's own indexes, so calls about a value go by param_id.
class Vst3Host final : public PluginHost {
 public:
  Vst3Host(const std::string& bundle, double rate, int maxBlock, OnClose onClose) : sampleRate(rate) {
    // The binary is named after the bundle: for /x/Synth.vst3 the length is 13 - 2 - 6 = 5, which
    // leaves "Synth". The 6 covers the slash and ".vst3", so the path must end in that suffix,
    // without a trailing slash.
    const std::string binary = bundle + "/Contents/x86_64-linux/" +
                               bundle.substr(bundle.find_last_of('/') + 1, bundle.size() - bundle.find_last_of('/') - 6) +
                               ".so";
    // RTLD_NODELETE keeps the module mapped after dlclose, so its static data lives on into a
    // later load in the same process.
    library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | (onClose == OnClose::KEEP_LOADED ? RTLD_NODELETE : 0));
    if (!library) throw std::runtime_error(std::string("cannot load ") + binary + ": " + dlerror());
    auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<const void* (*)()>(dlsym(library, "GetPluginFactory"));
    // The module's entry must succeed before the factory is asked for. A missing symbol and an
    // entry that returns false give the same error.
    if (!moduleEntry || !getFactory || !moduleEntry(library)) throw std::runtime_error("not a VST3 module");
    factory = static_cast<v3_plugin_factory**>(const_cast<void*>(getFactory()));

    v3_class_info info{};
    // Only the first class of the factory is looked at, and it must offer the component interface.
    if (v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK) throw std::runtime_error("no class");
    void* instance = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &instance) != V3_OK)
      throw std::runtime_error("cannot create the component");
    component = static_cast<v3_component**>(instance);
    // The host application: DPF's editor needs it to create the messages its
    // view and controller exchange.
    hostApplication = vst3::newHostApplication();
    // Comes before the queries below: a plug-in may set up its parameters and other parts only
    // when initialised.
    if (v3_cpp_obj_initialize(component, hostApplication) != V3_OK) throw std::runtime_error("initialize");
    controller = query<v3_edit_controller>(component, v3_edit_controller_iid);
    // A component that is its own controller has answered the query above; otherwise the
    // controller is a second object.
    if (!controller) controller = separateController();
    processor = query<v3_audio_processor>(component, v3_audio_processor_iid);
    // MIDI mapping and unit information are optional: null is allowed here, and only a missing
    // controller or processor ends the start.
    midiMapping = query<v3_midi_mapping>(component, v3_midi_mapping_iid);
    units = query<v3_unit_information>(component, v3_unit_information_iid);
    if (!controller || !processor) throw std::runtime_error("no controller or processor");
    connectPoints();
    // Table and callback are in place before the controller learns the handler's address, as it
    // may call from then on.
    handler.table = &HANDLER_TABLE;
    handler.onEdit = [this](EditEvent::Kind kind, v3_param_id id, double normalized) {
      edited(kind, id, normalized);
    };
    v3_cpp_obj(controller)->set_component_handler(controller, reinterpret_cast<v3_component_handler**>(&handler));

    // The plug-in's own parameters: everything the host shows (not hidden).
    const int32_t count = v3_cpp_obj(controller)->get_parameter_count(controller);
    for (int32_t i = 0; i < count; ++i) {
      v3_param_info p{};
      v3_cpp_obj(controller)->get_parameter_info(controller, i, &p);
      // Taken before the hidden check: loadProgram needs this parameter even when the list leaves
      // it out.
      if (p.flags & V3_PARAM_PROGRAM_CHANGE) programParameter = p;
      if (p.flags & V3_PARAM_IS_HIDDEN) continue;
      ParameterInfo d;
      d.id = p.param_id;
      d.name = utf8Of(p.title);
      d.shortName = utf8Of(p.short_title);
      d.unit = utf8Of(p.units);
      // The plain range comes from converting both ends of the normalised one, 0.0 and 1.0.
      d.min = v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, p.param_id, 0.0);
      d.max = v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, p.param_id, 1.0);
      d.defaultValue =
          v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, p.param_id, p.default_normalised_value);
      d.automatable = p.flags & V3_PARAM_CAN_AUTOMATE;
      d.readOnly = p.flags & V3_PARAM_READ_ONLY;
      d.isList = p.flags & V3_PARAM_IS_LIST;
      d.stepCount = p.step_count;
      parameters.push_back(d);
    }

    // The order matters to VST3: setup while the component is inactive, then the buses, then
    // active, then processing. The block size given here is the largest that process() may be
    // called with.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxBlock, rate};
    v3_cpp_obj(processor)->setup_processing(processor, &setup);
    v3_cpp_obj(component)->activate_bus(component, V3_EVENT, V3_INPUT, 0, true);
    v3_cpp_obj(component)->activate_bus(component, V3_AUDIO, V3_OUTPUT, 0, true);
    v3_cpp_obj(component)->set_active(component, true);
    v3_cpp_obj(processor)->set_processing(processor, true);

    // Needed before the first process() call, which passes the plug-in the addresses of these
    // objects.
    events.table = &EVENT_LIST_TABLE;
    inputChanges.table = &CHANGES_TABLE;
    outputChanges.table = &CHANGES_TABLE;
  }

  ~Vst3Host() override {
    // The editor goes first: its view came from the controller, which must still be there to close
    // it.
    editor.reset();
    // The two sides let go of each other while both still exist, before either is terminated.
    disconnectPoints();
    if (processor) {
      // Processing stops before the component becomes inactive, the reverse of the constructor.
      v3_cpp_obj(processor)->set_processing(processor, false);
      v3_cpp_obj(component)->set_active(component, false);
      v3_cpp_obj_unref(processor);
    }
    if (midiMapping) v3_cpp_obj_unref(midiMapping);
    if (controller) {
      // The controller must drop its pointer to handler, which is a member and ends with this
      // object.
      v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
      // A controller that is the component itself is terminated with the component below; doing it
      // here too would end the same object twice.
      if (controllerIsSeparate) v3_cpp_obj_terminate(controller);
      v3_cpp_obj_unref(controller);
    }
    if (component) {
      v3_cpp_obj_terminate(component);
      v3_cpp_obj_unref(component);
    }
    // After the plug-in objects that hold references on it.
    if (hostApplication) v3_cpp_obj_unref(hostApplication);
    if (factory) v3_cpp_obj_unref(factory);
    if (library) {
      // Runs after the factory is released and before dlclose, while the module's code is still
      // mapped. A module without this function is accepted.
      if (auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"))) moduleExit();
      dlclose(library);
    }
  }

  const char* format() const override { return "VST3"; }
  int parameterCount() override { return static_cast<int>(parameters.size()); }
  ParameterInfo parameter(int index) override { return parameters.at(index); }

  double value(int index) override {
    const v3_param_id id = parameters.at(index).id;
    // The controller is asked, not the processor, so a value set since the last block already
    // shows.
    const double normalized = v3_cpp_obj(controller)->get_parameter_normalised(controller, id);
    return v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, id, normalized);
  }

  std::string valueText(int index, double plain) override {
    const v3_param_id id = parameters.at(index).id;
    const double normalized = v3_cpp_obj(controller)->plain_parameter_to_normalised(controller, id, plain);
    // Starts zeroed, so a call that writes nothing gives an empty string. The plain value is only
    // formatted, not set.
    v3_str_128 text{};
    v3_cpp_obj(controller)->get_parameter_string_for_value(controller, id, normalized, text);
    return utf8Of(text);
  }

  // Updates the controller at once and queues the value for the start of the next block. Several
  // calls before one block add several points to the same queue, in call order.
  void setValue(int index, double plain) override {
    const v3_param_id id = parameters.at(index).id;
    const double normalized = v3_cpp_obj(controller)->plain_parameter_to_normalised(controller, id, plain);
    v3_cpp_obj(controller)->set_parameter_normalised(controller, id, normalized);
    inputChanges.queueFor(id)->points.emplace_back(0, normalized);
  }

  // Tells only the controller and queues nothing. The processor gets the value if the plug-in
  // reports it back through the handler's perform, which leads to edited().
  bool setValueFromEditor(int index, double plain) override {
    const v3_param_id id = parameters.at(index).id;
    const double normalized = v3_cpp_obj(controller)->plain_parameter_to_normalised(controller, id, plain);
    return v3_cpp_obj(controller)->set_parameter_normalised(controller, id, normalized) == V3_OK;
  }

  int programCount() override {
    if (!units) return 0;
    v3_program_list_info list{};
    // Only the first program list is counted; a plug-in without units or lists has 0 programs.
    if (v3_cpp_obj(units)->get_program_list_info(units, 0, &list) != V3_OK) return 0;
    return list.programCount;
  }

  // Needs the unit information, so call it only when programCount() is above 0. The list is the
  // one that unit 0 names.
  std::string programName(int index) override {
    v3_unit_info unit{};
    v3_cpp_obj(units)->get_unit_info(units, 0, &unit);
    v3_str_128 name{};
    if (v3_cpp_obj(units)->get_program_name(units, unit.program_list_id, index, name) != V3_OK) return "";
    return utf8Of(name);
  }

  // As hosts select a program: the program change parameter, normalised over the list.
  bool loadProgram(int index) override {
    // programParameter stays zeroed when no parameter carries the flag. The step check also keeps
    // the division below from dividing by zero.
    if (!(programParameter.flags & V3_PARAM_PROGRAM_CHANGE) || programParameter.step_count <= 0) return false;
    // 128 programs have 127 steps: index 127 gives 1.0 and is accepted, while 128 gives about
    // 1.008 and is refused.
    const double normalized = static_cast<double>(index) / programParameter.step_count;
    if (normalized > 1.0) return false;
    return v3_cpp_obj(controller)->set_parameter_normalised(controller, programParameter.param_id, normalized) ==
           V3_OK;
  }

  // A controller as the host's MIDI mapping delivers it: a parameter change.
  bool mapController(uint32_t frame, int channel, int controllerNumber, double normalized) {
    // False means the message has no effect: process() ignores the result, so unmapped controllers
    // are dropped.
    if (!midiMapping) return false;
    v3_param_id id = 0;
    if (v3_cpp_obj(midiMapping)->get_midi_controller_assignment(midiMapping, 0, channel, controllerNumber, &id) !=
        V3_OK)
      return false;
    // The frame becomes the point's offset, so the change keeps its place within the block.
    inputChanges.queueFor(id)->points.emplace_back(frame, normalized);
    return true;
  }

  void process(int frames, const std::vector<MidiMessage>& midi, const Transport* transport, float* left,
               float* right) override {
    // Only the notes are cleared here. inputChanges already holds values set since the last block
    // and must keep them until the call.
    events.events.clear();
    for (const MidiMessage& m : midi) {
      // Status 0x93 splits into kind 0x90 and channel 3.
      const uint8_t kind = m.bytes[0] & 0xF0, channel = m.bytes[0] & 0x0F;
      v3_event e{};
      e.sample_offset = static_cast<int32_t>(m.frame);
      if (kind == 0x90 || kind == 0x80) {
        e.type = kind == 0x90 ? V3_EVENT_NOTE_ON : V3_EVENT_NOTE_OFF;
        if (kind == 0x90) {
          // Velocity is scaled to 0..1, so 127 gives 1.0 and 64 about 0.504. The -1 is the note id
          // and means none was assigned.
          e.note_on = {static_cast<int16_t>(channel), static_cast<int16_t>(m.bytes[1]), 0.0f, m.bytes[2] / 127.0f, 0,
                       -1};
        } else {
          e.note_off = {static_cast<int16_t>(channel), static_cast<int16_t>(m.bytes[1]), m.bytes[2] / 127.0f, -1,
                        0.0f};
        }
        events.events.push_back(e);
      } else if (kind == 0xB0) {
        // VST3 takes controllers as parameter changes and not as input events, so these go through
        // the plug-in's mapping into inputChanges.
        mapController(m.frame, channel, m.bytes[1], m.bytes[2] / 127.0);
      } else if (kind == 0xD0) {
        // Channel pressure has one data byte. Pressure and pitch bend have no MIDI controller
        // number, and VST3 numbers them after the 128 controllers, as 128 and 129.
        mapController(m.frame, channel, 128, m.bytes[1] / 127.0);
      } else if (kind == 0xE0) {
        // The low seven bits come first: bytes 0 and 64 give 64 << 7 = 8192, about 0.50003 of
        // 16383.
        mapController(m.frame, channel, 129, ((m.bytes[2] << 7) | m.bytes[1]) / 16383.0);
      }
    }

    v3_process_context context{};
    if (transport) {
      context.sample_rate = sampleRate;
      // The state bits tell the plug-in which fields it may read. Without musical time, the tempo,
      // signature and bar fields stay zero and unmarked.
      context.state = V3_PROCESS_CTX_CONT_TIME_VALID | (transport->playing ? V3_PROCESS_CTX_PLAYING : 0);
      context.project_time_in_samples = transport->frame;
      context.continuous_time_in_samples = transport->frame;
      if (transport->musicalTime) {
        context.state |= V3_PROCESS_CTX_PROJECT_TIME_VALID | V3_PROCESS_CTX_TEMPO_VALID |
                         V3_PROCESS_CTX_TIME_SIG_VALID | V3_PROCESS_CTX_BAR_POSITION_VALID;
        context.project_time_quarters = transport->quarters;
        // Length of a bar in quarters: 6/8 gives 6 * 4 / 8 = 3.
        const double barLength = transport->numerator * 4.0 / transport->denominator;
        // Start of the current bar: at 7.5 quarters in 6/8, 7.5 / 3 = 2.5 is cut to 2 bars, which
        // gives 6.0.
        context.bar_position_quarters = barLength * static_cast<int64_t>(transport->quarters / barLength);
        context.bpm = transport->bpm;
        context.time_sig_numerator = transport->numerator;
        context.time_sig_denom = transport->denominator;
      }
    }

    // One stereo output over the caller's buffers. These structures are locals, so what the
    // plug-in gets here is valid only during the call.
    float* channels[2] = {left, right};
    v3_audio_bus_buffers output{};
    output.num_channels = 2;
    output.channel_buffers_32 = channels;
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_output_buses = 1;
    data.outputs = &output;
    data.input_params = reinterpret_cast<v3_param_changes**>(&inputChanges);
    data.output_params = reinterpret_cast<v3_param_changes**>(&outputChanges);
    data.input_events = reinterpret_cast<v3_event_list**>(&events);
    // Without a transport the plug-in gets no context at all, which differs from one that is
    // stopped.
    data.ctx = transport ? &context : nullptr;
    v3_cpp_obj(processor)->process(processor, &data);

    // Output parameters as a host takes them: the last point of each queue.
    lastOutputChanges = static_cast<int>(outputChanges.queues.size());
    for (auto& q : outputChanges.queues) {
      // A queue without points has no last value to take, yet it is still counted in
      // lastOutputChanges.
      if (q->points.empty()) continue;
      // This is how a value computed by the processor becomes visible in value(), which reads the
      // controller.
      v3_cpp_obj(controller)->set_parameter_normalised(controller, q->id, q->points.back().second);
      outputValues[q->id] = q->points.back().second;
    }
    // Emptied after the call so that no point is sent again with the next block. This also ends
    // the queues whose addresses the plug-in was given.
    inputChanges.queues.clear();
    outputChanges.queues.clear();
  }

  std::vector<uint8_t> saveState(int chunk) override {
    MemoryStream stream{&STREAM_TABLE};
    stream.chunk = chunk;
    // Saves the component's state only. A refusal gives an empty vector, which looks the same as
    // an empty state.
    if (v3_cpp_obj(component)->get_state(component, reinterpret_cast<v3_bstream**>(&stream)) != V3_OK) return {};
    return stream.data;
  }

  bool loadState(const std::vector<uint8_t>& state, int chunk) override {
    MemoryStream stream{&STREAM_TABLE, state};
    stream.chunk = chunk;
    // The result reports the component's answer alone; the controller is given the state even when
    // the component refuses it.
    const bool ok = v3_cpp_obj(component)->set_state(component, reinterpret_cast<v3_bstream**>(&stream)) == V3_OK;
    // The component has moved the position while reading, and the controller needs the same bytes
    // from the start.
    stream.position = 0;
    v3_cpp_obj(controller)->set_component_state(controller, reinterpret_cast<v3_bstream**>(&stream));
    return ok;
  }

  void* symbol(const char* name) override { return dlsym(library, name); }

  bool openEditor(int x, int y) override {
    // Made on the first opening and kept after closing, so that lastEditorClose() can still
    // answer.
    if (!editor) editor = std::make_unique<vst3::Editor>(controller);
    // The settings are stored in the host and applied on each opening, so they may be chosen
    // before an editor exists.
    editor->holdTimers(editorTimersHeld);
    editor->acceptEventHandlers(editorFdsOffered);
    return editor->open(x, y);
  }
  void closeEditor() override {
    if (editor) editor->close();
  }
  bool editorOpen() override { return editor && editor->isOpen(); }
  unsigned long editorWindow() override { return editor ? editor->window() : 0; }
  void editorSize(uint32_t& width, uint32_t& height) override {
    width = height = 0;
    if (editor) editor->size(width, height);
  }
  void idle() override {
    if (editor) editor->idle();
  }
  EditorCloseReport lastEditorClose() override { return editor ? editor->lastClose() : EditorCloseReport{}; }
  void holdEditorTimers(bool held) override {
    editorTimersHeld = held;
    if (editor) editor->holdTimers(held);
  }
  int editorFdHandlers() override { return editor ? editor->fdHandlerCount() : 0; }
  // Takes effect at the next openEditor(): an editor that already exists is not told, unlike with
  // holdEditorTimers().
  void offerEditorFdSupport(bool offered) override { editorFdsOffered = offered; }

  std::vector<EditEvent> takeEditEvents() override {
    std::vector<RawEdit> raw;
    {
      // Only the swap runs under the lock. The conversion below calls the plug-in, and an edit
      // reported from inside that call would wait forever on a lock still held here.
      std::lock_guard<std::mutex> lock(editsLock);
      raw.swap(edits);
    }
    std::vector<EditEvent> out;
    for (const RawEdit& e : raw) {
      // Stays -1 for a parameter that is not in the list, such as a hidden one; the event is still
      // returned.
      int index = -1;
      for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == e.id) index = static_cast<int>(i);
      // Only VALUE events have something to convert; the begin and end of a gesture give 0.0.
      const double plain = e.kind == EditEvent::VALUE
                               ? v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, e.id, e.normalized)
                               : 0.0;
      out.push_back({e.kind, index, plain});
    }
    return out;
  }

  int restarts() const { return handler.restarts; }
  int outputChangeCount() const { return lastOutputChanges; }

  // Goes over the controller's full list, hidden parameters included, so the count can exceed the
  // automatable entries in parameters.
  int automatable() {
    int count = 0;
    for (int32_t i = 0, n = v3_cpp_obj(controller)->get_parameter_count(controller); i < n; ++i) {
      v3_param_info p{};
      v3_cpp_obj(controller)->get_parameter_info(controller, i, &p);
      if (p.flags & V3_PARAM_CAN_AUTOMATE) ++count;
    }
    return count;
  }

 private:
  // An edit as the plug-in reported it. Finding the index and the plain value waits until
  // takeEditEvents(), which keeps the callback short.
  struct RawEdit {
    EditEvent::Kind kind;
    v3_param_id id;
    double normalized;
  };

  // As hosts record an edit: the value also goes to the processor in the next
  // block, as automation would.
  void edited(EditEvent::Kind kind, v3_param_id id, double normalized) {
    std::lock_guard<std::mutex> lock(editsLock);
    edits.push_back({kind, id, normalized});
    if (kind == EditEvent::VALUE) inputChanges.queueFor(id)->points.emplace_back(0, normalized);
  }

  // A component without a controller inside: the controller class it names, made
  // by the factory and initialised with the host application.
  v3_edit_controller** separateController() {
    v3_tuid cid{};
    if (v3_cpp_obj(component)->get_controller_class_id(component, cid) != V3_OK) return nullptr;
    void* made = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, cid, v3_edit_controller_iid, &made) != V3_OK || !made)
      return nullptr;
    auto** separate = static_cast<v3_edit_controller**>(made);
    // On failure the object is released here: the controller member is still null then, and the
    // destructor would not see it.
    if (v3_cpp_obj_initialize(separate, hostApplication) != V3_OK) {
      v3_cpp_obj_unref(separate);
      return nullptr;
    }
    // Set only after success. It makes connectPoints() join the two sides and the destructor
    // terminate the controller on its own.
    controllerIsSeparate = true;
    return separate;
  }

  // Component and controller talk through connection points where both offer
  // one (DPF: only with a separate controller; its single component offers none).
  void connectPoints() {
    componentPoint = query<v3_connection_point>(component, v3_connection_point_iid);
    controllerPoint = query<v3_connection_point>(controller, v3_connection_point_iid);
    if (componentPoint && controllerPoint && controllerIsSeparate) {
      // Each side is told of the other, because one connect call covers messages in one direction
      // only.
      v3_cpp_obj(componentPoint)->connect(componentPoint, controllerPoint);
      v3_cpp_obj(controllerPoint)->connect(controllerPoint, componentPoint);
      pointsConnected = true;
      return;
    }
    // Not joined, for example when only one side offers a point: the references from the queries
    // go back at once, and disconnectPoints() has nothing to do.
    if (componentPoint) v3_cpp_obj_unref(componentPoint);
    if (controllerPoint) v3_cpp_obj_unref(controllerPoint);
    componentPoint = controllerPoint = nullptr;
  }

  void disconnectPoints() {
    if (!pointsConnected) return;
    // Both directions are undone before either reference is released, so each point still exists
    // when the other lets go of it.
    v3_cpp_obj(componentPoint)->disconnect(componentPoint, controllerPoint);
    v3_cpp_obj(controllerPoint)->disconnect(controllerPoint, componentPoint);
    v3_cpp_obj_unref(componentPoint);
    v3_cpp_obj_unref(controllerPoint);
    componentPoint = controllerPoint = nullptr;
    pointsConnected = false;
  }

  double sampleRate;
  void* library = nullptr;
  v3_plugin_factory** factory = nullptr;
  v3_component** component = nullptr;
  v3_edit_controller** controller = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_midi_mapping** midiMapping = nullptr;
  v3_unit_information** units = nullptr;
  v3_param_info programParameter{};
  std::vector<ParameterInfo> parameters;
  ComponentHandler handler{};
  EventList events{};
  // Input changes gather between blocks and are handed over by process(); output changes are
  // filled by the processor during that call.
  ParameterChanges inputChanges{}, outputChanges{};
  std::map<v3_param_id, double> outputValues;
  int lastOutputChanges = 0;
  v3_funknown** hostApplication = nullptr;
  bool controllerIsSeparate = false;
  v3_connection_point** componentPoint = nullptr;
  v3_connection_point** controllerPoint = nullptr;
  bool pointsConnected = false;
  // Guards edits, which the handler's callback fills and takeEditEvents() empties.
  std::mutex editsLock;
  std::vector<RawEdit> edits;
  bool editorTimersHeld = false;
  bool editorFdsOffered = true;
  std::unique_ptr<vst3::Editor> editor;  // last: closed before the plug-in goes
};

}  // namespace

std::unique_ptr<PluginHost> openVst3(const std::string& bundlePath, double sampleRate, int maxBlock,
                                     OnClose onClose) {
  // A failed start leaves the constructor as an exception, so the caller does not get a null
  // pointer.
  return std::make_unique<Vst3Host>(bundlePath, sampleRate, maxBlock, onClose);
}

// The cast is unchecked, here and in the two functions below: host must come from openVst3().
int vst3RestartCount(PluginHost& host) { return static_cast<Vst3Host&>(host).restarts(); }
int vst3AutomatableCount(PluginHost& host) { return static_cast<Vst3Host&>(host).automatable(); }
int vst3LastOutputChanges(PluginHost& host) { return static_cast<Vst3Host&>(host).outputChangeCount(); }

}  // namespace kelo::hosts
