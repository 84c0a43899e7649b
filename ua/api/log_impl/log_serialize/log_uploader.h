#ifndef UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_UPLOADER_H_
#define UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_UPLOADER_H_

#include <string>

// The process's entry to its log stack: the session's local log file (which
// every log line of the process reaches), the session's identity and
// object-storage credentials, and, when a session ends, the file closed,
// renamed after the session, zipped and uploaded.
//
// One per process, made by Instance() and never destroyed. Instance() and
// SetInitialRootPath serialise on one lock; a writer is made and closed with
// no lock held (a logging thread may hold the stream logger's lock while it
// asks for the uploader). Callers must not run FinishSessionLog,
// UploadCurrentSessionLog and ChangeLogDirPath at the same time.
class LogUpLoader {
 public:
  static constexpr int kOk = 0;
  // SetInitialRootPath: the uploader exists (the root serves the next
  // writer); ChangeLogDirPath: there is no writer.
  static constexpr int kUploaderExists = 0x01030105;
  // The path is empty, or cannot be made, or is not writable.
  static constexpr int kRootNotUsable = 0x01030106;
  // The upload size limit's ceiling (40 MiB).
  static constexpr int kMaxUploadFileSize = 41943040;

  // Stores the root of the log files when it is usable (made now, one level,
  // when missing).
  static int SetInitialRootPath(const std::string& path);
  // The uploader, with a writer (a new log file when the last session's was
  // finished). Never null.
  static LogUpLoader* Instance();

  virtual ~LogUpLoader() = default;

  // One log line: levels 0..6 are the severities 0, 0, 1, 2, 3, 4, 4, any
  // other 5. Always 0.
  virtual int WriteLog(const char* file, int line, int level, const char* tag,
                       const std::string& text) = 0;
  virtual int SetLogLevel(int level) = 0;
  virtual int GetLogLevel() = 0;
  virtual void SetUploadEnabled(bool enabled) = 0;
  virtual void SetUploadAppID(const std::string& app_id) = 0;
  // An empty id is ignored.
  virtual void SetUploadSessionID(const std::string& session_id) = 0;
  // The object-storage credentials and target: the first call makes the log
  // manager, later ones refresh its credentials, app id and bucket.
  virtual void SetSecurityToken(const std::string& key_id, const std::string& key_secret,
                                const std::string& security_token, const std::string& endpoint,
                                const std::string& bucket) = 0;
  virtual std::string GetLogRootPath() = 0;
  // At most kMaxUploadFileSize.
  virtual void SetUploadFileSizeLimit(int bytes) = 0;
  virtual int GetUploadFileSizeLimit() = 0;
  // Closes the session's log, renames, zips and uploads it (blocking the
  // caller for the directory's upload); the next Instance() opens a new one.
  virtual void FinishSessionLog() = 0;
  // Queues the upload of the still-open log on the manager's worker.
  virtual void UploadCurrentSessionLog() = 0;
  virtual void CheckDisabled() = 0;
  // The server-time offset goes to the manager again at the next upload.
  virtual void ResetNtpTimeOffsetFlag() = 0;
  // The writer's status code and text, cleared; untouched without a writer.
  virtual void TakeLogFileError(int* code, std::string* text) = 0;
  // Moves the writing to `path`; 0 or the writer's failure status.
  virtual int ChangeLogDirPath(const std::string& path) = 0;
  virtual bool IsLogFileHealthy() = 0;
  virtual bool IsDisabled() = 0;
};

#endif  // UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_UPLOADER_H_
