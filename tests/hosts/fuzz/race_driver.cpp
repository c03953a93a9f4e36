// The race benchmark's driver: tests/hosts/fuzz/race builds it with the plug-in
// under ThreadSanitizer. A benchmark, not a test: `make test` never builds it.
//
// One instance, two threads, as a host runs a plug-in: the audio thread calls
// process() block after block (notes, automation, a playing transport), while the
// host thread saves and loads states (pad recordings, "note" and "once"),
// changes programs and (VST3) sets and reads parameter values through the edit
// controller. What ThreadSanitizer sees is the result; the driver only prints
// what it did.
//
//   kelo_race_driver --format VST3|CLAP [--seconds N] [--seed S] [--plugins DIR]
//
// --plugins DIR takes Kelo.vst3 and Kelo.clap from DIR instead of this build's.
//
// CLAP goes through the host harness (process on one thread, the state calls on
// the other: no harness data is shared between them). VST3 needs the controller
// from the host thread, which the harness keeps to itself, so this file hosts
// the VST3 binary on its own, on the interface definitions DPF ships.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kelo_descriptors.h"
#include "plugin_host.h"
#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rng = std::mt19937_64;

constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;
constexpr int PROGRAMS = 73;

int between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// ---------------------------------------------------------------------------
// What the host thread loads: valid states, as a host restores a project or the
// editor sends notes and recordings.

using kelo::hosts::base64;

// The framework's state stream: texts ended by zeros, program, states, parameters, 0xFE.
Bytes stateStream(Rng& rng, bool program, bool states, bool parameters) {
  Bytes out;
  auto put = [&out](const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  };
  if (program) {
    put("__dpf_program__");
    put(std::to_string(between(rng, 0, PROGRAMS - 1)));
  }
  if (states) {
    put("__dpf_state_begin__");
    put("note");
    put(std::to_string(between(rng, 36, 43)) + " " + std::to_string(uniform(rng, 0.0, 1.0)));
    put("once");
    put(std::to_string(between(rng, 0, 4)));
    for (int pad = 1; pad <= 8; ++pad) {
      if (between(rng, 0, 2) != 0) continue;
      std::string samples;
      for (int i = between(rng, 1, 4000); i > 0; --i) {
        const float x = static_cast<float>(uniform(rng, -1.0, 1.0));
        samples.append(reinterpret_cast<const char*>(&x), 4);
      }
      put("pad" + std::to_string(pad));
      put("s1|" + base64("rec") + "|" + base64(samples));
    }
    put("__dpf_state_end__");
  }
  if (parameters) {
    put("__dpf_parameters_begin__");
    put("pluginRhythm");
    put(std::to_string(between(rng, 0, 1)));
    put("pluginWritePattern");  // every change asks for a pattern file (a worker thread)
    put(std::to_string(between(rng, 0, 1)));
    for (int n = between(rng, 1, 20); n > 0; --n) {
      const kelo::ParamDescriptor& d = kelo::PARAM_DESCRIPTORS[between(rng, 0, kelo::PARAM_COUNT - 1)];
      put(d.key);
      put(d.kind == kelo::KIND_LIST ? std::to_string(between(rng, 0, d.count - 1))
                                    : std::to_string(uniform(rng, d.min, d.max)));
    }
    put("__dpf_parameters_end__");
  }
  out.push_back(0xFE);
  out.push_back(0);
  return out;
}

// The notes of one block: sometimes a few pads at random frames.
std::vector<std::pair<int, int>> blockNotes(Rng& rng) {  // (frame, note)
  std::vector<std::pair<int, int>> notes;
  if (between(rng, 0, 3) == 0) {
    for (int n = between(rng, 1, 4); n > 0; --n) notes.emplace_back(between(rng, 0, BLOCK - 1), between(rng, 36, 43));
    std::sort(notes.begin(), notes.end());
  }
  return notes;
}

// ---------------------------------------------------------------------------
// The VST3 binary, hosted here: component, processor and edit controller, with
// host objects for the event list, parameter changes and state streams.

