#include "webview_process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace kelo {
namespace {

// How long poll() may keep feeding a long queue (the page is megabytes in one line) while the
// helper drains it, and how long stop() grants the helper to exit by itself.
constexpr int kFlushBudgetMicros = 2000;
constexpr int kExitGraceMillis = 1000;
constexpr int kSocketBuffer = 1 << 20;

int64_t nowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Variables a host sets for its own toolkit that would break a GTK3 program: a GTK2 host's
// modules abort GTK3 at start, and its preloads are not ours to inherit.
bool isHostToolkitVariable(const char* entry) {
  for (const char* name : {"GDK_BACKEND=", "GTK_MODULES=", "GTK2_MODULES=", "GTK_PATH=", "LD_PRELOAD="})
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

// The host's environment with the variables the helper must run with. The X11 backend is forced:
// the window is embedded by X11 window id, whatever the desktop session is.
std::vector<std::string> helperEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (!isHostToolkitVariable(*e)) env.emplace_back(*e);
  }
  env.emplace_back("GDK_BACKEND=x11");
  return env;
}

// A spawned child starts with default dispositions and no blocked signals, whatever the host set.
void resetSignals(posix_spawnattr_t& attr) {
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) {
    sigaddset(&defaults, sig);
  }
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Reaps `pid` if it has exited; true when it is gone (also when the host reaped it already).
bool reaped(pid_t pid, bool block) {
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (r == pid) return true;
    if (r == 0) return false;
    if (errno == EINTR) continue;
    return true;  // ECHILD: the host ignores SIGCHLD or reaped the child itself
  }
}

}  // namespace

WebViewProcess::~WebViewProcess() { stop(); }

WebViewProcess::WebViewProcess(WebViewProcess&& other) noexcept { *this = std::move(other); }

WebViewProcess& WebViewProcess::operator=(WebViewProcess&& other) noexcept {
  if (this == &other) return *this;
  stop();
  fd_ = std::exchange(other.fd_, -1);
  pid_ = std::exchange(other.pid_, -1);
  gone_ = std::exchange(other.gone_, false);
  out_ = std::move(other.out_);
  outStart_ = std::exchange(other.outStart_, 0);
  reader_ = std::move(other.reader_);
  other.out_.clear();
  other.reader_ = LineReader();
  return *this;
}

bool WebViewProcess::start(const std::string& helperPath, uintptr_t parent, uint32_t width,
                           uint32_t height, std::string& error) {
  std::vector<std::string> options;
  if (parent != 0) options = {"--parent", std::to_string(parent)};
  return spawn(helperPath, options, width, height, error);
}

bool WebViewProcess::startParked(const std::string& helperPath, uint32_t width, uint32_t height,
                                 int seconds, std::string& error) {
  return spawn(helperPath, {"--parked", std::to_string(seconds)}, width, height, error);
}

bool WebViewProcess::spawn(const std::string& helperPath, const std::vector<std::string>& options,
                           uint32_t width, uint32_t height, std::string& error) {
  stop();
  if (access(helperPath.c_str(), X_OK) != 0) {
    error = "the web view helper " + helperPath + " cannot be run: " + std::strerror(errno);
    return false;
  }
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    error = std::string("socketpair failed: ") + std::strerror(errno);
    return false;
  }
  // The child's end is kept off 0 to 3, the numbers the file actions below write to (a host with
  // closed standard streams gets low numbers from socketpair).
  if (fds[1] <= 3) {
    int moved = fcntl(fds[1], F_DUPFD_CLOEXEC, 4);
    int reason = errno;
    close(fds[1]);
    if (moved < 0) {
      close(fds[0]);
      error = std::string("cannot move the helper's socket: ") + std::strerror(reason);
      return false;
    }
    fds[1] = moved;
  }
  int size = kSocketBuffer;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

  std::vector<std::string> args = {helperPath, "--socket", "3", "--size",
                                   std::to_string(width) + "x" + std::to_string(height)};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = helperEnvironment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Only the child's end (as 3) and the standard streams are inherited: every descriptor this
  // library opens is close-on-exec, and the helper closes whatever else a host leaked.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  resetSignals(attr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, helperPath.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    error = "the web view helper " + helperPath + " did not start: " + std::strerror(rc);
    return false;
  }
  fd_ = fds[0];
  pid_ = pid;
  gone_ = false;
  return true;
}

