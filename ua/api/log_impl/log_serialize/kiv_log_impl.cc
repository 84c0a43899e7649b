#include "ua/api/log_impl/log_serialize/kiv_log_impl.h"

#include "ua/api/log_impl/log_component/log_file_compressor.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_serialize/log_file_writer.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/base/rtc_logger.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kModuleTag[] = "PAAS_KIVSDK";
constexpr char kLogTag[] = "LogUpLoader";

#define UPLOADER_LOG(severity, tag) RTC_LOG_TAG(severity, kModuleTag, tag)

rtc::LoggingSeverity SeverityOfLevel(int level) {
  static const rtc::LoggingSeverity kSeverities[] = {
      rtc::LS_SENSITIVE, rtc::LS_SENSITIVE, rtc::LS_VERBOSE, rtc::LS_INFO,
      rtc::LS_WARNING,   rtc::LS_ERROR,     rtc::LS_ERROR};
  if (level < 0 || level > 6) return rtc::LS_NONE;
  return kSeverities[level];
}

}  // namespace

Kiv_Log_Impl::Kiv_Log_Impl(ServerNtpTimeImpl* server_time) : server_time_(server_time) {}

Kiv_Log_Impl::~Kiv_Log_Impl() {
  std::shared_ptr<LogFileWriter> current = writer();
  if (current && log_source_) log_source_->RemoveListener(current.get());
  log_source_.reset();
  bool enabled;
  LogManagerImp* manager;
  {
    rtc::MutexLock hold(&state_lock_);
    enabled = upload_enabled_;
    manager = manager_;
  }
  if (enabled) UpLoadLogFile(current, /*is_destroy=*/true);
  {
    rtc::MutexLock hold(&writer_lock_);
    writer_.reset();
  }
  current.reset();
  if (manager) manager->release();
}

void Kiv_Log_Impl::OpenWriter(const std::string& root) {
  if (!log_source_) {
    log_source_.reset(LoggerSourceFactory::Instance()->Create(GetLogLevel()),
                      [](LoggerSource* source) { LoggerSourceFactory::Instance()->Destroy(source); });
  }
  auto made = std::make_shared<LogFileWriter>(root);
  log_source_->AddListener(made.get(), made);
  rtc::MutexLock hold(&writer_lock_);
  writer_ = std::move(made);
}

bool Kiv_Log_Impl::HasWriter() { return writer() != nullptr; }

std::shared_ptr<LogFileWriter> Kiv_Log_Impl::writer() {
  rtc::MutexLock hold(&writer_lock_);
  return writer_;
}

LogManagerImp* Kiv_Log_Impl::manager() {
  rtc::MutexLock hold(&state_lock_);
  return manager_;
}

int Kiv_Log_Impl::WriteLog(const char* file, int line, int level, const char* tag,
                           const std::string& text) {
  const rtc::LoggingSeverity severity = SeverityOfLevel(level);
  if (rtc::LogMessage::Loggable(severity))
    rtc::LogMessage(file, line, severity, tag ? tag : "").stream() << text;
  return 0;
}

int Kiv_Log_Impl::SetLogLevel(int level) {
  {
    rtc::MutexLock hold(&state_lock_);
    level_ = level;
  }
  if (log_source_) log_source_->SetLevel(level);
  return 0;
}

int Kiv_Log_Impl::GetLogLevel() {
  rtc::MutexLock hold(&state_lock_);
  return level_;
}

void Kiv_Log_Impl::SetUploadEnabled(bool enabled) {
  rtc::MutexLock hold(&state_lock_);
  upload_enabled_ = enabled;
}

void Kiv_Log_Impl::SetUploadAppID(const std::string& app_id) {
  UPLOADER_LOG(LS_INFO, kLogTag) << "Kiv_Log_Impl::SetUploadAppID appId = " << app_id;
  if (app_id.empty()) return;
  LogManagerImp* manager;
  {
    rtc::MutexLock hold(&state_lock_);
    app_id_ = app_id;
    manager = manager_;
  }
  if (manager && !IsDisabled()) manager->setAppId(app_id.c_str());
}

