#include "ua/api/linux_api/linux_engine/stale_shm_cleaner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "webrtc/rtc_base/logging.h"

namespace {

// The pid at the end of a queue name ("..._queue_1234"), or -1.
long TrailingPid(const std::string& name) {
  const size_t underscore = name.rfind('_');
  if (underscore == std::string::npos || underscore + 1 == name.size()) return -1;
  char* end = nullptr;
  const long pid = strtol(name.c_str() + underscore + 1, &end, 10);
  return (*end == '\0' && pid > 0) ? pid : -1;
}

bool ProcessExists(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

int ClearStaleShmFiles(const std::string& prefix) {
  DIR* dir = opendir("/dev/shm");
  if (dir == nullptr) {
    RTC_LOG(LS_INFO) << "The shared memory file was clear failed";
    return 0;
  }
  int removed = 0;
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = TrailingPid(name);
    if (pid < 0 || ProcessExists(pid)) continue;
    struct stat info;
    if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
      continue;
    }
    if (shm_unlink(("/" + name).c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}
