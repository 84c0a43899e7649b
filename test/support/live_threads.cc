#include "test/support/live_threads.h"

#include <dirent.h>

#include <fstream>
#include <sstream>

namespace kiv_test {
namespace {

// The kernel's PF_EXITING: set when a thread starts to exit, before a joiner
// is woken.
constexpr unsigned long kExitingFlag = 0x4;

// Whether the task's stat line shows it exiting (or cannot be read: gone).
bool Exiting(const std::string& task) {
  std::ifstream stat_file("/proc/self/task/" + task + "/stat");
  std::string line;
  if (!std::getline(stat_file, line)) return true;
  // "tid (comm) state ppid pgrp session tty tpgid flags ..."; comm may hold
  // spaces and parentheses, so fields are counted after the last ')'.
  const size_t end_of_name = line.rfind(')');
  if (end_of_name == std::string::npos) return true;
  std::istringstream fields(line.substr(end_of_name + 1));
  std::string skipped;
  for (int i = 0; i < 6; ++i) fields >> skipped;
  unsigned long flags = 0;
  if (!(fields >> flags)) return true;
  return (flags & kExitingFlag) != 0;
}

}  // namespace

int LiveThreadsNamed(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  const std::string wanted = name.substr(0, 15);
  int count = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string thread_name;
    if (std::getline(comm, thread_name) && thread_name == wanted && !Exiting(entry->d_name)) {
      ++count;
    }
  }
  closedir(tasks);
  return count;
}

}  // namespace kiv_test
