// Facts about processes read from /proc, for tests that start and end processes.
#include "process_facts.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace kelo::hosts {
namespace {

// Answers questions about processes (alive, descended, zombie, CPU time, memory) from the text
// files in /proc. The stat-based queries read one line with statOf and split it with statFields;
// those that look beyond one process first collect pids with allProcesses. Nothing is cached, so
// an answer is a snapshot. A process that ends between listing and reading gives an empty line,
// then no fields, and drops out.
std::string statOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(file, text);
  return text;
}

// The fields after the command name, which may itself hold blanks and parentheses.
std::vector<std::string> statFields(const std::string& stat) {
  std::vector<std::string> fields;
  // Searching from the end finds the parenthesis that closes the name: in "7 (a) b) S 1" the
  // fields start at S.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(stat.substr(close + 1));
  std::string field;
  while (rest >> field) fields.push_back(field);
  return fields;  // [0] state, [1] ppid, [11] utime, [12] stime
}

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> pids;
  DIR* dir = opendir("/proc");
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Only names that are digits to the end count, so "self" and "12x" are left out.
    if (*end == '\0' && pid > 0) pids.push_back(pid_t(pid));
  }
  closedir(dir);
  return pids;
}

}  // namespace

bool processAlive(pid_t pid) {
  auto fields = statFields(statOf(pid));
  // A stat file that cannot be read gives no fields and counts as not alive.
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

std::vector<pid_t> descendants(pid_t pid) {
  // Parent to children, filled in one pass, so the walk below reads no more files. The result
  // leaves out pid itself.
  std::multimap<pid_t, pid_t> children;
  for (pid_t p : allProcesses()) {
    auto fields = statFields(statOf(p));
    if (fields.size() > 1) children.emplace(pid_t(std::atoi(fields[1].c_str())), p);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> pending = {pid};
  while (!pending.empty()) {
    pid_t next = pending.back();
    pending.pop_back();
    auto [from, to] = children.equal_range(next);
    for (auto it = from; it != to; ++it) {
      found.push_back(it->second);
      pending.push_back(it->second);
    }
  }
  return found;
}

std::string processName(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

int openDescriptorCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - 1;  // the listing's own descriptor
}

std::vector<pid_t> zombieChildren() {
  std::vector<pid_t> zombies;
  for (pid_t p : allProcesses()) {
    auto fields = statFields(statOf(p));
    if (fields.size() > 1 && fields[0] == "Z" && std::atoi(fields[1].c_str()) == getpid()) {
      zombies.push_back(p);
    }
  }
  return zombies;
}

Memory memoryOf(pid_t pid) {
  Memory memory;
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  std::string unit;
  // Word by word: values and units of other lines pass through as keys that match nothing.
  while (file >> key) {
    if (key == "Rss:" && file >> value >> unit)
      memory.rssKiB = value;
    else if (key == "Pss:" && file >> value >> unit)
      memory.pssKiB = value;
  }
  return memory;
}

long cpuTicks(pid_t pid) {
  auto fields = statFields(statOf(pid));
  // Index 12 must exist; a process that is gone counts 0 ticks.
  if (fields.size() < 13) return 0;
  return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

}  // namespace kelo::hosts
