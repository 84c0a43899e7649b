#include "test/support/live_threads.h"

#include <dirent.h>

#include <fstream>

#include "test/support/proc_stat.h"

namespace kiv_test {
namespace {

// The kernel's PF_EXITING: set when a thread starts to exit, before a joiner
// is woken.
constexpr long long kExitingFlag = 0x4;

// Whether the task's stat line shows it exiting (or cannot be read: gone).
bool Exiting(const std::string& task) {
  const std::optional<long long> flags = ProcStatField("/proc/self/task/" + task + "/stat", 9);
  return !flags || (*flags & kExitingFlag) != 0;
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