void WebViewProcess::send(std::string_view command, std::string_view payload) {
  if (fd_ < 0 || gone_) return;
  out_ += formatLine(command, payload);
  if (!flush()) gone_ = true;
}

bool WebViewProcess::flush() {
  while (outStart_ < out_.size()) {
    ssize_t n =
        ::send(fd_, out_.data() + outStart_, out_.size() - outStart_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      outStart_ += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  if (outStart_ == out_.size()) {
    out_.clear();
    outStart_ = 0;
    if (out_.capacity() > kSocketBuffer) out_.shrink_to_fit();
  } else if (outStart_ > out_.size() / 2) {
    out_.erase(0, outStart_);
    outStart_ = 0;
  }
  return true;
}

bool WebViewProcess::poll(
    const std::function<void(std::string_view command, std::string_view payload)>& onLine) {
  if (fd_ < 0) return false;
  if (!gone_) {
    // A long queue goes out while the helper reads it, within a small budget of this call.
    int64_t deadline = nowMicros() + kFlushBudgetMicros;
    while (!gone_) {
      if (!flush()) gone_ = true;
      if (gone_ || outStart_ == out_.size()) break;
      int64_t left = deadline - nowMicros();
      if (left <= 0) break;
      pollfd p{fd_, POLLOUT, 0};
      timespec wait{0, long(left) * 1000};
      if (ppoll(&p, 1, &wait, nullptr) <= 0) break;
    }
  }
  char chunk[65536];
  while (!gone_) {
    ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      reader_.append(chunk, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    gone_ = true;  // end of stream or a socket error
  }
  // Lines that arrived before the helper went are still handed out.
  while (reader_.next(command_, payload_)) onLine(command_, payload_);
  if (!gone_ && reaped(pid_, false)) {
    gone_ = true;
    pid_ = -1;
  }
  return !gone_;
}

bool WebViewProcess::park(int seconds, int waitMillis) {
  send("park", std::to_string(seconds));
  const int64_t deadline = nowMicros() + int64_t(waitMillis) * 1000;
  bool parked = false;
  while (!parked && running()) {
    if (!poll([&](std::string_view command, std::string_view) { parked = parked || command == "parked"; })) break;
    const int64_t left = deadline - nowMicros();
    if (parked || left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    timespec wait{left / 1000000, long(left % 1000000) * 1000};
    ppoll(&p, 1, &wait, nullptr);
  }
  return parked && running();
}

void WebViewProcess::abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pid_ = -1;
  gone_ = false;
  out_.clear();
  outStart_ = 0;
  reader_ = LineReader();
}

void WebViewProcess::stop() {
  if (fd_ >= 0) {
    if (!gone_) {
      out_ += formatLine("quit");
      flush();
    }
    close(fd_);
    fd_ = -1;
  }
  out_.clear();
  outStart_ = 0;
  reader_ = LineReader();
  if (pid_ > 0) {
    // The helper exits on "quit" and on the closed socket; one that hangs is killed.
    int64_t deadline = nowMicros() + int64_t(kExitGraceMillis) * 1000;
    bool exited = reaped(pid_, false);
    while (!exited && nowMicros() < deadline) {
      timespec nap{0, 5 * 1000 * 1000};
      nanosleep(&nap, nullptr);
      exited = reaped(pid_, false);
    }
    if (!exited) {
      kill(pid_, SIGKILL);
      reaped(pid_, true);
    }
  }
  pid_ = -1;
  gone_ = false;
}

}  // namespace kelo
