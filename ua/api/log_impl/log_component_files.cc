#include "ua/api/log_impl/log_component_files.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>

#include "webrtc/rtc_base/mutex.h"

namespace {

constexpr int kUploadDayShiftSeconds = 28800;
constexpr time_t kComponentLogLifetime = 1209600;  // 14 days
constexpr char kComponentLogPrefix[] = "LogComponent_";

// Never destroyed: a detached log worker may still write while the process
// exits.
struct ComponentFiles {
  rtc::Mutex lock;
  std::string data_base RTC_GUARDED_BY(lock);
  FILE* component_log RTC_GUARDED_BY(lock) = nullptr;
};
ComponentFiles& Files() {
  static ComponentFiles* const files = new ComponentFiles;
  return *files;
}
std::atomic<bool> g_exiting{false};

std::string DataBase() {
  ComponentFiles& files = Files();
  rtc::MutexLock lock(&files.lock);
  return files.data_base;
}

std::string MadeDir(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) mkdir(path.c_str(), 0777);
  return path;
}

bool IsListedType(const std::string& directory, const struct dirent* entry) {
  if (entry->d_type == DT_REG || entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN) return false;
  struct stat info;
  std::string path = directory + "/" + entry->d_name;
  return stat(path.c_str(), &info) == 0 &&
         (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

}  // namespace

std::string MakeLogTimeName() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return MakeLogTimeNameAt(now.tv_sec, static_cast<int>(now.tv_usec / 1000));
}

std::string MakeLogTimeNameAt(time_t seconds, int millis) {
  struct tm local;
  localtime_r(&seconds, &local);
  char text[40];
  size_t length = strftime(text, sizeof(text), "%Y-%m-%d-%H-%M-%S", &local);
  snprintf(text + length, sizeof(text) - length, "%03d", millis);
  return text;
}

std::string MakeUploadDateAt(time_t now, int offset_seconds) {
  time_t shifted = now + offset_seconds + kUploadDayShiftSeconds;
  struct tm local;
  localtime_r(&shifted, &local);
  char text[16];
  strftime(text, sizeof(text), "%Y%m%d", &local);
  return text;
}

std::string MakeUploadDate(int offset_seconds) {
  return MakeUploadDateAt(time(nullptr), offset_seconds);
}

std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
        c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string TimeTextOfLogName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  std::string name = path.substr(slash + 1);
  size_t first = name.find('_');
  size_t last = name.rfind('_');
  if (first == std::string::npos || first == last) return "";
  return name.substr(first + 1, last - first - 1);
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> ListDirEntries(const std::string& directory,
                                        const std::string& prefix,
                                        const std::string& suffix) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return names;
  while (const struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !IsListedType(directory, entry)) {
      continue;
    }
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!suffix.empty()) {
      size_t dot = name.rfind('.');
      if (dot == std::string::npos || name.substr(dot) != suffix) continue;
    }
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::string GetDataDir() {
  std::string base = DataBase();
  if (base.empty()) return "";
  return MadeDir(base + "Kiv_RTC_Data/");
}

std::string GetCacheDir() {
  std::string data = GetDataDir();
  if (data.empty()) return "";
  return MadeDir(data + "cache/");
}

bool IsExpiredComponentLog(const std::string& name) {
  size_t prefix = strlen(kComponentLogPrefix);
  if (name.compare(0, prefix, kComponentLogPrefix) != 0) return false;
  if (name.find('.', prefix) == std::string::npos) return false;
  struct tm local = {};
  if (!strptime(name.c_str() + prefix, "%Y-%m-%d-%H-%M-%S", &local)) {
    return false;
  }
  local.tm_isdst = -1;
  time_t then = mktime(&local);
  return time(nullptr) - then >= kComponentLogLifetime;
}

void RemoveExpiredComponentLogs() {
  std::string data = GetDataDir();
  if (data.empty()) return;
  for (const std::string& name :
       ListDirEntries(data, kComponentLogPrefix, ".log")) {
    if (IsExpiredComponentLog(name)) remove((data + name).c_str());
  }
}

void RecoverEventCacheFiles() {
  std::string cache = GetCacheDir();
  if (cache.empty()) return;
  for (const std::string& name : ListDirEntries(cache, "Event_cache_", ".tmp")) {
    std::string kept = name.substr(0, name.size() - 4);
    rename((cache + name).c_str(), (cache + kept).c_str());
  }
}

bool OpenComponentLogFile() {
  std::string data = GetDataDir();
  ComponentFiles& files = Files();
  rtc::MutexLock lock(&files.lock);
  if (files.component_log) return true;
  if (data.empty()) return false;
  std::string path = data + kComponentLogPrefix + MakeLogTimeName() + ".log";
  files.component_log = fopen(path.c_str(), "a+");
  return files.component_log != nullptr;
}

FILE* ComponentLogFile() {
  ComponentFiles& files = Files();
  rtc::MutexLock lock(&files.lock);
  return files.component_log;
}

bool LogComponentExiting() { return g_exiting.load(); }

void SetLogComponentExiting() { g_exiting.store(true); }

void SetLogComponentDataBaseForTesting(const std::string& base) {
  ComponentFiles& files = Files();
  rtc::MutexLock lock(&files.lock);
  files.data_base = base;
  if (files.component_log) {
    fclose(files.component_log);
    files.component_log = nullptr;
  }
}
