#include "test/support/process_memory.h"

#include <dirent.h>
#include <stdlib.h>

#include <fstream>
#include <string>

namespace kiv_test {

namespace {

// The number after `key` ("VmRSS:") in /proc/<pid>/status; -1 when the
// process or the line is gone.
long ProcStatusNumber(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, key.size(), key) == 0) return atol(line.c_str() + key.size());
  }
  return -1;
}

}  // namespace

long ResidentKib(pid_t pid) { return ProcStatusNumber(pid, "VmRSS:"); }

long ThreadCount(pid_t pid) { return ProcStatusNumber(pid, "Threads:"); }

long OpenDescriptors(pid_t pid) {
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (dir == nullptr) return -1;
  long count = 0;
  while (struct dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

}  // namespace kiv_test
