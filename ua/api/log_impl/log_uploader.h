#ifndef UA_API_LOG_IMPL_LOG_UPLOADER_H_
#define UA_API_LOG_IMPL_LOG_UPLOADER_H_

#include <memory>
#include <string>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class LocalLogWriter;

// The process's log stack: one local log file under the log root. This
// build keeps the files local; nothing is uploaded.
class LogUpLoader {
 public:
  static constexpr int kRootStoredAfterCreation = 0x01030105;
  static constexpr int kRootNotUsable = 0x01030106;

  // Sets the directory of the local log files (created when missing) before
  // the uploader exists. 0 when stored, kRootStoredAfterCreation when stored
  // but the uploader already exists (its file stays where it is),
  // kRootNotUsable when the path is empty or not writable (nothing stored).
  static int SetInitialRootPath(const std::string& path) RTC_LOCKS_EXCLUDED(mutex_);
  // The process-wide uploader, created on first use with its local log file
  // in the stored root. Never null.
  static LogUpLoader* Instance() RTC_LOCKS_EXCLUDED(mutex_);

  LogUpLoader(const LogUpLoader&) = delete;
  LogUpLoader& operator=(const LogUpLoader&) = delete;

  // Writes one line tagged `tag` through the runtime logger. Levels 0 and 1
  // are SENSITIVE, 2 VERBOSE, 3 INFO, 4 WARNING, 5 and 6 ERROR, above 6 NONE.
  // Always 0.
  int WriteLog(const char* file, int line, int level, const char* tag,
               const std::string& text);
  // Closes the local log file; later lines reach no file.
  void Close() RTC_LOCKS_EXCLUDED(mutex_);
  // Ends the session's log file the same way.
  void CloseSessionLog();
  // The local log file, empty when there is none.
  std::string LogFilePath() RTC_LOCKS_EXCLUDED(mutex_);
  // The log root the uploader was made with (empty when none was set).
  std::string GetLogRootPath();

 private:
  // Guards the process-wide root path and instance and every uploader's file.
  static rtc::Mutex mutex_;
  // The root the process-wide uploader is made with, and that uploader.
  static std::string* root_path_setting_ RTC_GUARDED_BY(mutex_);
  static LogUpLoader* instance_ RTC_GUARDED_BY(mutex_);
  // Set while Instance() makes the uploader with no lock held.
  static bool creating_ RTC_GUARDED_BY(mutex_);

  explicit LogUpLoader(const std::string& root_path);
  ~LogUpLoader();

  const std::string root_path_;
  std::unique_ptr<LocalLogWriter> writer_ RTC_GUARDED_BY(mutex_);
};

// Uploads the current session's log file. Uploading is not available yet:
// the file stays local and a log line says so.
void UploadCurrentSessionLog();

#endif  // UA_API_LOG_IMPL_LOG_UPLOADER_H_
