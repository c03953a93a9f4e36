// lv2_bench: LV2 plug-ins side by side under one MIDI load, loaded with lilv as
// a host loads them. Every plug-in gets the same notes at the same frames; their
// blocks are interleaved (each block: every plug-in in turn, the order turning
// each block), so a busy moment of the machine hits all of them alike. Per
// plug-in it prints the mean, the 99th percentile and the worst block time
// (CPU time of the processing thread, and wall time), and the blocks that took
// more than three times the mean, with what happened in them.
// A program, not a test: nothing here is asserted by the test suite.
//
//   lv2_bench [options] URI [URI ...]    (see USAGE)
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char USAGE[] =
    "Usage: lv2_bench [options] URI [URI ...]\n"
    "Runs each LV2 plug-in under the same MIDI load, block by block in turn, and prints\n"
    "the mean, 99th percentile and worst block time of each.\n"
    "  --bundle PATH        load this bundle too (besides LV2_PATH), e.g. build/plugins/Kelo.lv2\n"
    "  --notes URI=A,B,C,D  the four notes struck on that plug-in (default 36,38,42,46); URI=auto:\n"
    "                       the first four notes it answers with sound (see --sounding-notes)\n"
    "  --seconds S          audio per plug-in (default 60)\n"
    "  --rate HZ            sample rate (default 48000)\n"
    "  --block N            frames per block (default 256)\n"
    "  --bpm B              tempo of the strikes (default 120)\n"
    "  --strikes N          strikes of every note per sixteenth (default 2)\n"
    "  --velocity V         MIDI velocity (default 100)\n"
    "  --gap FROM:TO        seconds without notes (default 20:32: long enough for tails and\n"
    "                       effects to go quiet, so they are measured waking up again)\n"
    "  --set URI:SYMBOL=VALUE@SECONDS\n"
    "                       set a control input of one plug-in at a time (repeatable)\n"
    "  --sounding-notes     instead: strike every note 0-127 alone on a fresh block run and\n"
    "                       list the ones each plug-in answers with sound\n";

// Counts the CPU time of the calling thread alone, so work done on a Worker thread, and time spent
// preempted, stays out of it. Two readings can be subtracted only if the same thread took both.
double cpuNow() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Monotonic time, so setting the system clock cannot bend a measurement. Unlike cpuNow it also
// counts the time the thread spent waiting or preempted.
double wallNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// URIDs for the plug-ins, shared by all of them (set up before any runs).
class UridMap {
 public:
  // An id is the URI's position in uris plus one: the third new URI is stored at uris[2] and gets
  // 3. Counting from 1 leaves 0 free, which LV2 reserves for "no URID". A URI seen before gets its
  // old id back. The lock is there because plug-ins may map from their worker threads too.
  LV2_URID map(const char* uri) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = ids.find(uri);
    if (it != ids.end()) return it->second;
    uris.push_back(uri);
    return ids[uri] = static_cast<LV2_URID>(uris.size());
  }
  const char* unmap(LV2_URID id) {
    std::lock_guard<std::mutex> lock(mutex);
    // Ids that were never handed out, 0 among them, give null. The pointer stays good after the
    // lock is released, since entries are never removed or changed.
    return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
  }

 private:
  std::mutex mutex;
  std::map<std::string, LV2_URID> ids;
  std::deque<std::string> uris;  // stable addresses for unmap
};

// Goes to stderr to keep plug-in messages out of the report on stdout. The handle and the message
// type are ignored, and the result is vfprintf's character count, as the log extension expects.
int logPrintf(LV2_Log_Handle, LV2_URID, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vfprintf(stderr, format, args);
  va_end(args);
  return n;
}

int logVprintf(LV2_Log_Handle, LV2_URID, const char* format, va_list args) {
  return std::vfprintf(stderr, format, args);
}

// The host side of the worker extension: requests go to a thread of their own,
// responses are handed back before the plug-in's next block.
class Worker {
 public:
  ~Worker() { stop(); }

  // The instance and interface must be set before the thread exists, because loop() reads them
  // without the lock. Requests queued while the plug-in was being instantiated are picked up at
  // once: the wait in loop() tests the queue before it sleeps.
  void start(LilvInstance* instance, const LV2_Worker_Interface* interface) {
    this->instance = instance;
    this->interface = interface;
    thread = std::thread([this] { loop(); });
  }