v3_result V3_API noInterface(void*, const v3_tuid, void** obj) {
  *obj = nullptr;
  return V3_NO_INTERFACE;
}
uint32_t V3_API staticRef(void*) { return 1; }

struct StreamTable : v3_funknown {
  v3_bstream stream;
};
struct MemoryStream {
  const StreamTable* table;
  Bytes data;
  size_t position = 0;

  static MemoryStream* of(void* self) { return static_cast<MemoryStream*>(self); }
  static v3_result V3_API read(void* self, void* buffer, int32_t count, int32_t* done) {
    MemoryStream* s = of(self);
    const size_t n = std::min<size_t>(std::max(count, 0), s->data.size() - s->position);
    std::memcpy(buffer, s->data.data() + s->position, n);
    s->position += n;
    if (done) *done = static_cast<int32_t>(n);
    return V3_OK;
  }
  static v3_result V3_API write(void* self, void* buffer, int32_t count, int32_t* done) {
    MemoryStream* s = of(self);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    s->data.insert(s->data.end(), bytes, bytes + std::max(count, 0));
    if (done) *done = count;
    return V3_OK;
  }
  static v3_result V3_API seek(void* self, int64_t pos, int32_t mode, int64_t* result) {
    MemoryStream* s = of(self);
    const int64_t base = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? s->position : s->data.size();
    s->position = static_cast<size_t>(std::clamp<int64_t>(base + pos, 0, s->data.size()));
    if (result) *result = s->position;
    return V3_OK;
  }
  static v3_result V3_API tell(void* self, int64_t* pos) {
    *pos = of(self)->position;
    return V3_OK;
  }
};
const StreamTable STREAM_TABLE = {{noInterface, staticRef, staticRef},
                                  {MemoryStream::read, MemoryStream::write, MemoryStream::seek, MemoryStream::tell}};

struct EventListTable : v3_funknown {
  v3_event_list list;
};
struct EventList {
  const EventListTable* table;
  std::vector<v3_event> events;

  static uint32_t V3_API count(void* self) { return static_cast<uint32_t>(static_cast<EventList*>(self)->events.size()); }
  static v3_result V3_API get(void* self, int32_t index, v3_event* event) {
    EventList* list = static_cast<EventList*>(self);
    if (index < 0 || static_cast<size_t>(index) >= list->events.size()) return V3_INVALID_ARG;
    *event = list->events[index];
    return V3_OK;
  }
  static v3_result V3_API add(void*, v3_event*) { return V3_OK; }
};
const EventListTable EVENT_LIST_TABLE = {{noInterface, staticRef, staticRef},
                                         {EventList::count, EventList::get, EventList::add}};

// Parameter changes of one value for one parameter (automation on the audio
// thread), or, as the output, a sink that takes every point and keeps none.
struct QueueTable : v3_funknown {
  v3_param_value_queue queue;
};
struct ValueQueue {
  const QueueTable* table;
  v3_param_id id = 0;
  double value = 0.0;

  static ValueQueue* of(void* self) { return static_cast<ValueQueue*>(self); }
  static v3_param_id V3_API paramId(void* self) { return of(self)->id; }
  static int32_t V3_API pointCount(void*) { return 1; }
  static v3_result V3_API point(void* self, int32_t index, int32_t* offset, double* value) {
    if (index != 0) return V3_INVALID_ARG;
    *offset = 0;
    *value = of(self)->value;
    return V3_OK;
  }
  static v3_result V3_API addPoint(void*, int32_t, double, int32_t* index) {
    if (index) *index = 0;
    return V3_OK;
  }
};
const QueueTable QUEUE_TABLE = {{noInterface, staticRef, staticRef},
                                {ValueQueue::paramId, ValueQueue::pointCount, ValueQueue::point, ValueQueue::addPoint}};

struct ChangesTable : v3_funknown {
  v3_param_changes changes;
};
struct ParameterChanges {
  const ChangesTable* table;
  ValueQueue* queue = nullptr;
  int32_t count = 0;  // 0 or 1 (the queue)

