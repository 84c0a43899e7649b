#ifndef UA_API_LOG_IMPL_LOG_SERIALIZE_KIV_LOG_IMPL_H_
#define UA_API_LOG_IMPL_LOG_SERIALIZE_KIV_LOG_IMPL_H_

#include <memory>
#include <string>

#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "webrtc/rtc_base/mutex.h"

class LogFileWriter;
class LogManagerImp;
class LoggerSource;
class ServerNtpTimeImpl;

// The log uploader. Its writer pointer is guarded by `writer_lock_`; the
// writer itself is made, added to the log source, removed and closed with no
// lock held. Its texts and settings are guarded by `state_lock_`, which is
// never held while the manager, the writer or the logger is called.
class Kiv_Log_Impl : public LogUpLoader {
 public:
  // `server_time` answers the server-time offset (the process-wide one in
  // production).
  explicit Kiv_Log_Impl(ServerNtpTimeImpl* server_time);
  ~Kiv_Log_Impl() override;
  Kiv_Log_Impl(const Kiv_Log_Impl&) = delete;
  Kiv_Log_Impl& operator=(const Kiv_Log_Impl&) = delete;

  // Makes a writer for `root` and adds it to the log source (made first
  // when there is none yet). Called with no lock held.
  void OpenWriter(const std::string& root);
  bool HasWriter();

  int WriteLog(const char* file, int line, int level, const char* tag,
               const std::string& text) override;
  int SetLogLevel(int level) override;
  int GetLogLevel() override;
  void SetUploadEnabled(bool enabled) override;
  void SetUploadAppID(const std::string& app_id) override;
  void SetUploadSessionID(const std::string& session_id) override;
  void SetSecurityToken(const std::string& key_id, const std::string& key_secret,
                        const std::string& security_token, const std::string& endpoint,
                        const std::string& bucket) override;
  std::string GetLogRootPath() override;
  void SetUploadFileSizeLimit(int bytes) override;
  int GetUploadFileSizeLimit() override;
  void FinishSessionLog() override;
  void UploadCurrentSessionLog() override;
  void CheckDisabled() override;
  void ResetNtpTimeOffsetFlag() override;
  void TakeLogFileError(int* code, std::string* text) override;
  int ChangeLogDirPath(const std::string& path) override;
  bool IsLogFileHealthy() override;
  bool IsDisabled() override;

  // The manager made by the first SetSecurityToken, or null.
  LogManagerImp* manager();

 private:
  std::shared_ptr<LogFileWriter> writer();
  void UpLoadLogFile(const std::shared_ptr<LogFileWriter>& writer, bool is_destroy);
  void SetNtpTimeOffset(const std::shared_ptr<LogFileWriter>& writer);

  ServerNtpTimeImpl* const server_time_;
  rtc::Mutex writer_lock_;
  std::shared_ptr<LogFileWriter> writer_ RTC_GUARDED_BY(writer_lock_);
  std::shared_ptr<LoggerSource> log_source_;  // set once, before any other call

  rtc::Mutex state_lock_;
  int level_ RTC_GUARDED_BY(state_lock_) = 3;
  bool upload_enabled_ RTC_GUARDED_BY(state_lock_) = true;
  std::string app_id_ RTC_GUARDED_BY(state_lock_);
  std::string session_id_ RTC_GUARDED_BY(state_lock_);
  int upload_size_limit_ RTC_GUARDED_BY(state_lock_) = 0;
  std::string key_id_ RTC_GUARDED_BY(state_lock_);
  std::string key_secret_ RTC_GUARDED_BY(state_lock_);
  std::string security_token_ RTC_GUARDED_BY(state_lock_);
  std::string endpoint_ RTC_GUARDED_BY(state_lock_);
  std::string bucket_ RTC_GUARDED_BY(state_lock_);
  bool ntp_offset_sent_ RTC_GUARDED_BY(state_lock_) = false;
  LogManagerImp* manager_ RTC_GUARDED_BY(state_lock_) = nullptr;
  // Serialises the making of the manager (two first tokens make one); taken
  // before state_lock_.
  rtc::Mutex manager_creation_lock_;
};

// The process-wide log root (kept beside the process's uploader).
std::string ProcessLogRootPath();
void StoreProcessLogRootPath(const std::string& path);

#endif  // UA_API_LOG_IMPL_LOG_SERIALIZE_KIV_LOG_IMPL_H_
