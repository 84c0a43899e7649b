#ifndef UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_FILE_WRITER_H_
#define UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_FILE_WRITER_H_

#include <time.h>

#include <cstdio>
#include <string>

#include "ua/base/rtc_logger.h"
#include "webrtc/rtc_base/mutex.h"

// The local log file of one session, a listener of the process's log source:
// every line of the process is appended to "<directory><time name>.log",
// where the time name is the local time of creation "%Y-%m-%d-%H-%M-%S" with
// three digits of milliseconds. At the session's end the file is closed and
// renamed "VideoConf_<time>_<session id>.log". Creating a writer removes the
// directory's expired logs and starts the log file manager on it.
//
// The writer never logs (it is itself a sink of the log); its trouble is its
// status: 0 fine, -1 no usable directory, -2 the file could not be made, -3
// a move found no usable directory.
class LogFileWriter : public LoggerSource::Listener {
 public:
  static constexpr char kSessionLogPrefix[] = "VideoConf_";
  static constexpr char kZipSuffix[] = ".zip";
  static constexpr int kNoDirectory = -1;
  static constexpr int kFileNotCreated = -2;
  static constexpr int kMoveNoDirectory = -3;
  static constexpr int kExpiryDays = 14;

  explicit LogFileWriter(const std::string& root_path);
  ~LogFileWriter() override;
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  // Appends one line (it carries its own stamp and line break), making the
  // file again when it went missing or failed (at most 21 times).
  void OnLogMessage(const std::string& line);
  void OnLogLine(const std::string& text) override { OnLogMessage(text); }

  // Closes the file and renames it "VideoConf_<time>_<session>.log" (or
  // "(destroy).log"); false, keeping the open name, when that fails.
  bool CloseAndRename(const std::string& session_id, bool is_destroy);
  // Moves the writing to `path`; the resulting status.
  int ChangeDir(const std::string& path);
  // Copies the status out and clears it.
  void TakeError(int* code, std::string* text);
  // Seconds to add to the local clock for the closed file's name.
  void SetNtpOffset(int seconds);

  std::string directory() const;
  // name + ".log".
  std::string file_name() const;
  int status() const;

 private:
  // The name, made from the current time when none is set yet.
  std::string MakeTimeName() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Opens directory + name + ".log" for appending and sets the status from
  // the outcome (0 or kFileNotCreated); whether it worked.
  bool OpenCurrentFile() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void OpenStream() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void CloseStream() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Writes and flushes; nothing without a stream.
  void Write(const std::string& text) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  mutable rtc::Mutex lock_;
  FILE* stream_ RTC_GUARDED_BY(lock_) = nullptr;  // appending
  std::string name_ RTC_GUARDED_BY(lock_);
  std::string directory_ RTC_GUARDED_BY(lock_);
  int ntp_offset_ RTC_GUARDED_BY(lock_) = 0;
  int status_ RTC_GUARDED_BY(lock_) = 0;
  std::string status_text_ RTC_GUARDED_BY(lock_);
  int reopen_count_ RTC_GUARDED_BY(lock_) = 0;
  std::string current_path_ RTC_GUARDED_BY(lock_);
};

bool IsRegularFile(const std::string& path);
// `path` + '/' when it is writable and usable, else that + "Kiv_RTC_Log/" (or
// "Kiv_RTC_Log/" alone) when usable, else empty.
std::string ResolveLogDir(const std::string& path);
// Removes the regular files of `directory` that IsExpiredLog says are
// `days` old.
void RemoveExpiredLogs(const std::string& directory, int days);
// Whether `name` is a log (time-named, or "VideoConf_<time>_...") whose time
// lies `days` or more before `now`. Archives (".zip") and files not named as
// logs never are.
bool IsExpiredLog(int days, const std::string& name, time_t now);

#endif  // UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_FILE_WRITER_H_