  static ParameterChanges* of(void* self) { return static_cast<ParameterChanges*>(self); }
  static int32_t V3_API size(void* self) { return of(self)->count; }
  static v3_param_value_queue** V3_API data(void* self, int32_t index) {
    return index == 0 && of(self)->count > 0 ? reinterpret_cast<v3_param_value_queue**>(of(self)->queue) : nullptr;
  }
  static v3_param_value_queue** V3_API add(void* self, v3_param_id*, int32_t* index) {
    if (index) *index = 0;
    return reinterpret_cast<v3_param_value_queue**>(of(self)->queue);
  }
};
const ChangesTable CHANGES_TABLE = {{noInterface, staticRef, staticRef},
                                    {ParameterChanges::size, ParameterChanges::data, ParameterChanges::add}};

template <typename T>
T** query(void* object, const v3_tuid iid) {
  void* result = nullptr;
  auto** unknown = static_cast<v3_funknown**>(object);
  if ((*unknown)->query_interface(object, iid, &result) != V3_OK) return nullptr;
  return static_cast<T**>(result);
}

class Vst3Instance {
 public:
  explicit Vst3Instance(const std::string& bundle) {
    const std::string binary = bundle + "/Contents/x86_64-linux/Kelo.so";
    library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("cannot load ") + binary + ": " + dlerror());
    auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<const void* (*)()>(dlsym(library, "GetPluginFactory"));
    if (!moduleEntry || !getFactory || !moduleEntry(library)) throw std::runtime_error("not a VST3 module");
    factory = static_cast<v3_plugin_factory**>(const_cast<void*>(getFactory()));
    v3_class_info info{};
    void* instance = nullptr;
    if (v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK ||
        v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &instance) != V3_OK)
      throw std::runtime_error("cannot create the component");
    component = static_cast<v3_component**>(instance);
    if (v3_cpp_obj_initialize(component, nullptr) != V3_OK) throw std::runtime_error("initialize");
    controller = query<v3_edit_controller>(component, v3_edit_controller_iid);
    processor = query<v3_audio_processor>(component, v3_audio_processor_iid);
    if (!controller || !processor) throw std::runtime_error("no controller or processor");

    for (int32_t i = 0, n = v3_cpp_obj(controller)->get_parameter_count(controller); i < n; ++i) {
      v3_param_info p{};
      v3_cpp_obj(controller)->get_parameter_info(controller, i, &p);
      if (p.flags & V3_PARAM_PROGRAM_CHANGE) program = p;
      if (!(p.flags & (V3_PARAM_IS_HIDDEN | V3_PARAM_READ_ONLY))) parameters.push_back(p.param_id);
    }

    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, BLOCK, RATE};
    v3_cpp_obj(processor)->setup_processing(processor, &setup);
    v3_cpp_obj(component)->activate_bus(component, V3_EVENT, V3_INPUT, 0, true);
    v3_cpp_obj(component)->activate_bus(component, V3_AUDIO, V3_OUTPUT, 0, true);
    v3_cpp_obj(component)->set_active(component, true);
    v3_cpp_obj(processor)->set_processing(processor, true);
  }

  ~Vst3Instance() {
    v3_cpp_obj(processor)->set_processing(processor, false);
    v3_cpp_obj(component)->set_active(component, false);
    v3_cpp_obj_unref(processor);
    v3_cpp_obj_unref(controller);
    v3_cpp_obj_terminate(component);
    v3_cpp_obj_unref(component);
    v3_cpp_obj_unref(factory);
    if (auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"))) moduleExit();
    dlclose(library);
  }

  // The audio thread: one block with notes, automation of one parameter (id 0:
  // none) and the transport at `quarters`, playing at 120 beats per minute.
  void process(const std::vector<std::pair<int, int>>& notes, v3_param_id automated, double normalized,
               double quarters, int64_t frame, float* left, float* right) {
    EventList events{&EVENT_LIST_TABLE};
    for (const auto& [offset, note] : notes) {
      v3_event e{};
      e.sample_offset = offset;
      e.type = V3_EVENT_NOTE_ON;
      e.note_on = {0, static_cast<int16_t>(note), 0.0f, 0.8f, 0, -1};
      events.events.push_back(e);
    }
    ValueQueue inQueue{&QUEUE_TABLE, automated, normalized}, outQueue{&QUEUE_TABLE};
    ParameterChanges in{&CHANGES_TABLE, &inQueue, automated != 0 ? 1 : 0}, out{&CHANGES_TABLE, &outQueue, 0};

    v3_process_context context{};
    context.sample_rate = RATE;
    context.state = V3_PROCESS_CTX_CONT_TIME_VALID | V3_PROCESS_CTX_PLAYING | V3_PROCESS_CTX_PROJECT_TIME_VALID |
                    V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_TIME_SIG_VALID | V3_PROCESS_CTX_BAR_POSITION_VALID;
    context.project_time_in_samples = context.continuous_time_in_samples = frame;
    context.project_time_quarters = quarters;
    context.bar_position_quarters = 4.0 * std::floor(quarters / 4.0);
    context.bpm = 120.0;
    context.time_sig_numerator = context.time_sig_denom = 4;

    float* channels[2] = {left, right};
    v3_audio_bus_buffers output{};
    output.num_channels = 2;
    output.channel_buffers_32 = channels;
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = BLOCK;
    data.num_output_buses = 1;
    data.outputs = &output;
    data.input_params = reinterpret_cast<v3_param_changes**>(&in);
    data.output_params = reinterpret_cast<v3_param_changes**>(&out);
    data.input_events = reinterpret_cast<v3_event_list**>(&events);
    data.ctx = &context;
    v3_cpp_obj(processor)->process(processor, &data);
  }

  // The host thread.
  Bytes saveState() {
    MemoryStream stream{&STREAM_TABLE};
    v3_cpp_obj(component)->get_state(component, reinterpret_cast<v3_bstream**>(&stream));
    return stream.data;
  }
  void loadState(const Bytes& state) {
    MemoryStream stream{&STREAM_TABLE, state};
    v3_cpp_obj(component)->set_state(component, reinterpret_cast<v3_bstream**>(&stream));
    stream.position = 0;
    v3_cpp_obj(controller)->set_component_state(controller, reinterpret_cast<v3_bstream**>(&stream));
  }
  void selectProgram(int index) {
    if (program.step_count > 0)
      v3_cpp_obj(controller)->set_parameter_normalised(controller, program.param_id,
                                                       static_cast<double>(index) / program.step_count);
  }
  void setValue(v3_param_id id, double normalized) {
    v3_cpp_obj(controller)->set_parameter_normalised(controller, id, normalized);
  }
  double value(v3_param_id id) { return v3_cpp_obj(controller)->get_parameter_normalised(controller, id); }

  std::vector<v3_param_id> parameters;  // visible and writable

 private:
  void* library = nullptr;
  v3_plugin_factory** factory = nullptr;
  v3_component** component = nullptr;
  v3_edit_controller** controller = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_param_info program{};
};

