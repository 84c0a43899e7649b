#include "ua/api/log_impl/log_component/log_manager.h"

#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/component_log.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_config.h"
#include "ua/api/log_impl/log_component/web_tracking.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

std::string TextOf(const char* text) { return text ? text : ""; }

}  // namespace

LogManagerImp::LogManagerImp(int id, const char* endpoint, const char* key_id,
                             const char* key_secret, const char* token)
    : id_(id), worker_(new LogTaskWorker) {
  texts_.endpoint = TextOf(endpoint);
  texts_.key_id = TextOf(key_id);
  texts_.key_secret = TextOf(key_secret);
  texts_.token = TextOf(token);
  componentLog(kComponentLogTag, 0, "LogManagerImp construct, id %d", id_);
}

LogManagerImp::~LogManagerImp() {
  componentLog(kComponentLogTag, 0, "LogManagerImp destruct, id %d", id_);
  if (upload_state_.load() != kUploadIdle) {
    upload_state_.store(kUploadAbortRequested);
  }
  worker_->stopAndQuit();
  worker_->clear();
  // The thread is detached and ends on its own, possibly inside the task
  // that is destroying this manager.
  worker_.reset();
  if (producer_) {
    destroy_log_producer(producer_);  // frees the configuration too
  } else {
    free_log_producer_config(producer_config_);
  }
  componentLog(kComponentLogTag, 0, "LogManagerImp destruct end!");
}

void LogManagerImp::release() {
  if (LogComponentExiting()) return;
  componentLog(kComponentLogTag, 0, "*******release manager %d **********", id_);
  releasing_.store(true);
  bool started;
  {
    rtc::MutexLock lock(&loop_lock_);
    started = loop_started_;
  }
  if (!started) {
    componentLog(kComponentLogTag, 0,
                 "*******manager not start message loop, destory right now %d "
                 "**********",
                 id_);
    LogUtilImp::instance().releaseLogManager(id_);
    return;
  }
  componentLog(kComponentLogTag, 0,
               "*******log manager %d  check destoy state **********", id_);
  std::shared_ptr<LogManagerImp> self = shared_from_this();
  componentLog(kComponentLogTag, 0,
               "*******release: create shared reference for log manager %d, "
               "use count %ld **********",
               id_, self.use_count());
  auto task = std::make_shared<LogTask>();
  task->name = "uploadLogFileTask";
  // Queued behind every upload already posted, so they run first.
  task->function = [self](uint64_t) mutable {
    const int id = self->id_;
    self->worker_->stopAndQuit();
    self->worker_->clear();
    LogUtilImp::instance().releaseLogManager(id);
    const long count = self.use_count() - 1;
    self.reset();  // may destroy the manager here, on its own worker
    componentLog(kComponentLogTag, 0,
                 "*******release: reset shared reference for log manger %d, "
                 "use count: %ld",
                 id, count);
  };
  worker_->post(std::move(task));
}

void LogManagerImp::setAppId(const char* app_id) {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  texts_.app_id = TextOf(app_id);
}

void LogManagerImp::setSessionId(const char* session_id) {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  texts_.session_id = TextOf(session_id);
}

void LogManagerImp::setUuid(const char* uuid) {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  texts_.uuid = TextOf(uuid);
}

void LogManagerImp::setProjectAndLogstore(const char* project,
                                          const char* logstore) {
  rtc::MutexLock lock(&text_lock_);
  texts_.project = TextOf(project);
  texts_.logstore = TextOf(logstore);
}

void LogManagerImp::setBucket(const char* bucket) {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  texts_.bucket = TextOf(bucket);
}

void LogManagerImp::setNtpTimeOffset(int offset) {
  {
    rtc::MutexLock lock(&text_lock_);
    ntp_time_offset_ = offset;
  }
  rtc::MutexLock lock(&producer_lock_);
  if (producer_config_) {
    log_producer_config_set_ntp_time_offset(producer_config_, offset);
  }
}

void LogManagerImp::resetAccessToken(const char* key_id,
                                     const char* key_secret,
                                     const char* token) {
  if (!key_id || !key_secret || !token) {
    componentLog(kComponentLogTag, 3, "reset access token failed, param invaild");
    return;
  }
  {
    rtc::MutexLock lock(&producer_lock_);
    if (producer_config_) {
      log_producer_config_reset_security_token(producer_config_, key_id,
                                               key_secret, token);
    }
  }
  rtc::MutexLock lock(&text_lock_);
  texts_.key_id = key_id;
  texts_.key_secret = key_secret;
  texts_.token = token;
}

int LogManagerImp::status() { return LogComponentExiting() ? -1 : 0; }

int LogManagerImp::getId() { return LogComponentExiting() ? -1 : id_; }

void LogManagerImp::setEnabled(int mode) {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  enabled_ = true;
  mode_ = mode;
}

void LogManagerImp::disable() {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  enabled_ = false;
}

void LogManagerImp::setLocalLevel(int level) {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  local_level_ = level;
}

void LogManagerImp::setUploadLevel(int level) {
  if (LogComponentExiting()) return;
  rtc::MutexLock lock(&text_lock_);
  upload_level_ = level;
}

void LogManagerImp::setRemoveAfterUpload(bool remove) {
  rtc::MutexLock lock(&text_lock_);
  remove_after_upload_ = remove;
}

void LogManagerImp::setMaxUploadFileSize(int64_t bytes) {
  rtc::MutexLock lock(&text_lock_);
  max_upload_file_size_ = bytes;
}

int LogManagerImp::mode() const {
  rtc::MutexLock lock(&text_lock_);
  return mode_;
}

int LogManagerImp::uploadLevel() const {
  rtc::MutexLock lock(&text_lock_);
  return upload_level_;
}

int LogManagerImp::ntpOffset() const {
  rtc::MutexLock lock(&text_lock_);
  return ntp_time_offset_;
}

int64_t LogManagerImp::maxUploadFileSize() const {
  rtc::MutexLock lock(&text_lock_);
  return max_upload_file_size_;
}

void LogManagerImp::getAccessInfo(std::string* key_id, std::string* key_secret,
                                  std::string* token) {
  rtc::MutexLock lock(&text_lock_);
  *key_id = texts_.key_id;
  *key_secret = texts_.key_secret;
  *token = texts_.token;
}

void LogManagerImp::getSessionId(std::string* session_id) {
  rtc::MutexLock lock(&text_lock_);
  *session_id = texts_.session_id;
}

LogManagerImp::Texts LogManagerImp::texts() const {
  rtc::MutexLock lock(&text_lock_);
  return texts_;
}

void LogManagerImp::cancelUpload() {
  worker_->clear();
  worker_->invalidateAll();
  sync_cancelled_.store(true);
  rtc::MutexLock lock(&upload_control_lock_);
  if (upload_control_) upload_control_->abort_flag.store(1);
}