  // A job already running is finished, but requests still queued are dropped, as loop() tests
  // stopping first. After the join no worker code touches the instance any more. Calling it a
  // second time does nothing further, so the destructor may follow an explicit stop.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  LV2_Worker_Status schedule(uint32_t size, const void* data) {
    if (interface == nullptr) {
      // Before the instance exists (a plug-in scheduling from instantiate): later.
      std::lock_guard<std::mutex> lock(mutex);
      requests.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
      return LV2_WORKER_SUCCESS;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The bytes are copied because the caller may reuse its buffer as soon as this returns,
      // while the job runs later on the other thread.
      requests.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    wake.notify_all();
    return LV2_WORKER_SUCCESS;
  }

  // In the processing thread, after run(): the responses, then end_run.
  void deliver() {
    if (interface == nullptr) return;
    std::deque<std::vector<uint8_t>> ready;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Taking the whole queue in one swap keeps the lock short and leaves it free during
      // work_response, from which a plug-in may schedule again. Calling it with the lock held
      // would deadlock in schedule().
      ready.swap(responses);
    }
    for (auto& response : ready) {
      if (interface->work_response) {
        interface->work_response(lilv_instance_get_handle(instance), static_cast<uint32_t>(response.size()),
                                 response.data());
      }
    }
    // Called after each block, also when there was no response; the extension makes this function
    // optional, hence the test.
    if (interface->end_run) interface->end_run(lilv_instance_get_handle(instance));
  }

  // Waits until every request made so far has its response (set-up only).
  void drain() {
    // Polls at most 500 times, 10 ms apart, so it gives up after about 5 s without reporting it.
    // Both conditions are needed: a job in progress has already left the queue, and only busy
    // shows it.
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (requests.empty() && !busy) break;
      }
      wake.notify_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  // Called by the plug-in from inside work(), on the worker thread. It copies the data and takes
  // the same mutex as loop(), which is why loop() must not hold it during the job.
  static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    auto* self = static_cast<Worker*>(handle);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->responses.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return LV2_WORKER_SUCCESS;
  }

  void loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !requests.empty(); });
      if (stopping) return;
      std::vector<uint8_t> request = std::move(requests.front());
      requests.pop_front();
      // Set under the same lock that removed the request, so drain() can never see an empty queue
      // and an idle worker while this job is still to be done.
      busy = true;
      // Released for the length of the job: the processing thread can go on scheduling without
      // waiting for slow work such as loading files, and respond() can take the lock.
      lock.unlock();
      interface->work(lilv_instance_get_handle(instance), respond, this, static_cast<uint32_t>(request.size()),
                      request.data());
      lock.lock();
      busy = false;
    }
  }

  LilvInstance* instance = nullptr;
  const LV2_Worker_Interface* interface = nullptr;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::vector<uint8_t>> requests, responses;
  bool stopping = false, busy = false;
};

// The handle is the Worker pointer that Plugin stores in its schedule member.
LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
  return static_cast<Worker*>(handle)->schedule(size, data);
}

struct Config {
  std::vector<std::string> bundles;
  std::vector<std::string> uris;
  // Keyed by plug-in URI. An empty list stands for "auto"; a URI without an entry gets the default
  // four notes in main.
  std::map<std::string, std::vector<int>> notes;
  double seconds = 60, rate = 48000, bpm = 120;
  int block = 256, strikes = 2, velocity = 100;
  bool soundingNotes = false;
  double gapFrom = 20, gapTo = 32;
  struct Setting {
    std::string uri, symbol;
    float value;
    double at;
  };
  std::vector<Setting> settings;
};

