// A small plug-in host of our own, written from the public interface definitions
// DPF ships (VST3 through its travesty headers, CLAP through its clap headers).
// It loads a built Kelo binary the way a host does and drives it block by block:
// parameters, MIDI, transport, programs and states, and embeds its editor in an
// X11 window of its own. Tests, the benchmark and the demo renderer (kelo-host)
// use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::hosts {

struct ParameterInfo {
  uint32_t id = 0;  // the format's parameter id
  std::string name, shortName, unit;
  std::string symbol;  // CLAP: the module path (the DPF symbol); VST3: empty
  double min = 0, max = 1, defaultValue = 0;
  bool automatable = false, readOnly = false, isList = false, hidden = false;
  int stepCount = 0;  // VST3: step count; CLAP: 1 when stepped
};

struct MidiMessage {
  uint32_t frame = 0;
  uint8_t size = 3;
  uint8_t bytes[3] = {0, 0, 0};
};

// What the editor sent the host: a gesture's start or end, or a value, for one of
// the plug-in's parameters (index as in PluginHost::parameter(i), -1 for a
// parameter the harness does not list; plain value for VALUE, 0 otherwise).
struct EditEvent {
  enum Kind { BEGIN, VALUE, END } kind;
  int index;
  double plain;
};

// What the plug-in left behind when the host last closed its editor, counted
// after the plug-in's own teardown and before the harness destroyed its window.
struct EditorCloseReport {
  int childWindows = -1;  // windows still inside the harness window (-1: no close yet)
  int timers = 0;         // timers the plug-in had not unregistered
  int fdHandlers = 0;     // descriptor handlers (VST3) or watched descriptors (CLAP) it had not unregistered
  int references = 0;     // references it still held on the host's editor objects (VST3 frame and run loop)
};

struct Transport {
  bool playing = false;
  double bpm = 120.0;
  double quarters = 0.0;   // song position in quarter notes
  int numerator = 4, denominator = 4;
  int64_t frame = 0;       // song position in frames
  bool musicalTime = true; // position, tempo and time signature given
};

class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual const char* format() const = 0;

  // The plug-in's own parameters, in the plug-in's order (VST3: its hidden
  // framework parameters left out, as hosts show them).
  virtual int parameterCount() = 0;
  virtual ParameterInfo parameter(int index) = 0;
  virtual double value(int index) = 0;              // plain value
  virtual std::string valueText(int index, double plain) = 0;
  // Applied at the start of the next process call (VST3: as a parameter change
  // at frame 0; CLAP: as a parameter event at frame 0).
  virtual void setValue(int index, double plain) = 0;
  // A value set the way a host's editor sets it on its own thread, outside the
  // process call: VST3 through the edit controller alone (safe to call while
  // another thread processes). False where the format has no such path (CLAP).
  virtual bool setValueFromEditor(int index, double plain) = 0;

  // Programs: the host's preset list (VST3: the program list, CLAP: none).
  virtual int programCount() = 0;
  virtual std::string programName(int index) = 0;
  virtual bool loadProgram(int index) = 0;

  // Renders frames into left/right with the given MIDI (sorted by frame) and
  // transport (nullptr: no time information at all).
  virtual void process(int frames, const std::vector<MidiMessage>& midi, const Transport* transport,
                       float* left, float* right) = 0;

  // The plug-in's state through the format's stream, moving at most chunk bytes
  // per read or write call (0: no limit).
  virtual std::vector<uint8_t> saveState(int chunk = 0) = 0;
  virtual bool loadState(const std::vector<uint8_t>& state, int chunk = 0) = 0;

  // Address of a symbol exported by the loaded binary (test builds), or nullptr.
  virtual void* symbol(const char* name) = 0;

  // The editor, as Linux hosts embed it: inside an X11 top-level window of the
  // harness at (x, y) on the display of $DISPLAY (the harness opens its own
  // connection; nothing touches the display before this call). False when the
  // plug-in has no editor, refuses, or the display cannot be opened.
  virtual bool openEditor(int x = 0, int y = 0) = 0;
  // The host closing the editor (VST3: removed() and the view released; CLAP:
  // hide and destroy); the harness window is destroyed too.
  virtual void closeEditor() = 0;
  virtual bool editorOpen() = 0;
  // The harness's X11 window the editor is embedded in (0 when closed).
  virtual unsigned long editorWindow() = 0;
  // The size the plug-in asked for or has (the harness window follows it); 0 × 0
  // when closed.
  virtual void editorSize(uint32_t& width, uint32_t& height) = 0;
  // One turn of the host's event loop: waits at most until the next timer is
  // due (never long), then runs the due timers (the editor's idle calls, ~16 ms
  // apart), the descriptor handlers the plug-in registered, the harness window's
  // X events and pending resize requests. Tests call it in a loop. CLAP: the
  // editor's gestures and values reach the host only through process().
  virtual void idle() = 0;
  // A host busy elsewhere: while held, the editor's timers do not fire (its
  // idle calls wait); the descriptors it asked the host to watch still wake it.
  // Applies to editors opened later too.
  virtual void holdEditorTimers(bool held) = 0;
  // How many descriptors the editor has the host watching now (VST3: run loop
  // event handlers; CLAP: posix-fd-support registrations).
  virtual int editorFdHandlers() = 0;
  // false: a host that watches no descriptors for editors (VST3: its run loop
  // refuses event handlers; CLAP: no posix-fd-support), for editors opened (VST3)
  // or created (CLAP) from then on. true (the default) restores the support.
  virtual void offerEditorFdSupport(bool offered) = 0;
  // Gestures and values the editor sent the host since the last call.
  using EditEvent = hosts::EditEvent;
  virtual std::vector<EditEvent> takeEditEvents() = 0;
  virtual EditorCloseReport lastEditorClose() = 0;
};

// How the host treats the binary when it closes the plug-in: keep it mapped
// (tests load and close instances by the thousand), or unload it at once as a
// host closing a session does.
enum class OnClose { KEEP_LOADED, UNLOAD };

// bundlePath: the .vst3 bundle folder. Throws std::runtime_error when loading fails.
std::unique_ptr<PluginHost> openVst3(const std::string& bundlePath, double sampleRate, int maxBlock,
                                     OnClose onClose = OnClose::KEEP_LOADED);
// path: the .clap file.
std::unique_ptr<PluginHost> openClap(const std::string& path, double sampleRate, int maxBlock,
                                     OnClose onClose = OnClose::KEEP_LOADED);

// VST3 only: how often the plug-in asked the host to restart (re-read) its
// parameters, and how many of all its parameters (hidden ones too) are automatable.
int vst3RestartCount(PluginHost& host);
int vst3AutomatableCount(PluginHost& host);
// VST3 only: the parameter changes the plug-in sent the host in the last process call.
int vst3LastOutputChanges(PluginHost& host);

// The helpers tests share.
std::vector<MidiMessage> noteOn(uint32_t frame, int note, int velocity, int channel = 0);
MidiMessage midi(uint32_t frame, uint8_t status, uint8_t d1, uint8_t d2);
// Standard Base64 (with padding) of raw bytes.
std::string base64(std::string_view bytes);
std::string base64(const std::vector<uint8_t>& bytes);

}  // namespace kelo::hosts
