/*
 * Carries lines both ways over one socket: the main loop calls onReadable, which collects bytes in
 * the reader and passes complete lines to the handler, while send writes directly. Either side may
 * find the connection gone and then calls close, which ends the watch and reports it once.
 */
#include "channel.hpp"

#include <errno.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelo {

Channel::Channel(int fd, LineHandler onLine, std::function<void()> onClosed)
    : fd_(fd), onLine_(std::move(onLine)), onClosed_(std::move(onClosed)) {
  watch_ =
      g_unix_fd_add(fd_, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &Channel::onReadable, this);
}

Channel::~Channel() {
  if (watch_) g_source_remove(watch_);
  ::close(fd_);
}

void Channel::send(std::string_view command, std::string_view payload) {
  if (closed_) return;
  std::string line = formatLine(command, payload);
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      close();
      return;
    }
  }
}

gboolean Channel::onReadable(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<Channel*>(data);
  char chunk[65536];
  // Everything readable now, then the lines; a closed end is noticed after its last lines.
  for (;;) {
    // MSG_DONTWAIT applies to this call alone, so the loop can drain the socket while send still
    // blocks on the same descriptor.
    ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      self->reader_.append(chunk, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // closed_ is checked before each line because a handler may call send, and a failed send
    // closes the channel.
    while (!self->closed_ && self->reader_.next(self->command_, self->payload_)) {
      self->onLine_(self->command_, self->payload_);
    }
    self->close();
    return G_SOURCE_REMOVE;
  }
  while (!self->closed_ && self->reader_.next(self->command_, self->payload_)) {
    self->onLine_(self->command_, self->payload_);
  }
  return self->closed_ ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void Channel::close() {
  if (closed_) return;
  // Set before onClosed_ runs, so a send from that callback returns at once and the end is not
  // reported twice.
  closed_ = true;
  if (watch_) g_source_remove(watch_);
  watch_ = 0;
  onClosed_();
}

}  // namespace kelo