bool parseConfig(int argc, char** argv, Config& c) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the following argument by moving i on, so the loop does not read an option's value
    // as an option or a URI.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--help") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    } else if (arg == "--sounding-notes") {
      c.soundingNotes = true;
    } else if (arg == "--bundle") {
      c.bundles.push_back(next());
    } else if (arg == "--notes") {
      std::string value = next();
      // The last '=' is the separator, since a URI may contain one itself.
      size_t eq = value.rfind('=');
      if (eq == std::string::npos) return false;
      std::vector<int> notes;
      // "auto" starts at the end of the string, so the loop body never runs and the list stays
      // empty. Otherwise "36,38,42,46" is cut at each comma; at the last number find returns npos,
      // substr takes the rest, and at moves to the end.
      for (size_t at = value.compare(eq + 1, std::string::npos, "auto") == 0 ? value.size() : eq + 1;
           at < value.size();) {
        size_t comma = value.find(',', at);
        notes.push_back(std::atoi(value.substr(at, comma - at).c_str()));
        at = comma == std::string::npos ? value.size() : comma + 1;
      }
      if (!notes.empty() && notes.size() != 4) return false;
      c.notes[value.substr(0, eq)] = notes;
    } else if (arg == "--seconds") {
      c.seconds = std::atof(next().c_str());
    } else if (arg == "--rate") {
      c.rate = std::atof(next().c_str());
    } else if (arg == "--block") {
      c.block = std::atoi(next().c_str());
    } else if (arg == "--bpm") {
      c.bpm = std::atof(next().c_str());
    } else if (arg == "--strikes") {
      c.strikes = std::atoi(next().c_str());
    } else if (arg == "--velocity") {
      c.velocity = std::atoi(next().c_str());
    } else if (arg == "--gap") {
      std::string value = next();
      // Both numbers must be there. Equal ends such as 0:0 leave no gap at all, because midiLoad
      // treats the range as half open.
      if (std::sscanf(value.c_str(), "%lf:%lf", &c.gapFrom, &c.gapTo) != 2) return false;
    } else if (arg == "--set") {
      std::string value = next();
      // Searched from the right because URIs hold colons of their own: "urn:p:gain=0.5@20" gives
      // the URI "urn:p", the symbol "gain", the value 0.5 and the time 20 s. The three marks must
      // come in that order.
      size_t colon = value.rfind(':'), eq = value.rfind('='), atSign = value.rfind('@');
      if (colon == std::string::npos || eq == std::string::npos || atSign == std::string::npos ||
          !(colon < eq && eq < atSign)) {
        return false;
      }
      c.settings.push_back({value.substr(0, colon), value.substr(colon + 1, eq - colon - 1),
                            static_cast<float>(std::atof(value.substr(eq + 1, atSign - eq - 1).c_str())),
                            std::atof(value.substr(atSign + 1).c_str())});
    } else if (!arg.empty() && arg[0] != '-') {
      c.uris.push_back(arg);
    } else {
      return false;
    }
  }
  return !c.uris.empty() && c.seconds > 0 && c.rate > 0 && c.block > 0 && c.strikes > 0;
}

// One MIDI message at a frame of the whole run.
struct Note {
  int64_t frame;
  uint8_t status, data1, data2;
};

// Every one of the four notes struck `strikes` times per sixteenth, each
// released half way to its next strike; nothing in the gap.
std::vector<Note> midiLoad(const Config& c, const std::vector<int>& notes) {
  std::vector<Note> load;
  const int64_t total = std::llround(c.seconds * c.rate);
  // In frames. At the defaults 60 / 120 / 4 × 48000 gives 6000 frames per sixteenth, and two
  // strikes make the spacing 3000: strikes at 0, 3000, 6000, each released 1500 frames later.
  const double sixteenth = 60.0 / c.bpm / 4.0 * c.rate;
  const double spacing = sixteenth / c.strikes;
  for (int64_t k = 0;; ++k) {
    // Computed afresh from k rather than by adding the spacing up, so rounding to whole frames
    // does not build up over a long run.
    const int64_t on = std::llround(k * spacing);
    if (on >= total) break;
    const double seconds = on / c.rate;
    // Skips the strike together with its release, so no release is left without its note. At the
    // defaults k = 320 (20 s) to 511 are dropped and k = 512 (32 s) sounds again. A note struck
    // just before the gap is still released inside it.
    if (seconds >= c.gapFrom && seconds < c.gapTo) continue;
    const int64_t off = std::llround((k + 0.5) * spacing);
    for (int note : notes) load.push_back({on, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(c.velocity)});
    for (int note : notes) load.push_back({off, 0x80, static_cast<uint8_t>(note), 0});
  }
  // prepareAtoms walks the list with one index and needs it in frame order. The stable sort keeps
  // messages of the same frame as pushed, so a strike stays ahead of its own release even at a
  // tiny spacing.
  std::stable_sort(load.begin(), load.end(), [](const Note& a, const Note& b) { return a.frame < b.frame; });
  return load;
}

// The host's world: lilv, the features every plug-in is offered.
struct Host {
  LilvWorld* world = nullptr;
  UridMap urids;
  // The handles point into this object, and so do the options below, so a Host must stay where it
  // was built for as long as its plug-ins live.
  LV2_URID_Map map{&urids, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); }};
  LV2_URID_Unmap unmap{&urids,
                       [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*>(h)->unmap(id); }};
  LV2_Log_Log log{nullptr, logPrintf, logVprintf};
  // minBlock is 1 because the last block of a run may be shorter than the others. sequenceSize is
  // both what the plug-ins are told and the size in bytes createPlugin gives each atom buffer.
  int32_t minBlock = 1, maxBlock = 0, nominalBlock = 0, sequenceSize = 65536;
  float sampleRate = 48000;
  std::vector<LV2_Options_Option> options;
  LV2_Feature mapFeature{LV2_URID__map, &map}, unmapFeature{LV2_URID__unmap, &unmap},
      logFeature{LV2_LOG__log, &log}, optionsFeature{LV2_OPTIONS__options, nullptr},
      boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};

  // Must run before the first createPlugin, since plug-ins may read the options while they are
  // being instantiated.
  void setUp(const Config& c) {
    maxBlock = nominalBlock = c.block;
    sampleRate = static_cast<float>(c.rate);
    const LV2_URID intType = urids.map(LV2_ATOM__Int), floatType = urids.map(LV2_ATOM__Float);
    options = {
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
         &nominalBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // Taken after the assignment above, which allocates the storage the pointer refers to.
    optionsFeature.data = options.data();
  }
};

