// Facts about processes read from /proc, for tests that start and end processes
// (the editor's helper, its web processes, Xvfb).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelo::hosts {

bool processAlive(pid_t pid);  // exists and is not a zombie
std::vector<pid_t> descendants(pid_t pid);
std::string processName(pid_t pid);
int openDescriptorCount();  // of this process
std::vector<pid_t> zombieChildren();  // of this process
struct Memory {
  long rssKiB = 0;
  long pssKiB = 0;
};
Memory memoryOf(pid_t pid);
long cpuTicks(pid_t pid);  // utime + stime

}  // namespace kelo::hosts
