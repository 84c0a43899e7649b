#include "ua/api/log_impl/log_component/log_util.h"

#include <stdlib.h>

#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/api/log_impl/log_component/component_log.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_define.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"
#include "ua/api/log_impl/log_component_files.h"

LogUtilImp& LogUtilImp::instance() {
  // Never destroyed: managers' tasks may still reach it during exit.
  static LogUtilImp* const util = new LogUtilImp;
  return *util;
}

LogUtilImp::LogUtilImp() {
  componentLog(kComponentLogTag, 0, "LogUtilImp construct");
  RemoveExpiredComponentLogs();
  RecoverEventCacheFiles();
  // Silences both clients' console lines.
  brx_log_set_level(1);
  set_log_client_console_level(1);
  componentLog(kComponentLogTag, 0, "LogUtilImp construct end");
}

LogManagerImp* LogUtilImp::createLogManager(const char* key_id,
                                            const char* key_secret,
                                            const char* token,
                                            const char* endpoint) {
  rtc::MutexLock lock(&lock_);
  if (LogComponentExiting()) return nullptr;
  const int id = static_cast<int>(next_id_ & 0xffffffffu);
  auto manager =
      std::make_shared<LogManagerImp>(id, endpoint, key_id, key_secret, token);
  registry_[id] = manager;
  ++next_id_;
  manager->setLocalLevel(local_level_);
  manager->setUploadLevel(upload_level_);
  manager->setRemoveAfterUpload(remove_after_upload_);
  manager->setMaxUploadFileSize(max_upload_file_size_);
  manager->setEnabled(mode_);
  return manager.get();
}

void LogUtilImp::releaseLogManager(int id) {
  componentLog(kComponentLogTag, 0, "*******release log manager %d **********",
               id);
  std::shared_ptr<LogManagerImp> manager;
  {
    rtc::MutexLock lock(&lock_);
    auto found = registry_.find(id);
    if (found == registry_.end()) {
      componentLog(kComponentLogTag, 0,
                   "*******can't find log manager %d **********", id);
      return;
    }
    componentLog(kComponentLogTag, 0,
                 "*******find log manager %d, use count: %ld**********", id,
                 found->second.use_count());
    manager = found->second;
    manager->setUploadState(LogManagerImp::kUploadAbortRequested);
    registry_.erase(found);
  }
  manager.reset();
  componentLog(kComponentLogTag, 0,
               "*******destroy log manager  %d end**********", id);
}

void LogUtilImp::releaseAllLogManagers() {
  std::vector<int> ids;
  {
    rtc::MutexLock lock(&lock_);
    for (const auto& entry : registry_) ids.push_back(entry.first);
  }
  for (int id : ids) releaseLogManager(id);
}

bool LogUtilImp::findManagerContext(const void* manager,
                                    std::string* session_id,
                                    std::string* key_id) {
  std::shared_ptr<LogManagerImp> held;
  {
    rtc::MutexLock lock(&lock_);
    for (const auto& entry : registry_) {
      if (entry.second.get() == manager) held = entry.second;
    }
  }
  if (!held || held->releasing()) return false;
  std::string secret, token;
  held->getSessionId(session_id);
  held->getAccessInfo(key_id, &secret, &token);
  return true;
}

template <typename Write>
void LogUtilImp::writeAll(Write write) {
  for (const auto& entry : registry_) write(*entry.second);
}

void LogUtilImp::enableAll(int mode) {
  rtc::MutexLock lock(&lock_);
  enabled_for_all_ = true;
  mode_ = mode;
  writeAll([mode](LogManagerImp& m) { m.setEnabled(mode); });
}

void LogUtilImp::disableAll() {
  rtc::MutexLock lock(&lock_);
  enabled_for_all_ = false;
  writeAll([](LogManagerImp& m) { m.disable(); });
}

void LogUtilImp::setLocalLevel(int level) {
  rtc::MutexLock lock(&lock_);
  local_level_ = level;
  writeAll([level](LogManagerImp& m) { m.setLocalLevel(level); });
}

void LogUtilImp::setUploadLevel(int level) {
  rtc::MutexLock lock(&lock_);
  upload_level_ = level;
  writeAll([level](LogManagerImp& m) { m.setUploadLevel(level); });
}

void LogUtilImp::setRemoveAfterUpload(bool remove) {
  rtc::MutexLock lock(&lock_);
  remove_after_upload_ = remove;
  writeAll([remove](LogManagerImp& m) { m.setRemoveAfterUpload(remove); });
}

void LogUtilImp::setMaxUploadFileSize(int64_t bytes) {
  rtc::MutexLock lock(&lock_);
  max_upload_file_size_ = bytes;
  writeAll([bytes](LogManagerImp& m) { m.setMaxUploadFileSize(bytes); });
}

void LogUtilImp::cancelAllUploads() {
  rtc::MutexLock lock(&lock_);
  writeAll([](LogManagerImp& m) { m.cancelUpload(); });
}

int LogUtilImp::initLogService() {
  rtc::MutexLock lock(&service_lock_);
  if (!service_started_) {
    service_outcome_ = vesk_log_init();
    service_started_ = true;
  }
  return service_outcome_;
}

bool LogUtilImp::isLogServiceReady() {
  return initLogService() == LOG_PRODUCER_OK;
}

void LogUtilImp::cleanupLogService() {
  rtc::MutexLock lock(&service_lock_);
  if (service_started_) vesk_log_destroy();
  service_started_ = false;
}

size_t LogUtilImp::managerCount() {
  rtc::MutexLock lock(&lock_);
  return registry_.size();
}

void LogComponentAtExit() {
  SetLogComponentExiting();
  LogUtilImp::instance().releaseAllLogManagers();
}

bool RegisterLogComponentAtExit() {
  static const bool registered = atexit(&LogComponentAtExit) == 0;
  return registered;
}

LogManagerImp* createLogManager(const char* key_id, const char* key_secret,
                                const char* token, const char* endpoint) {
  return LogUtilImp::instance().createLogManager(key_id, key_secret, token,
                                                 endpoint);
}
void enableAll(int mode) { LogUtilImp::instance().enableAll(mode); }
void disableAll() { LogUtilImp::instance().disableAll(); }
void setLocalLevel(int level) { LogUtilImp::instance().setLocalLevel(level); }
void setUploadLevel(int level) { LogUtilImp::instance().setUploadLevel(level); }
void setRemoveAfterUpload(bool remove) {
  LogUtilImp::instance().setRemoveAfterUpload(remove);
}
void setMaxUploadFileSize(int64_t bytes) {
  LogUtilImp::instance().setMaxUploadFileSize(bytes);
}
void cancelAllUploads() { LogUtilImp::instance().cancelAllUploads(); }