void Kiv_Log_Impl::SetUploadSessionID(const std::string& session_id) {
  // These words are the log file's own record of its session: the log file
  // manager finds an earlier log's session by them.
  if (session_id.empty()) {
    UPLOADER_LOG(LS_INFO, kLogTag) << "Kiv_Log_Impl::SetUploadSessionID sessionID = (null). Return";
    return;
  }
  UPLOADER_LOG(LS_INFO, kLogTag) << "Kiv_Log_Impl::SetUploadSessionID sessionID = " << session_id;
  rtc::MutexLock hold(&state_lock_);
  session_id_ = session_id;
}

void Kiv_Log_Impl::SetSecurityToken(const std::string& key_id, const std::string& key_secret,
                                    const std::string& security_token,
                                    const std::string& endpoint, const std::string& bucket) {
  UPLOADER_LOG(LS_INFO, kLogTag) << "Kiv_Log_Impl::SetSecurityToken Get STS";
  rtc::MutexLock creating(&manager_creation_lock_);
  LogManagerImp* manager;
  std::string app_id;
  bool enabled;
  {
    rtc::MutexLock hold(&state_lock_);
    key_id_ = key_id;
    key_secret_ = key_secret;
    security_token_ = security_token;
    endpoint_ = endpoint;
    bucket_ = bucket;
    manager = manager_;
    app_id = app_id_;
    enabled = upload_enabled_;
  }
  if (IsDisabled()) return;
  if (manager != nullptr) {
    // An existing manager keeps the endpoint it was made with.
    manager->resetAccessToken(key_id.c_str(), key_secret.c_str(), security_token.c_str());
    manager->setAppId(app_id.c_str());
    manager->setBucket(bucket.c_str());
    return;
  }
  if (!enabled) return;
  // The first token makes the manager.
  manager = LogUtilImp::instance().createLogManager(key_id.c_str(), key_secret.c_str(),
                                                    security_token.c_str(), endpoint.c_str());
  if (manager == nullptr) return;
  manager->setBucket(bucket.c_str());
  if (!app_id.empty()) manager->setAppId(app_id.c_str());
  LogUtilImp::instance().setRemoveAfterUpload(false);
  {
    rtc::MutexLock hold(&state_lock_);
    manager_ = manager;
  }
  SetNtpTimeOffset(writer());
}

void Kiv_Log_Impl::SetNtpTimeOffset(const std::shared_ptr<LogFileWriter>& current) {
  if (IsDisabled() || server_time_ == nullptr || server_time_->IsServerTimeValid() != 1) return;
  const int offset = server_time_->GetOffsetSeconds();
  LogManagerImp* manager;
  bool send;
  {
    rtc::MutexLock hold(&state_lock_);
    send = !ntp_offset_sent_ && manager_ != nullptr;
    manager = manager_;
    ntp_offset_sent_ = true;
  }
  if (send) manager->setNtpTimeOffset(offset);
  if (current) current->SetNtpOffset(offset);
  UPLOADER_LOG(LS_INFO, "SetNtpTimeOffset") << "Set log ntp time offset: " << offset;
}

std::string Kiv_Log_Impl::GetLogRootPath() {
  const std::string root = ProcessLogRootPath();
  UPLOADER_LOG(LS_INFO, kLogTag) << "GetLogRootPath---LogRootPath=" << root;
  return root;
}

void Kiv_Log_Impl::SetUploadFileSizeLimit(int bytes) {
  if (bytes > kMaxUploadFileSize) bytes = kMaxUploadFileSize;
  {
    rtc::MutexLock hold(&state_lock_);
    upload_size_limit_ = bytes;
  }
  LogUtilImp::instance().setMaxUploadFileSize(bytes);
  UPLOADER_LOG(LS_INFO, "SetUploadFileSizeLimit") << "set upload log size limit " << bytes;
}

int Kiv_Log_Impl::GetUploadFileSizeLimit() {
  rtc::MutexLock hold(&state_lock_);
  return upload_size_limit_;
}

