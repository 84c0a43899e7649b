#include "ua/api/log_impl/log_uploader.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <utility>

#include "ua/api/log_impl/local_log_writer.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// mkdir -p; false when some level cannot be made.
bool MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

rtc::LoggingSeverity SeverityOfLevel(int level) {
  static const rtc::LoggingSeverity kSeverities[] = {
      rtc::LS_SENSITIVE, rtc::LS_SENSITIVE, rtc::LS_VERBOSE, rtc::LS_INFO,
      rtc::LS_WARNING,   rtc::LS_ERROR,     rtc::LS_ERROR};
  if (level < 0) return rtc::LS_SENSITIVE;
  if (level > 6) return rtc::LS_NONE;
  return kSeverities[level];
}

std::string LogFileName() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
  return std::string(stamp) + "_" + std::to_string(getpid()) + ".log";
}

// Wakes the callers waiting while another one makes the uploader.
std::condition_variable_any& UploaderMade() {
  static std::condition_variable_any* const made = new std::condition_variable_any();
  return *made;
}

}  // namespace

rtc::Mutex LogUpLoader::mutex_;
std::string* LogUpLoader::root_path_setting_ = new std::string;
LogUpLoader* LogUpLoader::instance_ = nullptr;
bool LogUpLoader::creating_ = false;

int LogUpLoader::SetInitialRootPath(const std::string& path) {
  if (path.empty()) return kRootNotUsable;
  // The folder is made and checked before the lock is taken: file system
  // calls may block, and the lock only guards the setting.
  MakeDirectories(path);
  if (access(path.c_str(), W_OK) != 0) return kRootNotUsable;
  rtc::MutexLock lock(&mutex_);
  *root_path_setting_ = path;
  return instance_ || creating_ ? kRootStoredAfterCreation : 0;
}

LogUpLoader* LogUpLoader::Instance() {
  std::string root;
  {
    rtc::MutexLock lock(&mutex_);
    while (creating_)
      UploaderMade().wait(mutex_);
    if (instance_) return instance_;
    creating_ = true;
    root = *root_path_setting_;
  }
  // Made with no lock held: its file joins the stream logger, whose lock a
  // logging thread may hold while it asks for the uploader.
  LogUpLoader* made = new LogUpLoader(root);
  {
    rtc::MutexLock lock(&mutex_);
    instance_ = made;
    creating_ = false;
  }
  UploaderMade().notify_all();
  return made;
}

LogUpLoader::LogUpLoader(const std::string& root_path) : root_path_(root_path) {
  if (root_path.empty()) return;
  std::string separator = root_path.back() == '/' ? "" : "/";
  writer_.reset(new LocalLogWriter(root_path + separator + LogFileName()));
  if (!writer_->usable()) writer_.reset();
}

LogUpLoader::~LogUpLoader() = default;

int LogUpLoader::WriteLog(const char* file, int line, int level, const char* tag,
                          const std::string& text) {
  rtc::LoggingSeverity severity = SeverityOfLevel(level);
  if (rtc::LogMessage::Loggable(severity))
    rtc::LogMessage(file, line, severity, tag ? tag : "").stream() << text;
  return 0;
}

void LogUpLoader::Close() {
  std::unique_ptr<LocalLogWriter> closing;
  {
    rtc::MutexLock lock(&mutex_);
    closing = std::move(writer_);
  }
  // Closed outside the lock: the writer leaves the stream logger, whose lock
  // a logging thread may hold while it asks for the log file's path.
  closing.reset();
}

void LogUpLoader::CloseSessionLog() { Close(); }

std::string LogUpLoader::LogFilePath() {
  rtc::MutexLock lock(&mutex_);
  return writer_ ? writer_->file_path() : std::string();
}

std::string LogUpLoader::GetLogRootPath() {
  RTC_LOG(LS_INFO) << "GetLogRootPath---LogRootPath=" << root_path_;
  return root_path_;
}

void UploadCurrentSessionLog() {
  RTC_LOG(LS_WARNING) << "UploadCurrentSessionLog---not available yet: the session log stays local";
}
