#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_LOG_UTIL_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_LOG_UTIL_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "ua/api/log_impl/log_component/log_manager.h"
#include "webrtc/rtc_base/mutex.h"

// The process-wide registry of log managers: numbers them, owns them,
// copies its settings into each new one and pushes changes into every live
// one, and releases them by id. Created on first use, never destroyed.
class LogUtilImp {
 public:
  static LogUtilImp& instance();

  // None once the process exits.
  LogManagerImp* createLogManager(const char* key_id, const char* key_secret,
                                  const char* token, const char* endpoint);
  void releaseLogManager(int id);
  void releaseAllLogManagers();
  // Whether `manager` is registered and not releasing; then its session id
  // and key id.
  bool findManagerContext(const void* manager, std::string* session_id,
                          std::string* key_id);

  void enableAll(int mode);
  void disableAll();
  void setLocalLevel(int level);
  void setUploadLevel(int level);
  void setRemoveAfterUpload(bool remove);
  void setMaxUploadFileSize(int64_t bytes);
  void cancelAllUploads();

  // Returns the log service's transport outcome, starting it once.
  int initLogService();
  bool isLogServiceReady();
  void cleanupLogService();

  size_t managerCount();

 private:
  LogUtilImp();
  template <typename Write>
  void writeAll(Write write) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  rtc::Mutex lock_;
  uint64_t next_id_ RTC_GUARDED_BY(lock_) = 0;
  std::map<int, std::shared_ptr<LogManagerImp>> registry_ RTC_GUARDED_BY(lock_);
  bool enabled_for_all_ RTC_GUARDED_BY(lock_) = true;
  int mode_ RTC_GUARDED_BY(lock_) = 2;
  int upload_level_ RTC_GUARDED_BY(lock_) = 0;
  int local_level_ RTC_GUARDED_BY(lock_) = 0;
  bool remove_after_upload_ RTC_GUARDED_BY(lock_) = false;
  int64_t max_upload_file_size_ RTC_GUARDED_BY(lock_) = 5169950;
  rtc::Mutex service_lock_;
  bool service_started_ RTC_GUARDED_BY(service_lock_) = false;
  int service_outcome_ RTC_GUARDED_BY(service_lock_) = 0;
};

// The component's exit handler: from now on every operation answers -1 or
// does nothing; then every manager no task holds is destroyed.
void LogComponentAtExit();
// Registers LogComponentAtExit with the process-exit handlers, once per
// process however often it is called; whether that succeeded. Handlers run
// in the reverse order of their registration, so it runs before the
// destructors of the objects made before the first call: each deliverable
// calls it once the component's own objects exist.
bool RegisterLogComponentAtExit();

LogManagerImp* createLogManager(const char* key_id, const char* key_secret,
                                const char* token, const char* endpoint);
void enableAll(int mode);
void disableAll();
void setLocalLevel(int level);
void setUploadLevel(int level);
void setRemoveAfterUpload(bool remove);
void setMaxUploadFileSize(int64_t bytes);
void cancelAllUploads();

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_LOG_UTIL_H_
