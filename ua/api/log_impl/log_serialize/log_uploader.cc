#include "ua/api/log_impl/log_serialize/log_uploader.h"

#include <condition_variable>

#include "ua/api/log_impl/log_serialize/kiv_log_impl.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/base/http_utils.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

// The root path and the uploader, made once and never destroyed (logging
// threads reach them while the process exits).
struct ProcessUploader {
  rtc::Mutex mutex;
  std::condition_variable_any writer_made;
  std::string root_path RTC_GUARDED_BY(mutex);
  Kiv_Log_Impl* instance RTC_GUARDED_BY(mutex) = nullptr;
  // Set while Instance() makes a writer with no lock held.
  bool making_writer RTC_GUARDED_BY(mutex) = false;
};

ProcessUploader& Process() {
  static ProcessUploader* const process = new ProcessUploader;
  return *process;
}

}  // namespace

std::string ProcessLogRootPath() {
  ProcessUploader& process = Process();
  rtc::MutexLock hold(&process.mutex);
  return process.root_path;
}

void StoreProcessLogRootPath(const std::string& path) {
  ProcessUploader& process = Process();
  rtc::MutexLock hold(&process.mutex);
  process.root_path = path;
}

int LogUpLoader::SetInitialRootPath(const std::string& path) {
  // Checked before the lock: file system calls may block, and the lock
  // only guards the setting.
  if (path.empty() || !EnsureDirectory(path)) return kRootNotUsable;
  ProcessUploader& process = Process();
  rtc::MutexLock hold(&process.mutex);
  process.root_path = path;
  return process.instance != nullptr || process.making_writer ? kUploaderExists : kOk;
}

LogUpLoader* LogUpLoader::Instance() {
  ProcessUploader& process = Process();
  Kiv_Log_Impl* instance;
  std::string root;
  {
    rtc::MutexLock hold(&process.mutex);
    while (process.making_writer) process.writer_made.wait(process.mutex);
    if (process.instance != nullptr && process.instance->HasWriter()) return process.instance;
    process.making_writer = true;
    instance = process.instance;
    root = process.root_path;
  }
  // Made with no lock held: the writer joins the log source, whose lock a
  // logging thread may hold while it asks for the uploader.
  if (instance == nullptr) instance = new Kiv_Log_Impl(ServerNtpTimeImpl::Instance());
  instance->OpenWriter(root);
  {
    rtc::MutexLock hold(&process.mutex);
    process.instance = instance;
    process.making_writer = false;
  }
  process.writer_made.notify_all();
  return instance;
}