// One plug-in instance with its port buffers and its timings.
struct Plugin {
  std::string uri, name;
  LilvInstance* instance = nullptr;
  std::unique_ptr<Worker> worker = std::make_unique<Worker>();
  // Points at the worker, and scheduleFeature points at this member in turn. Moving or copying a
  // Plugin would leave the instance with pointers to the old object.
  LV2_Worker_Schedule schedule{worker.get(), scheduleWork};
  LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
  // The ports are connected to the memory of these buffers, so neither this nor controls may be
  // resized once createPlugin has connected them. Input buffers are filled with zeros and not
  // written by the host afterwards, so an audio input hears silence.
  std::vector<std::vector<float>> audio;  // one buffer per audio or CV port
  std::vector<float> controls;            // one value per port (control ports only use theirs)
  std::map<std::string, uint32_t> controlBySymbol;
  struct AtomPort {
    uint32_t index;
    bool input;
    std::vector<uint64_t> buffer;  // 8-byte aligned
  };
  std::vector<AtomPort> atoms;
  std::vector<int> notes;  // the four notes struck
  std::vector<Note> load;
  // Index of the first message in load not yet sent. It only moves forward, so it must be set back
  // to 0 whenever load is replaced or replayed.
  size_t nextNote = 0;
  std::vector<double> cpu, wall;  // per block, seconds
};

// The result belongs to the lilv world and must not be freed; only the URI node made for the
// search is. Null when the plug-in is not among those loaded.
const LilvPlugin* findPlugin(Host& host, const std::string& uri) {
  LilvNode* node = lilv_new_uri(host.world, uri.c_str());
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(host.world), node);
  lilv_node_free(node);
  return plugin;
}

