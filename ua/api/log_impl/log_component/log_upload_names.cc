#include "ua/api/log_impl/log_component/log_upload_names.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>

#include "ua/api/log_impl/log_component/component_log.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

std::string KeyOf(const char* root, const std::string& app_id,
                  const std::string& date, const std::string& zip_name) {
  if (app_id.empty()) {
    return std::string(root) + "/unknown-app/" + date + "/" + zip_name;
  }
  return std::string(root) + "/" + date + "/" + app_id + "/" + zip_name;
}

// The six numbers of a writer's time text, or false.
bool TimeNumbers(const std::string& path, long long numbers[6]) {
  const std::string text = TimeTextOfLogName(path);
  return !text.empty() &&
         sscanf(text.c_str(), "%lld-%lld-%lld-%lld-%lld-%lld", &numbers[0],
                &numbers[1], &numbers[2], &numbers[3], &numbers[4],
                &numbers[5]) == 6;
}

bool Newer(const std::string& a, const std::string& b) {
  long long x[6], y[6];
  if (!TimeNumbers(a, x) || !TimeNumbers(b, y)) return false;
  return std::lexicographical_compare(y, y + 6, x, x + 6);
}

bool IsFileOrDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 &&
         (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

}  // namespace

std::string SessionLogKey(const std::string& app_id, const std::string& date,
                          const std::string& zip_name) {
  return KeyOf("client", app_id, date, zip_name);
}

std::string CrashLogKey(const std::string& app_id, const std::string& date,
                        const std::string& zip_name) {
  return KeyOf("crash", app_id, date, zip_name);
}

bool ParseLogFileName(const std::string& path, std::string* session_id,
                      std::string* date) {
  componentLog(kComponentLogTag, 0, "parse session id %s", path.c_str());
  session_id->clear();
  date->clear();
  const size_t last_underscore = path.rfind('_');
  const size_t last_dot = path.rfind('.');
  if (last_underscore == std::string::npos || last_dot == std::string::npos ||
      last_dot <= last_underscore + 1) {
    return false;
  }
  *session_id = path.substr(last_underscore + 1, last_dot - last_underscore - 1);
  const size_t before = path.rfind('_', last_underscore - 1);
  if (before != std::string::npos && last_underscore > 0) {
    const std::string token =
        path.substr(before + 1, last_underscore - before - 1);
    int year, month, day;
    if (sscanf(token.c_str(), "%d-%d-%d", &year, &month, &day) == 3 &&
        token.size() >= 10) {
      *date = token.substr(0, 4) + token.substr(5, 2) + token.substr(8, 2);
    }
  }
  return true;
}

std::string UploadedName(const std::string& path) {
  const size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".upload";
}

std::vector<std::string> ListLogsToUpload(const std::string& directory,
                                          const std::string& prefix) {
  std::vector<std::string> selected, temporary;
  DIR* dir = opendir(directory.c_str());
  if (!dir) {
    componentLog(kComponentLogTag, 3, "open dir error, %s", directory.c_str());
    return selected;
  }
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = directory + "/" + name;
    if (!IsFileOrDirectory(path)) continue;
    if (name.find(".tmp") != std::string::npos) {
      temporary.push_back(path);
      continue;
    }
    const size_t dot = name.rfind('.');
    if (name.compare(0, prefix.size(), prefix) == 0 &&
        dot != std::string::npos && name.substr(dot + 1) == "log") {
      selected.push_back(path);
    }
  }
  closedir(dir);
  for (const std::string& path : temporary) {
    const int ret = remove(path.c_str());
    componentLog(kComponentLogTag, 0, "remove zip file: %s, ret is %d",
                 path.c_str(), ret);
  }
  std::stable_sort(selected.begin(), selected.end(), Newer);
  return selected;
}

bool DirectoryHasEntry(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) {
    componentLog(kComponentLogTag, 3, "open dir error when check file, %s",
                 directory.c_str());
    return false;
  }
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (name == entry->d_name && name != "." && name != "..") found = true;
  }
  closedir(dir);
  return found;
}

int64_t FileSizeForUpload(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    componentLog(kComponentLogTag, 3, "open file %s failed when check size",
                 path.c_str());
    return 0;
  }
  fseeko(file, 0, SEEK_END);
  const int64_t size = ftello(file);
  fclose(file);
  return size;
}
