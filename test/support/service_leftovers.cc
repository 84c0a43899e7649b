#include "test/support/service_leftovers.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <thread>

#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_port_shm.h"
#include "webrtc/rtc_base/timeutils.h"

namespace kiv_test {

std::vector<std::string> ServiceLeftovers(pid_t pid) {
  std::vector<std::string> found;
  const std::string suffix = "_" + std::to_string(pid);
  if (DIR* dir = opendir("/dev/shm")) {
    while (struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        found.push_back(name);
      }
    }
    closedir(dir);
  }
  if (shmget(PortShmKey(pid), 0, 0) != -1) found.push_back("port segment");
  return found;
}

bool ProcessGone(pid_t pid, int timeout_ms) {
  const int64_t deadline = rtc::SystemTimeMillis() + timeout_ms;
  while (!(kill(pid, 0) != 0 && errno == ESRCH)) {
    if (rtc::SystemTimeMillis() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kiv_test