// Instantiates the plug-in, gives each port its memory and starts the worker if the plug-in has
// one. On failure it prints the reason and returns false. The instance is not activated here; main
// does that once all plug-ins exist.
bool createPlugin(Host& host, const Config& c, const std::string& uri, Plugin& p) {
  const LilvPlugin* plugin = findPlugin(host, uri);
  if (plugin == nullptr) {
    std::fprintf(stderr, "lv2_bench: no plug-in %s (LV2_PATH, --bundle)\n", uri.c_str());
    return false;
  }
  p.uri = uri;
  LilvNode* name = lilv_plugin_get_name(plugin);
  p.name = name ? lilv_node_as_string(name) : uri;
  lilv_node_free(name);

  const LV2_Feature* features[] = {&host.mapFeature,     &host.unmapFeature,   &host.logFeature,
                                   &host.optionsFeature, &host.boundedFeature, &p.scheduleFeature,
                                   nullptr};
  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  bool missing = false;
  LILV_FOREACH(nodes, it, required) {
    const char* feature = lilv_node_as_uri(lilv_nodes_get(required, it));
    bool offered = false;
    // Checked before instantiation, against the same list the plug-in will be given. The outer
    // loop goes on after a miss, so all the missing features are reported in one run.
    for (const LV2_Feature* const* f = features; *f; ++f) offered = offered || std::strcmp((*f)->URI, feature) == 0;
    if (!offered) {
      std::fprintf(stderr, "lv2_bench: %s needs %s, which this host does not offer\n", uri.c_str(), feature);
      missing = true;
    }
  }
  lilv_nodes_free(required);
  if (missing) return false;

  p.instance = lilv_plugin_instantiate(plugin, c.rate, features);
  if (p.instance == nullptr) {
    std::fprintf(stderr, "lv2_bench: %s could not be instantiated\n", uri.c_str());
    return false;
  }

  LilvNode* audioClass = lilv_new_uri(host.world, LV2_CORE__AudioPort);
  LilvNode* cvClass = lilv_new_uri(host.world, LV2_CORE__CVPort);
  LilvNode* controlClass = lilv_new_uri(host.world, LV2_CORE__ControlPort);
  LilvNode* atomClass = lilv_new_uri(host.world, LV2_ATOM__AtomPort);
  LilvNode* inputClass = lilv_new_uri(host.world, LV2_CORE__InputPort);
  LilvNode* midiEvent = lilv_new_uri(host.world, LV2_MIDI__MidiEvent);
  const uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> minimum(ports), maximum(ports), defaults(ports);
  // A port that declares no value for one of these gets NaN here, which the choice of the starting
  // value below relies on.
  lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
  p.controls.assign(ports, 0.0f);
  p.audio.resize(ports);
  bool midiIn = false;
  for (uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    const bool input = lilv_port_is_a(plugin, port, inputClass);
    if (lilv_port_is_a(plugin, port, audioClass) || lilv_port_is_a(plugin, port, cvClass)) {
      p.audio[i].assign(c.block, 0.0f);
      lilv_instance_connect_port(p.instance, i, p.audio[i].data());
    } else if (lilv_port_is_a(plugin, port, controlClass)) {
      // The default if there is one, else the minimum, else 0. A port with minimum 0.1 and no
      // default starts at 0.1.
      p.controls[i] = std::isnan(defaults[i]) ? (std::isnan(minimum[i]) ? 0.0f : minimum[i]) : defaults[i];
      p.controlBySymbol[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = i;
      lilv_instance_connect_port(p.instance, i, &p.controls[i]);
    } else if (lilv_port_is_a(plugin, port, atomClass)) {
      // Counted in 64-bit words: 65536 bytes make 8192 elements. The element type gives the 8-byte
      // alignment atoms need.
      p.atoms.push_back({i, input, std::vector<uint64_t>(host.sequenceSize / 8)});
      if (input && lilv_port_supports_event(plugin, port, midiEvent)) midiIn = true;
    } else {
      lilv_instance_connect_port(p.instance, i, nullptr);  // an optional port of a kind we do not know
    }
  }
  for (Plugin::AtomPort& atom : p.atoms) lilv_instance_connect_port(p.instance, atom.index, atom.buffer.data());
  lilv_node_free(audioClass);
  lilv_node_free(cvClass);
  lilv_node_free(controlClass);
  lilv_node_free(atomClass);
  lilv_node_free(inputClass);
  lilv_node_free(midiEvent);
  if (!midiIn) {
    std::fprintf(stderr, "lv2_bench: %s has no MIDI input\n", uri.c_str());
    return false;
  }

  auto* interface = static_cast<const LV2_Worker_Interface*>(
      lilv_instance_get_extension_data(p.instance, LV2_WORKER__interface));
  // Last, once the instance and its ports are ready. Without the interface the worker never gets a
  // thread, and deliver() returns at once.
  if (interface != nullptr) p.worker->start(p.instance, interface);
  return true;
}

// Fills the atom ports for the block [frame, frame + frames): the notes into every
// MIDI input, an empty sequence of full capacity for every output.
void prepareAtoms(Host& host, Plugin& p, int64_t frame, int frames, int& noteOns) {
  const LV2_URID sequence = host.urids.map(LV2_ATOM__Sequence);
  const LV2_URID chunk = host.urids.map(LV2_ATOM__Chunk);
  const LV2_URID midi = host.urids.map(LV2_MIDI__MidiEvent);
  // The messages from first up to the new nextNote belong to this block. The range is fixed before
  // the port loop so that several MIDI inputs all get the same ones. Blocks must therefore be
  // asked for in rising order of frame.
  size_t first = p.nextNote;
  while (p.nextNote < p.load.size() && p.load[p.nextNote].frame < frame + frames) ++p.nextNote;
  for (Plugin::AtomPort& atom : p.atoms) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atom.buffer.data());
    const uint32_t capacity = static_cast<uint32_t>(atom.buffer.size() * 8);
    if (!atom.input) {
      // Tells the plug-in how much room it has: 65536 bytes less the 8-byte atom header is 65528.
      // It has to be written again for each block, because the plug-in puts its own sequence over
      // it.
      seq->atom.size = capacity - sizeof(LV2_Atom);
      seq->atom.type = chunk;
      continue;
    }
    seq->atom.type = sequence;
    // The size of the body alone means an empty sequence, which also discards the events of the
    // block before. The append below raises it event by event.
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = 0;
    seq->body.pad = 0;
    for (size_t n = first; n < p.nextNote; ++n) {
      // The MIDI bytes must lie directly behind the event header, as the append copies the header
      // and the body in one piece.
      struct {
        LV2_Atom_Event event;
        uint8_t bytes[8];
      } message{};
      // Event times count from the start of the block: with 256-frame blocks a note at frame 3000
      // falls in the block starting at 2816 and gets time 184.
      message.event.time.frames = p.load[n].frame - frame;
      message.event.body.size = 3;
      message.event.body.type = midi;
      message.bytes[0] = p.load[n].status;
      message.bytes[1] = p.load[n].data1;
      message.bytes[2] = p.load[n].data2;
      lv2_atom_sequence_append_event(seq, capacity, &message.event);
    }
  }
  // Counted outside the port loop, so a plug-in with two MIDI inputs does not count its notes
  // twice. This adds to the caller's value, which must start at 0.
  for (size_t n = first; n < p.nextNote; ++n) noteOns += p.load[n].status == 0x90;
}

