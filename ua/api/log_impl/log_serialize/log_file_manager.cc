/*
 * Sorts out the logs that earlier writers left under their open names, in one pass over a
 * directory. Each candidate is read for a session id. With an id it is compressed and then renamed
 * as a session log; without one it is set aside. Either new name fails the left-over test, so a
 * handled file is not picked up again by a later walk. LogFileWriter starts the walk when it is
 * made and when its directory changes, normally on a detached thread that shares no state with the
 * writer but the file system.
 */
#include "ua/api/log_impl/log_serialize/log_file_manager.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "ua/api/log_impl/log_component/log_file_compressor.h"
#include "ua/api/log_impl/log_serialize/log_file_writer.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kComponentLogPrefix[] = "LogComponent_";
// Must match the text logged when a session id is set; if the two drift apart, left-over logs
// count as having no session.
constexpr char kSessionLine[] = "Kiv_Log_Impl::SetUploadSessionID";
constexpr int kMaxLinesRead = 1000;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// A name without a dot comes back whole, since find then gives npos.
std::string BaseOf(const std::string& name) { return name.substr(0, name.find('.')); }

// A left-over log: "<base>.log" (one dot) of an earlier writer. Time names
// sort as their times: a base not before the current writer's is the open
// log of this writer or of a later one in the same directory (the next
// session's writer may start while this run still walks), never a left-over.
bool IsLeftOverLog(const std::string& name, const std::string& current_name) {
  // The first dot counts, so "a.log.1" has the ending ".log.1" and is refused.
  const size_t dot = name.find('.');
  if (dot == std::string::npos || name.compare(dot, std::string::npos, ".log") != 0) return false;
  const std::string base = name.substr(0, dot);
  // Only names of equal length compare as times; a base of another length, such as "a", counts as
  // left over.
  if (base.size() == current_name.size() && base >= current_name) return false;
  return !StartsWith(name, LogFileWriter::kSessionLogPrefix) &&
         !StartsWith(name, kComponentLogPrefix);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string FindSessionIdInLog(const std::string& directory, const std::string& file_name) {
  std::ifstream in(directory + file_name);
  std::string line;
  for (int count = 0; count < kMaxLinesRead && std::getline(in, line); ++count) {
    if (line.find(kSessionLine) == std::string::npos) continue;
    // With no space in the line, rfind gives npos and adding 1 wraps to 0, so the whole line is
    // taken.
    const std::string last_word = line.substr(line.rfind(' ') + 1);
    // "sessionID = (null). Return" names no session.
    if (last_word.find("Return") == std::string::npos) return Trimmed(last_word);
  }
  return std::string();
}

bool FindUnuploadLogAndRename(const std::string& directory, const std::string& file_name,
                              const std::string& base, const std::string& session_id) {
  // Base "2021-01-01-00-00-00000" and session "abc" give
  // "VideoConf_2021-01-01-00-00-00000_abc.log".
  const std::string to =
      directory + LogFileWriter::kSessionLogPrefix + base + "_" + session_id + ".log";
  return rename((directory + file_name).c_str(), to.c_str()) == 0;
}

bool RenameCannotUploadLogToNosession(const std::string& directory,
                                      const std::string& file_name) {
  const std::string to = directory + BaseOf(file_name) + ".nosession";
  return rename((directory + file_name).c_str(), to.c_str()) == 0;
}

void FilterUploadLogAndRename(const std::string& directory, const std::string& current_name) {
  DIR* entries = opendir(directory.c_str());
  if (entries == nullptr) {
    RTC_LOG_TAG(LS_ERROR, "PAAS_KIVSDK", "FilterUploadLogAndRename")
        << "open dir failed dir_path:" << directory;
    return;
  }
  while (struct dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !IsLeftOverLog(name, current_name) ||
        !IsRegularFile(directory + name)) {
      continue;
    }
    const std::string session_id = FindSessionIdInLog(directory, name);
    if (!session_id.empty()) {
      const int limit = LogUpLoader::Instance()->GetUploadFileSizeLimit();
      // Compressing comes before the rename because it finds the log by its open name.
      compressLogFileByName(directory.c_str(), name.c_str(), session_id.c_str(),
                            static_cast<uint32_t>(limit));
      if (!FindUnuploadLogAndRename(directory, name, BaseOf(name), session_id)) {
        RTC_LOG_TAG(LS_ERROR, "PAAS_DM", "Log_file_nanager")
            << "FindUnuploadLogAndRename failed file Name =" << name;
      }
    } else if (!RenameCannotUploadLogToNosession(directory, name)) {
      RTC_LOG_TAG(LS_ERROR, "PAAS_DM", "Log_file_nanager")
          << "RenameCannotUploadLogToNosession failed file Name =" << name;
    }
  }
  closedir(entries);
}

void StartFilterUploadLog(const std::string& directory, const std::string& current_name,
                          bool synchronous) {
  if (synchronous) {
    FilterUploadLogAndRename(directory, current_name);
    return;
  }
  // The thread keeps its own copies of both strings, so the caller's may change or go away while
  // the walk runs.
  std::thread(FilterUploadLogAndRename, directory, current_name).detach();
}