// ---------------------------------------------------------------------------
// The two threads

struct Tally {
  std::atomic<long> blocks{0};
  long saves = 0, loads = 0, programs = 0, values = 0;
};

template <typename Process>
void audioThread(uint64_t seed, const std::atomic<bool>& stop, Tally& tally, Process&& process) {
  Rng rng(seed);
  std::vector<float> left(BLOCK), right(BLOCK);
  for (int64_t frame = 0; !stop.load(std::memory_order_relaxed); frame += BLOCK) {
    process(rng, blockNotes(rng), frame * 2.0 / RATE, frame, left.data(), right.data());
    tally.blocks.fetch_add(1, std::memory_order_relaxed);
  }
}

// The host thread's work until the time is up; state, program and (VST3) value calls.
template <typename Save, typename Load, typename Program, typename Value>
void hostThread(uint64_t seed, double seconds, Tally& tally, Save&& save, Load&& load, Program&& program,
                Value&& value) {
  Rng rng(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    switch (between(rng, 0, 5)) {
      case 0: save(); ++tally.saves; break;
      case 1:
      case 2: load(stateStream(rng, between(rng, 0, 1) == 0, true, between(rng, 0, 1) == 0)); ++tally.loads; break;
      case 3: program(between(rng, 0, PROGRAMS - 1)); ++tally.programs; break;
      default: tally.values += value(rng); break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(between(rng, 0, 2000)));
  }
}

