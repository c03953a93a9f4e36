#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace kelo::hosts {

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("Xvfb: no pipe");
  const int readEnd = fds[0], writeEnd = fds[1];

  // The write end reaches Xvfb under another number: the copy drops close-on-exec.
  const int childFd = writeEnd == 3 ? 4 : 3;
  const std::string fdText = std::to_string(childFd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, childFd);
  // The server's own output goes nowhere: it must not hold a test's pipes open
  // (a runner reading them would wait for a server that outlived its test).
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // -noreset: by default the server resets when its last client leaves, and
  // refuses connections meanwhile (between two editors of one test).
  std::vector<std::string> args = {"Xvfb", "-screen",  "0",          screen, "-nolisten",
                                   "tcp",  "-noreset", "-displayfd", fdText};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(writeEnd);
  if (spawned != 0) {
    close(readEnd);
    pid = -1;
    throw std::runtime_error(std::string("Xvfb: cannot start: ") + std::strerror(spawned));
  }

  // The display number, newline-terminated, once the server is ready.
  std::string number;
  bool done = false;
  while (!done) {
    pollfd p{readEnd, POLLIN, 0};
    const int ready = poll(&p, 1, 60000);
    if (ready < 0 && errno == EINTR) continue;
    char c = 0;
    if (ready <= 0 || read(readEnd, &c, 1) != 1) break;
    if (c == '\n') {
      done = true;
    } else {
      number += c;
    }
  }
  close(readEnd);
  if (!done || number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
    throw std::runtime_error("Xvfb: no display reported");
  }
  display = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // A server busy with a closing client can miss the request to end: after
  // two seconds it is killed, so a test never hangs in its last line.
  for (int waited = 0; waited < 200; ++waited) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace kelo::hosts
