#include "ua/api/sdk_impl/default_storage.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "webrtc/rtc_base/logging.h"

namespace {

bool WriteAll(int fd, const std::string& value) {
  size_t done = 0;
  while (done < value.size()) {
    ssize_t n = write(fd, value.data() + done, value.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string GenerateStroageDir(const std::string& root_path) {
  std::string dir;
  // An empty root would put the directory at the file system root; refused.
  if (!root_path.empty()) {
    dir = root_path + "/Kiv_RTC_INFO/";
    if (access(dir.c_str(), W_OK) != 0 && mkdir(dir.c_str(), 0755) != 0) dir.clear();
  }
  RTC_LOG_TAG(LS_INFO, "GenerateStroageDir") << "dirPath=" << dir;
  return dir;
}

DefaultStorage::DefaultStorage(const std::string& root_path)
    : directory_(GenerateStroageDir(root_path)) {
  RTC_LOG_TAG(LS_INFO, "DefaultStorage") << "dir=" << root_path;
}

DefaultStorage::~DefaultStorage() { RTC_LOG_TAG(LS_INFO, "~DefaultStorage") << ""; }

bool DefaultStorage::UsableKey(const std::string& key) const {
  if (directory_.empty()) return false;
  if (key.empty() || key == "." || key == ".." || key.find('/') != std::string::npos ||
      key.find('\0') != std::string::npos) {
    RTC_LOG_TAG(LS_ERROR, "DefaultStorage") << "refused storage key";
    return false;
  }
  return true;
}

std::string DefaultStorage::Get(const std::string& key) {
  if (!UsableKey(key)) return std::string();
  const std::string path = directory_ + key;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::string();
  std::string value;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= kMaxValueBytes;
  if (ok) {
    value.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (ok && done < value.size()) {
      ssize_t n = read(fd, &value[done], value.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    // The file must end where its length said: anything else is not the
    // value one writer left.
    char extra;
    if (ok && read(fd, &extra, 1) != 0) ok = false;
    if (ok && value.find('\0') != std::string::npos) ok = false;
  }
  close(fd);
  if (!ok) {
    RTC_LOG_TAG(LS_ERROR, "DefaultStorage") << "ignored unreadable stored value " << key;
    return std::string();
  }
  return value;
}

void DefaultStorage::Set(const std::string& key, const std::string& value) {
  if (!UsableKey(key)) return;
  std::string temp = directory_ + "." + key + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);  // created 0600
  if (fd < 0) {
    RTC_LOG_TAG(LS_ERROR, "DefaultStorage") << "cannot store " << key << ": " << strerror(errno);
    return;
  }
  bool ok = WriteAll(fd, value) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  const std::string path = directory_ + key;
  if (!ok || rename(name.data(), path.c_str()) != 0) {
    RTC_LOG_TAG(LS_ERROR, "DefaultStorage") << "cannot store " << key << ": " << strerror(errno);
    unlink(name.data());
  }
}