int run(const std::string& format, double seconds, uint64_t seed, const std::string& plugins) {
  Tally tally;
  std::atomic<bool> stop{false};
  if (format == "VST3") {
    Vst3Instance plugin(plugins + "/Kelo.vst3");
    std::thread audio([&] {
      audioThread(seed, stop, tally, [&](Rng& rng, const auto& notes, double quarters, int64_t frame, float* l, float* r) {
        // Automation now and then, of a parameter of the host's list.
        const bool automate = between(rng, 0, 7) == 0;
        const v3_param_id id = automate ? plugin.parameters[between(rng, 0, static_cast<int>(plugin.parameters.size()) - 1)] : 0;
        plugin.process(notes, id, uniform(rng, 0.0, 1.0), quarters, frame, l, r);
      });
    });
    hostThread(
        seed + 1, seconds, tally, [&] { plugin.saveState(); }, [&](const Bytes& s) { plugin.loadState(s); },
        [&](int p) { plugin.selectProgram(p); },
        [&](Rng& rng) {
          // A host's editor or automation playback on its own thread: values set and read back.
          const int n = between(rng, 1, 16);
          for (int i = 0; i < n; ++i) {
            const v3_param_id id = plugin.parameters[between(rng, 0, static_cast<int>(plugin.parameters.size()) - 1)];
            plugin.setValue(id, uniform(rng, 0.0, 1.0));
            plugin.value(id);
          }
          return n;
        });
    stop.store(true);
    audio.join();
  } else {
    std::unique_ptr<kelo::hosts::PluginHost> host = kelo::hosts::openClap(plugins + "/Kelo.clap", RATE, BLOCK);
    std::thread audio([&] {
      audioThread(seed, stop, tally, [&](Rng& rng, const auto& notes, double quarters, int64_t frame, float* l, float* r) {
        // Automation arrives as parameter events of the block, on this thread.
        if (between(rng, 0, 7) == 0) {
          const int index = between(rng, 0, host->parameterCount() - 1);
          const kelo::hosts::ParameterInfo p = host->parameter(index);
          if (!p.readOnly) host->setValue(index, uniform(rng, p.min, p.max));
        }
        std::vector<kelo::hosts::MidiMessage> midi;
        for (const auto& [offset, note] : notes) midi.push_back(kelo::hosts::midi(offset, 0x90, note, 100));
        kelo::hosts::Transport transport;
        transport.playing = true;
        transport.quarters = quarters;
        transport.frame = frame;
        host->process(BLOCK, midi, &transport, l, r);
      });
    });
    hostThread(
        seed + 1, seconds, tally, [&] { host->saveState(); }, [&](const Bytes& s) { host->loadState(s); },
        [&](int p) {
          // CLAP has no program list: a program arrives inside a state.
          const std::string text = "__dpf_program__" + std::string(1, '\0') + std::to_string(p);
          Bytes s(text.begin(), text.end());
          s.insert(s.end(), {0, 0xFE, 0});
          host->loadState(s);
        },
        [](Rng&) { return 0; });
    stop.store(true);
    audio.join();
  }
  std::printf("%s: %.0f s: %ld blocks on the audio thread; on the host thread %ld saves, %ld loads, %ld program "
              "changes, %ld values set and read\n",
              format.c_str(), seconds, tally.blocks.load(), tally.saves, tally.loads, tally.programs, tally.values);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string format, plugins = KELO_PLUGINS_DIR;
  double seconds = 20.0;
  uint64_t seed = 1;
  bool usage = argc % 2 == 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--format")
      format = argv[i + 1];
    else if (arg == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (arg == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (arg == "--plugins")
      plugins = argv[i + 1];
    else
      usage = true;
  }
  if (usage || (format != "VST3" && format != "CLAP")) {
    std::fprintf(stderr, "usage: kelo_race_driver --format VST3|CLAP [--seconds N] [--seed S] [--plugins DIR]\n");
    return 2;
  }
  try {
    return run(format, seconds, seed, plugins);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelo_race_driver: %s\n", e.what());
    return 2;
  }
}
