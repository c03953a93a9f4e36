// The helper's end of the socket: lines in through the GLib main loop, lines out written at once.
#pragma once

#include <glib.h>

#include <functional>
#include <string>
#include <string_view>

#include "line_protocol.hpp"

namespace kelo {

class Channel {
 public:
  using LineHandler = std::function<void(const std::string& command, const std::string& payload)>;

  // Watches `fd` from the default main context; `onClosed` runs once when the plug-in's end is
  // gone (end of stream, an error, or a failed write).
  Channel(int fd, LineHandler onLine, std::function<void()> onClosed);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Blocks until the line is written; never raises SIGPIPE.
  void send(std::string_view command, std::string_view payload = {});

 private:
  static gboolean onReadable(gint fd, GIOCondition condition, gpointer self);
  void close();

  int fd_;
  guint watch_ = 0;
  bool closed_ = false;
  LineReader reader_;
  std::string command_, payload_;
  LineHandler onLine_;
  std::function<void()> onClosed_;
};

}  // namespace kelo