void Kiv_Log_Impl::FinishSessionLog() {
  std::shared_ptr<LogFileWriter> current = writer();
  if (current) log_source_->RemoveListener(current.get());
  UpLoadLogFile(current, /*is_destroy=*/false);
  {
    rtc::MutexLock hold(&writer_lock_);
    if (writer_ == current) writer_.reset();
  }
  // The file closes here, with no lock held.
  current.reset();
}

void Kiv_Log_Impl::UpLoadLogFile(const std::shared_ptr<LogFileWriter>& current,
                                 bool is_destroy) {
  LogManagerImp* manager;
  std::string session_id;
  int size_limit;
  {
    rtc::MutexLock hold(&state_lock_);
    if (!upload_enabled_) return;
    manager = manager_;
    session_id = session_id_;
    size_limit = upload_size_limit_;
  }
  if (IsDisabled()) return;
  if (manager == nullptr || !current || session_id.empty()) {
    UPLOADER_LOG(LS_INFO, kLogTag) << "Kiv_Log_Impl::UpLoadLogFile- mLogUploader = "
                                   << static_cast<void*>(manager)
                                   << " mLocalSerializer = " << static_cast<void*>(current.get())
                                   << " sessionID = " << session_id
                                   << " is_destroy = " << (is_destroy ? 1 : 0);
    return;
  }
  SetNtpTimeOffset(current);
  const bool renamed = current->CloseAndRename(session_id, is_destroy);
  const std::string directory = current->directory();
  const std::string file_name = current->file_name();
  compressLogFileByName(directory.c_str(), file_name.c_str(), session_id.c_str(),
                        static_cast<uint32_t>(size_limit));
  if (!renamed) {
    UPLOADER_LOG(LS_ERROR, kLogTag) << "rename file error";
    manager->uploadLogFileWithSessionId(directory.c_str(), file_name.c_str(), session_id.c_str(),
                                        1, size_limit, 0);
  }
  manager->uploadLogFile(directory.c_str(), LogFileWriter::kSessionLogPrefix);
}

void Kiv_Log_Impl::UploadCurrentSessionLog() {
  LogManagerImp* manager;
  std::string session_id;
  {
    rtc::MutexLock hold(&state_lock_);
    manager = manager_;
    session_id = session_id_;
  }
  if (manager == nullptr || IsDisabled()) return;
  std::shared_ptr<LogFileWriter> current = writer();
  SetNtpTimeOffset(current);
  if (!current) return;
  const std::string directory = current->directory();
  const std::string file_name = current->file_name();
  const int result = manager->uploadLogFileWithSessionId(
      directory.c_str(), file_name.c_str(), session_id.c_str(), 0, 0, 1);
  UPLOADER_LOG(LS_INFO, "UploadCurrentSessionLog")
      << "upload current session log " << session_id << " , file: " << directory << "/"
      << file_name << " ,ret: " << result;
}

void Kiv_Log_Impl::CheckDisabled() {
  if (manager() != nullptr) IsDisabled();
}

void Kiv_Log_Impl::ResetNtpTimeOffsetFlag() {
  rtc::MutexLock hold(&state_lock_);
  ntp_offset_sent_ = false;
}

void Kiv_Log_Impl::TakeLogFileError(int* code, std::string* text) {
  if (std::shared_ptr<LogFileWriter> current = writer()) current->TakeError(code, text);
}

int Kiv_Log_Impl::ChangeLogDirPath(const std::string& path) {
  if (path.empty()) return kRootNotUsable;
  std::shared_ptr<LogFileWriter> current = writer();
  if (!current) return kUploaderExists;
  const int status = current->ChangeDir(path);
  if (status == 0) {
    StoreProcessLogRootPath(path);
    UPLOADER_LOG(LS_INFO, "ChangeLogDirPath")
        << "Reset log dir root path success, new dir path: " << path;
  }
  return status;
}

bool Kiv_Log_Impl::IsLogFileHealthy() {
  std::shared_ptr<LogFileWriter> current = writer();
  return !current || current->status() == 0;
}

bool Kiv_Log_Impl::IsDisabled() { return false; }
