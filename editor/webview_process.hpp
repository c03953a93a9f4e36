// The plug-in's side of the web view helper: starts `kelo-webview`, queues lines to it, reads its
// lines from the UI's idle call and ends it. Links no GTK: it runs inside arbitrary hosts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "line_protocol.hpp"

namespace kelo {

class WebViewProcess {
 public:
  WebViewProcess() = default;
  WebViewProcess(const WebViewProcess&) = delete;
  WebViewProcess& operator=(const WebViewProcess&) = delete;
  // Hands the running helper over; the source is left with none.
  WebViewProcess(WebViewProcess&& other) noexcept;
  WebViewProcess& operator=(WebViewProcess&& other) noexcept;
  ~WebViewProcess();

  // Starts the helper embedded into X11 window `parent` (0: a top-level window of its own).
  // False, with a one-line reason in `error`, when the helper is missing or cannot start.
  bool start(const std::string& helperPath, uintptr_t parent, uint32_t width, uint32_t height,
             std::string& error);
  // Starts the helper parked (a spare for the first editor to take, see parked_helper.hpp): no
  // window shown, its web process started, waiting `seconds` for an "embed".
  bool startParked(const std::string& helperPath, uint32_t width, uint32_t height, int seconds,
                   std::string& error);
  // Queued and written as far as the socket takes it now; never blocks.
  void send(std::string_view command, std::string_view payload = {});
  // Flushes what is queued, reads what has arrived and calls onLine(command, payload) for each
  // whole line. False once the helper has gone (end of stream, socket error or exit).
  bool poll(const std::function<void(std::string_view command, std::string_view payload)>& onLine);
  // Sends "park <seconds>" and waits up to `waitMillis` for "parked", dropping the lines that
  // come before it. True when the helper has parked: its window has left the parent window.
  bool park(int seconds, int waitMillis);
  // Sends "quit", closes the socket, waits up to about a second for the helper to exit, then
  // kills it; the child is always reaped.
  void stop();
  // Closes this process's copy of the socket and forgets the helper, neither ending nor reaping
  // it: for a helper that belongs to another process (a host's forked child inherits ours).
  void abandon();
  bool running() const { return pid_ > 0 && !gone_; }
  int pid() const { return pid_; }
  // The socket to the helper while it runs, for an event loop to watch (readable: poll() has
  // lines or the end to take); -1 once the helper has gone. It stays open until stop().
  int fd() const { return running() ? fd_ : -1; }

 private:
  // Writes what is queued; false when the socket failed.
  bool flush();
  bool spawn(const std::string& helperPath, const std::vector<std::string>& options, uint32_t width,
             uint32_t height, std::string& error);

  int fd_ = -1;
  pid_t pid_ = -1;
  bool gone_ = false;
  std::string out_;
  size_t outStart_ = 0;
  LineReader reader_;
  std::string command_, payload_;
};

}  // namespace kelo
