/*
 * Finds a process's leftover shared memory by name suffix and by key.
 */
#include "test/support/service_leftovers.h"

#include <dirent.h>
#include <sys/shm.h>

#include "ua/nexo_shm/nexo_ipc_port_shm.h"

namespace kiv_test {

std::vector<std::string> LeftoversOf(pid_t pid) {
  std::vector<std::string> found;
  const std::string suffix = "_" + std::to_string(pid);
  if (DIR* dir = opendir("/dev/shm")) {
    while (struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The underscore in the suffix keeps pid 23 from matching "queue_123".
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        found.push_back(name);
      }
    }
    closedir(dir);
  }
  for (int step = 0; step < kPortShmKeySteps; ++step) {
    // Size 0 without IPC_CREAT only looks a segment up and never makes one.
    if (shmget(PortShmKey(pid, step), 0, 0) != -1) found.push_back("port segment");
  }
  return found;
}

}  // namespace kiv_test
