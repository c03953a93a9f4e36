// The CLAP side of the harness, on the clap headers DPF ships: entry, factory,
// plug-in, the params and state extensions, and event lists of our own.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "clap/entry.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin-factory.h"
#include "plugin_host.h"

namespace kelo::hosts {
namespace {

const void* CLAP_ABI hostExtension(const clap_host_t*, const char*) { return nullptr; }
void CLAP_ABI hostRequest(const clap_host_t*) {}

union AnyEvent {
  clap_event_header_t header;
  clap_event_midi_t midi;
  clap_event_param_value_t param;
};

struct InputEvents {
  clap_input_events_t list;
  std::vector<AnyEvent> events;

  InputEvents() : list{this, size, get} {}
  static uint32_t CLAP_ABI size(const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->events.size());
  }
  static const clap_event_header_t* CLAP_ABI get(const clap_input_events_t* list, uint32_t index) {
    const InputEvents* self = static_cast<const InputEvents*>(list->ctx);
    return index < self->events.size() ? &self->events[index].header : nullptr;
  }
};

struct OutputEvents {
  clap_output_events_t list;
  std::vector<clap_event_param_value_t> values;

  OutputEvents() : list{this, push} {}
  static bool CLAP_ABI push(const clap_output_events_t* list, const clap_event_header_t* event) {
    OutputEvents* self = static_cast<OutputEvents*>(list->ctx);
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE)
      self->values.push_back(*reinterpret_cast<const clap_event_param_value_t*>(event));
    return true;
  }
};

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
    const uint64_t n = std::min<uint64_t>(s->limit(size), s->data.size() - s->position);
    std::memcpy(buffer, s->data.data() + s->position, n);
    s->position += n;
    return static_cast<int64_t>(n);
  }
  static int64_t CLAP_ABI write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    Stream* s = static_cast<Stream*>(stream->ctx);
    const uint64_t n = s->limit(size);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    s->data.insert(s->data.end(), bytes, bytes + n);
    return static_cast<int64_t>(n);
  }
};

class ClapHost final : public PluginHost {
 public:
  ClapHost(const std::string& path, double rate, int maxBlock, OnClose onClose) {
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (onClose == OnClose::KEEP_LOADED ? RTLD_NODELETE : 0));
    if (!library) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
    entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    if (!entry || !entry->init(path.c_str())) throw std::runtime_error("not a CLAP module");
    auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || factory->get_plugin_count(factory) < 1) throw std::runtime_error("no plug-in");
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    host = clap_host_t{CLAP_VERSION, this, "kelo-harness", "Kelo", "", "1", hostExtension, hostRequest,
                       hostRequest, hostRequest};
    plugin = factory->create_plugin(factory, &host, descriptor->id);
    if (!plugin || !plugin->init(plugin)) throw std::runtime_error("cannot create the plug-in");
    params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    if (!params || !state) throw std::runtime_error("no params or state extension");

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
    if (!plugin->activate(plugin, rate, 1, static_cast<uint32_t>(maxBlock)) || !plugin->start_processing(plugin))
      throw std::runtime_error("cannot activate");
  }

  ~ClapHost() override {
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

  void setValue(int index, double plain) override {
    AnyEvent e{};
    e.param.header = {sizeof(clap_event_param_value_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param.param_id = parameters.at(index).id;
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
    in.events = pending;
    pending.clear();
    for (const MidiMessage& m : midi) {
      AnyEvent e{};
      e.midi.header = {sizeof(clap_event_midi_t), m.frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
      e.midi.port_index = 0;
      std::memcpy(e.midi.data, m.bytes, 3);
      if (m.size < 3) e.midi.data[2] = 0;
      in.events.push_back(e);
    }
    std::stable_sort(in.events.begin(), in.events.end(),
                     [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });

    clap_event_transport_t clock{};
    if (transport) {
      clock.header = {sizeof(clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
      clock.flags = transport->playing ? CLAP_TRANSPORT_IS_PLAYING : 0;
      if (transport->musicalTime) {
        clock.flags |= CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
        clock.song_pos_beats = std::llround(transport->quarters * CLAP_BEATTIME_FACTOR);
        clock.tempo = transport->bpm;
        const double barLength = transport->numerator * 4.0 / transport->denominator;
        const int64_t bar = static_cast<int64_t>(std::floor(transport->quarters / barLength));
        clock.bar_start = std::llround(bar * barLength * CLAP_BEATTIME_FACTOR);
        clock.bar_number = static_cast<int32_t>(bar);
        clock.tsig_num = static_cast<uint16_t>(transport->numerator);
        clock.tsig_denom = static_cast<uint16_t>(transport->denominator);
      }
    }

    float* channels[2] = {left, right};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    OutputEvents out;
    clap_process_t data{};
    data.steady_time = transport ? transport->frame : steadyTime;
    data.frames_count = static_cast<uint32_t>(frames);
    data.transport = transport ? &clock : nullptr;
    data.audio_outputs = &output;
    data.audio_outputs_count = 1;
    data.in_events = &in.list;
    data.out_events = &out.list;
    plugin->process(plugin, &data);
    steadyTime += frames;
  }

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

 private:
  void* library = nullptr;
  const clap_plugin_entry_t* entry = nullptr;
  clap_host_t host{};
  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_params_t* params = nullptr;
  const clap_plugin_state_t* state = nullptr;
  std::vector<ParameterInfo> parameters;
  std::vector<AnyEvent> pending;
  int64_t steadyTime = 0;
};

}  // namespace

std::unique_ptr<PluginHost> openClap(const std::string& path, double sampleRate, int maxBlock, OnClose onClose) {
  return std::make_unique<ClapHost>(path, sampleRate, maxBlock, onClose);
}

}  // namespace kelo::hosts