struct Stats {
  double mean, p99, worst;
};

Stats statsOf(std::vector<double> values) {
  double sum = 0;
  for (double v : values) sum += v;
  std::sort(values.begin(), values.end());
  // The smallest value with at least 99 % of the blocks at or below it. For 11250 blocks 0.99 ×
  // 11250 = 11137.5 rounds up to 11138, which is index 11137 in the sorted list. The list must
  // hold at least one value.
  const size_t p99 = std::min(values.size() - 1, static_cast<size_t>(std::ceil(0.99 * values.size())) - 1);
  return {sum / values.size(), values[p99], values.back()};
}

// Runs silent blocks for a second of audio, letting the worker finish what the
// plug-in asked of it after each block.
void warmUp(Host& host, Plugin& p, const Config& c) {
  const std::vector<Note> load = std::move(p.load);
  // A moved-from vector has no guaranteed content; clearing it makes sure these blocks carry no
  // notes.
  p.load.clear();
  p.nextNote = 0;
  // The comparison is in floating point, so a broken number of blocks is rounded up: 48000 / 256 =
  // 187.5 gives 188.
  for (int b = 0; b < c.rate / c.block; ++b) {
    int noteOns = 0;
    prepareAtoms(host, p, 0, c.block, noteOns);
    lilv_instance_run(p.instance, c.block);
    // Drained before delivering, so that the answers to this block's requests reach the plug-in
    // before its next block. Jobs requested from work_response are caught by the following round.
    p.worker->drain();
    p.worker->deliver();
  }
  p.load = load;
  p.nextNote = 0;
}

// Strikes the notes 0-127 one at a time, each after half a second of quiet
// output (waiting at most 20 s), and returns those answered with sound within
// a quarter of a second, at most `limit` of them.
std::vector<int> soundingNotes(Host& host, Plugin& p, const Config& c, size_t limit) {
  const std::vector<Note> load = std::move(p.load);
  std::vector<int> notes;
  // A second in whole blocks, 188 at the defaults, so the quiet wait below takes 94 blocks, its
  // limit is 3760, and the listening lasts 47.
  const int second = static_cast<int>(std::ceil(c.rate / c.block));
  // One block from the start of p.load; the output's peak.
  auto block = [&](int64_t frame) {
    int noteOns = 0;
    prepareAtoms(host, p, frame, c.block, noteOns);
    lilv_instance_run(p.instance, c.block);
    p.worker->deliver();
    float peak = 0.0f;
    for (const std::vector<float>& buffer : p.audio) {
      for (float x : buffer) peak = std::max(peak, std::fabs(x));
    }
    return peak;
  };
  for (int note = 0; note < 128 && notes.size() < limit; ++note) {
    p.load.clear();
    p.nextNote = 0;
    // The load is empty here, so frame 0 will do for each block. The quiet blocks must be
    // consecutive: one at 1e-4 or above sets the count back to 0. This keeps the tail of one note
    // from being taken for the answer to the next.
    for (int b = 0, quiet = 0; quiet < second / 2 && b < 20 * second; ++b) quiet = block(0) < 1e-4f ? quiet + 1 : 0;
    // Struck at the start of the first block and released at the start of the second, so the
    // frames passed to block() below must rise from 0.
    p.load = {{0, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(c.velocity)},
              {static_cast<int64_t>(c.block), 0x80, static_cast<uint8_t>(note), 0}};
    p.nextNote = 0;
    float loudest = 0.0f;
    for (int b = 0; b < second / 4; ++b) loudest = std::max(loudest, block(static_cast<int64_t>(b) * c.block));
    // Ten times the level that counts as quiet, so a faint remainder just below the quiet limit is
    // not mistaken for an answer.
    if (loudest > 1e-3f) notes.push_back(note);
  }
  p.load = load;
  p.nextNote = 0;
  return notes;
}

}  // namespace

int main(int argc, char** argv) {
  Config c;
  if (!parseConfig(argc, argv, c)) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  Host host;
  host.world = lilv_world_new();
  lilv_world_load_all(host.world);
  for (const std::string& bundle : c.bundles) {
    // Lilv needs a bundle's URI to end in a slash, as it names a directory.
    std::string path = bundle.back() == '/' ? bundle : bundle + "/";
    LilvNode* node = lilv_new_file_uri(host.world, nullptr, path.c_str());
    lilv_world_load_bundle(host.world, node);
    lilv_node_free(node);
  }
  host.setUp(c);

  // Held by pointer because instances keep addresses inside their Plugin, which must not move when
  // this list grows.
  std::vector<std::unique_ptr<Plugin>> plugins;
  for (const std::string& uri : c.uris) {
    auto p = std::make_unique<Plugin>();
    if (!createPlugin(host, c, uri, *p)) return 1;
    plugins.push_back(std::move(p));
  }
  // Warming up: a second of silent blocks, the worker's jobs finished in between
  // (a plug-in that loads its sounds on its worker is ready before the first note).
  for (auto& p : plugins) {
    lilv_instance_activate(p->instance);
    warmUp(host, *p, c);
  }
  if (c.soundingNotes) {
    for (auto& p : plugins) {
      std::printf("%s: notes answered with sound:", p->name.c_str());
      for (int note : soundingNotes(host, *p, c, 128)) std::printf(" %d", note);
      std::printf("\n");
    }
    return 0;
  }
  // "auto": the first four notes the plug-in answers with sound.
  for (size_t i = 0; i < plugins.size(); ++i) {
    auto given = c.notes.find(c.uris[i]);
    std::vector<int> notes = given != c.notes.end() ? given->second : std::vector<int>{36, 38, 42, 46};
    if (notes.empty()) {
      notes = soundingNotes(host, *plugins[i], c, 4);
      // Four are needed to give this plug-in the same number of strikes as the others.
      if (notes.size() < 4) {
        std::fprintf(stderr, "lv2_bench: %s answers fewer than four notes\n", c.uris[i].c_str());
        return 1;
      }
      // The search has just played notes, so another second of silent blocks runs before the
      // measured load is put in place.
      warmUp(host, *plugins[i], c);
    }
    plugins[i]->notes = notes;
    plugins[i]->load = midiLoad(c, notes);
  }

  const int64_t total = std::llround(c.seconds * c.rate);
  const double blockSeconds = c.block / c.rate;
  // One entry per block, rounded up so that a shorter last block has its own. The defaults give
  // 2880000 / 256 = 11250.
  std::vector<std::string> happenings((total + c.block - 1) / c.block);
  std::vector<std::vector<bool>> setAt(plugins.size(), std::vector<bool>(happenings.size()));
  for (int64_t frame = 0, b = 0; frame < total; frame += c.block, ++b) {
    const int frames = static_cast<int>(std::min<int64_t>(c.block, total - frame));
    const size_t count = plugins.size();
    // With three plug-ins block 0 runs them as 0, 1, 2 and block 1 as 1, 2, 0, so each has its
    // turn at going first.
    for (size_t k = 0; k < count; ++k) {
      // The order turns every block, so no plug-in always runs right after another.
      const size_t which = (k + b) % count;
      Plugin& p = *plugins[which];
      for (const Config::Setting& s : c.settings) {
        // A control has one value for a whole run() call, so the set takes effect from the start
        // of the block that holds its time. At the defaults 20.5 s is frame 984000, which lies in
        // block 3843. A symbol the plug-in does not have is skipped.
        const double at = s.at * c.rate;
        if (s.uri == p.uri && at >= frame && at < frame + frames && p.controlBySymbol.count(s.symbol)) {
          p.controls[p.controlBySymbol[s.symbol]] = s.value;
          setAt[which][b] = true;
        }
      }
      int noteOns = 0;
      prepareAtoms(host, p, frame, frames, noteOns);
      // Noted from the first plug-in alone: all loads have four notes struck at the same frames,
      // so the count is the same for the others.
      if (which == 0) happenings[b] = noteOns ? std::to_string(noteOns) + " note-ons" : "no notes";
      // Filling the atom ports stays outside the timed part. deliver() is inside it, because
      // work_response and end_run run in the processing thread and cost the plug-in's block time
      // too.
      const double cpu0 = cpuNow(), wall0 = wallNow();
      lilv_instance_run(p.instance, frames);
      p.worker->deliver();
      const double wall1 = wallNow(), cpu1 = cpuNow();
      p.cpu.push_back(cpu1 - cpu0);
      p.wall.push_back(wall1 - wall0);
    }
  }

  std::printf("LV2 plug-ins under one MIDI load: 4 notes struck %d× per sixteenth at %g bpm, %g Hz, %d-frame blocks,\n"
              "%g s of audio each (no notes from %g s to %g s), the plug-ins' blocks interleaved.\n",
              c.strikes, c.bpm, c.rate, c.block, c.seconds, c.gapFrom, c.gapTo);
  std::printf("Block times in µs (real time: %.0f µs per block); CPU = the processing thread's CPU time.\n\n",
              blockSeconds * 1e6);
  std::printf("%-28s %-12s %9s %9s %9s %9s   %9s %9s\n", "plug-in", "notes", "CPU mean", "p99", "worst",
              "p99/mean", "wall p99", "worst");
  std::vector<Stats> cpuStats;
  for (auto& p : plugins) {
    Stats cpu = statsOf(p->cpu), wall = statsOf(p->wall);
    cpuStats.push_back(cpu);
    std::string notes;
    for (int note : p->notes) notes += (notes.empty() ? "" : ",") + std::to_string(note);
    std::printf("%-28s %-12s %9.1f %9.1f %9.1f %9.2f   %9.1f %9.1f\n", p->name.substr(0, 28).c_str(), notes.c_str(),
                cpu.mean * 1e6, cpu.p99 * 1e6, cpu.worst * 1e6, cpu.p99 / cpu.mean, wall.p99 * 1e6,
                wall.worst * 1e6);
  }
  // Compares just the first two URIs given, the first divided by the second: below 1 the first one
  // is cheaper.
  if (plugins.size() >= 2) {
    std::printf("\n%s against %s: %.2f× the mean CPU, %.2f× the p99\n", plugins[0]->name.c_str(),
                plugins[1]->name.c_str(), cpuStats[0].mean / cpuStats[1].mean, cpuStats[0].p99 / cpuStats[1].p99);
  }

  // The moments a spike would come from: the first notes, the first notes after
  // the gap, every control set.
  std::vector<std::pair<size_t, std::string>> moments = {{0, "first notes"}};
  // The first block starting at or after the end of the gap: 32 × 48000 / 256 = 6000 at the
  // defaults. A run that ends before then has no such moment.
  const size_t afterGap = static_cast<size_t>(std::ceil(c.gapTo * c.rate / c.block));
  if (c.gapTo > c.gapFrom && afterGap < happenings.size()) moments.push_back({afterGap, "first notes after the gap"});
  for (const Config::Setting& s : c.settings) {
    // Rounded down, as the set belongs to the block that holds its time; this matches the test in
    // the run loop.
    const size_t b = static_cast<size_t>(s.at * c.rate / c.block);
    if (b < happenings.size()) moments.push_back({b, s.symbol + " = " + std::to_string(s.value).substr(0, 6)});
  }
  std::printf("\nCPU µs at the moments of note (× the plug-in's mean):\n");
  for (const auto& [b, what] : moments) {
    std::printf("  %8.3f s  %-34s", b * blockSeconds, what.c_str());
    // One column per plug-in in the order of the command line. The index b is valid for each of
    // them, since all ran the same number of blocks.
    for (size_t i = 0; i < plugins.size(); ++i) {
      std::printf("  %8.1f (%4.1f×)", plugins[i]->cpu[b] * 1e6, plugins[i]->cpu[b] / cpuStats[i].mean);
    }
    std::printf("\n");
  }

  std::printf("\nBlocks over 3× the plug-in's mean CPU (time, CPU µs, what the block held):\n");
  for (size_t i = 0; i < plugins.size(); ++i) {
    Plugin& p = *plugins[i];
    std::vector<size_t> slow;
    for (size_t b = 0; b < p.cpu.size(); ++b) {
      if (p.cpu[b] > 3 * cpuStats[i].mean) slow.push_back(b);
    }
    std::printf("  %s: %zu of %zu blocks\n", p.name.c_str(), slow.size(), p.cpu.size());
    // Slowest first, so the eight printed below are the worst ones; the line above still gives the
    // full count.
    std::sort(slow.begin(), slow.end(), [&](size_t a, size_t b) { return p.cpu[a] > p.cpu[b]; });
    for (size_t k = 0; k < slow.size() && k < 8; ++k) {
      const size_t b = slow[k];
      const double at = b * blockSeconds;
      const bool afterGap = at >= c.gapTo && at < c.gapTo + blockSeconds;
      std::printf("    %8.3f s %9.1f  %s%s%s\n", at, p.cpu[b] * 1e6, happenings[b].c_str(),
                  setAt[i][b] ? ", a control set" : "", afterGap ? ", first notes after the gap" : "");
    }
  }

  for (auto& p : plugins) {
    lilv_instance_deactivate(p->instance);
    // The worker must be joined before the instance is freed, as a job may still be using its
    // handle.
    p->worker->stop();
    lilv_instance_free(p->instance);
  }
  // After the instances, which were made from plug-in data the world owns.
  lilv_world_free(host.world);
  return 0;
}
