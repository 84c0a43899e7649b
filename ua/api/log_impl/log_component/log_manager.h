#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_LOG_MANAGER_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_LOG_MANAGER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ua/api/log_impl/log_component/log_task_worker.h"
#include "webrtc/rtc_base/mutex.h"

struct brx_http_controller;
struct log_producer;
struct log_producer_client;
struct log_producer_config;

// One configured connection to the cloud services: event records go to a
// log store through a lazily created event producer, log and crash files to
// the object storage on the manager's own worker thread. Made, numbered and
// owned by `LogUtilImp`; callers hold a plain pointer until `release`.
//
// The virtual operations' order is the interface of the core service's
// statistics transport and of the engine library: never reorder them.
class LogManagerImp : public std::enable_shared_from_this<LogManagerImp> {
 public:
  // The component's version, in records and component-log keys.
  static constexpr char kComponentVersion[] = "v1.5";
  // Results of the add operations beyond the producer's own.
  static constexpr int kExiting = -1;
  static constexpr int kRefused = 1;
  static constexpr int kNoProducer = 2;
  // Results of the upload operations.
  static constexpr int kUploadArgumentMissing = 1;
  static constexpr int kUploadInfoEmpty = 10;
  static constexpr int kUploadAborted = 13;
  // Results of the upload calls.
  static constexpr int kPutFailed = 8;
  // Result of reading an event cache file.
  static constexpr int kCacheFileUnreadable = 3;
  // Upload state.
  static constexpr int kUploadIdle = 0;
  static constexpr int kUploadRunning = 1;
  static constexpr int kUploadAbortRequested = 3;

  LogManagerImp(int id, const char* endpoint, const char* key_id,
                const char* key_secret, const char* token);

  virtual void release();
  virtual void setAppId(const char* app_id);
  virtual void setSessionId(const char* session_id);
  virtual void setUuid(const char* uuid);
  virtual void setProjectAndLogstore(const char* project,
                                     const char* logstore);
  virtual void setBucket(const char* bucket);
  virtual void setNtpTimeOffset(int offset);
  virtual void resetAccessToken(const char* key_id, const char* key_secret,
                                const char* token);
  virtual int addLevel1Log(const char* message);
  virtual int addLevel1Pair(const char* key, const char* value);
  virtual int addLevel2Log(const char* message);
  virtual int addLevel2Pair(const char* key, const char* value);
  virtual int addLevel3Log(const char* message);
  virtual int addLevel3Pair(const char* key, const char* value);
  virtual int addLevel0Log(const char* message);
  virtual int addLevel0Pair(const char* key, const char* value);
  virtual int addLogArrays(const char** keys, const char** values,
                           uint64_t count, int flush);
  virtual int addRawLogBuffer(size_t raw_length, size_t packed_length,
                              const unsigned char* bytes);
  virtual int status();
  virtual int getId();
  // Every "<prefix>*.log" of `directory`, newest first, on this thread.
  virtual int uploadLogFile(const char* directory, const char* prefix);
  virtual int uploadLogFileWithSessionId(const char* directory,
                                         const char* file_name,
                                         const char* session_id,
                                         char rename, int size_limit,
                                         char synchronous);
  virtual int uploadCrashLogFile(const char* directory, const char* file_name,
                                 const char* app_id, const char* session_id,
                                 const char* date, int remove_file,
                                 int max_size);
  virtual ~LogManagerImp();

  // Puts the component's own logs under "LogComponent/<version>/<date>/",
  // deleting each one stored; 8 without a log directory or a log.
  int uploadComponentLogs();
  // Reads an event cache file through to its end and then deletes it;
  // stops, keeping the file, once the manager is releasing. 0, or
  // kCacheFileUnreadable when it is no regular file that can be read. The
  // cached events are read and not sent.
  int readEventCacheFile(const char* path);

  void setEnabled(int mode);
  void disable();
  void setLocalLevel(int level);
  void setUploadLevel(int level);
  void setRemoveAfterUpload(bool remove);
  void setMaxUploadFileSize(int64_t bytes);
  void getAccessInfo(std::string* key_id, std::string* key_secret,
                     std::string* token);
  void getSessionId(std::string* session_id);
  // Drops queued uploads, invalidates running ones and aborts the request
  // in flight.
  void cancelUpload();
  void setUploadState(int state) { upload_state_.store(state); }
  bool releasing() const { return releasing_.load(); }
  int id() const { return id_; }
  int mode() const;
  int uploadLevel() const;
  int64_t maxUploadFileSize() const;
  int uploadRetryCount() const { return upload_retry_count_; }
  int ntpOffset() const;

  // The producer's completion callback (user data: the manager).
  static void onSendDone(const char* logstore, int result, size_t raw_length,
                         size_t packed_length, const char* header_lines,
                         const char* message, const unsigned char* bytes,
                         void* user_data);
  // The request id of "name: value\r\n" answer header lines, else empty.
  static std::string RequestIdOfHeaderLines(const char* lines);

 private:
  using Record = std::map<std::string, std::string>;
  // When the attempts of an upload must have ended; max() for none.
  using Deadline = std::chrono::steady_clock::time_point;
  struct Texts {
    std::string endpoint, key_id, key_secret, token;
    std::string logstore, project, bucket;
    std::string app_id, session_id, uuid;
  };

  int addMessage(int level, const char* message);
  int addPair(int level, const char* key, const char* value);
  // 0 when the producer exists (made now or earlier), else 2; `created`
  // tells whether this call made it.
  int ensureProducer(bool* created);
  int addRecord(int level, Record record, int flush);
  Texts texts() const;

  // Uploads (log_manager_upload.cc).
  int checkUpload(bool log_empty_info);
  void startLoop();
  // Posts "uploadLogFileTask" holding a shared reference for its run.
  void postUpload(const char* operation,
                  std::function<void(LogManagerImp&, uint64_t)> procedure);
  void uploadSessionLog(uint64_t sequence, const std::string& directory,
                        const std::string& file_name,
                        const std::string& session_id, int size_limit,
                        bool rename);
  void uploadCrashLog(uint64_t sequence, const std::string& directory,
                      const std::string& file_name, const std::string& app_id,
                      const std::string& session_id, const std::string& date,
                      bool remove_file, uint32_t max_size);
  void uploadOneLogFile(const std::string& path, Deadline deadline);
  // Compresses with the retry rule; the archive path, empty on failure.
  std::string compressWithRetries(const std::string& path,
                                  const std::string& base, uint32_t limit,
                                  int* result);
  int uploadArchive(uint64_t sequence, const std::string& zip_path,
                    const std::string& key, const std::string& session_id,
                    const std::string& app_id, int first_attempt,
                    Deadline deadline = Deadline::max(),
                    int* attempts_made = nullptr);
  // Whether a cancel has come since the task (or sync run) began.
  bool stillValid(uint64_t sequence) const;
  // The control `cancelUpload` aborts; aborted at once after a cancel.
  void publishUploadControl(uint64_t sequence, brx_http_controller* controller);
  // `timeout` (seconds) shortens the transfer's time-out when above 0.
  int putObjectFromFile(uint64_t sequence, const std::string& zip_path,
                        const std::string& key, const std::string& session_id,
                        int timeout);
  int putObjectFromFileResumable(uint64_t sequence,
                                 const std::string& zip_path,
                                 const std::string& key, int64_t size,
                                 const std::string& session_id, int timeout);
  int finishPut(int code, const std::string& error_code,
                const std::string& error_msg, const std::string& request_id,
                const std::string& zip_path, const std::string& key,
                const std::string& session_id, bool resumable);

  const int id_;
  mutable rtc::Mutex text_lock_;
  Texts texts_ RTC_GUARDED_BY(text_lock_);
  int mode_ RTC_GUARDED_BY(text_lock_) = 2;
  int local_level_ RTC_GUARDED_BY(text_lock_) = 0;
  int upload_level_ RTC_GUARDED_BY(text_lock_) = 0;
  bool enabled_ RTC_GUARDED_BY(text_lock_) = true;
  bool remove_after_upload_ RTC_GUARDED_BY(text_lock_) = false;
  int64_t max_upload_file_size_ RTC_GUARDED_BY(text_lock_) = 5169950;
  int ntp_time_offset_ RTC_GUARDED_BY(text_lock_) = 0;
  const int upload_retry_count_ = 6;

  rtc::Mutex producer_lock_;  // creation of the producer, use of its configuration
  log_producer_config* producer_config_ RTC_GUARDED_BY(producer_lock_) = nullptr;
  log_producer* producer_ RTC_GUARDED_BY(producer_lock_) = nullptr;
  // Set once, last, under producer_lock_ when the producer is whole; read
  // without the lock from then on.
  std::atomic<log_producer_client*> producer_client_{nullptr};

  rtc::Mutex upload_control_lock_;
  brx_http_controller* upload_control_ RTC_GUARDED_BY(upload_control_lock_) = nullptr;
  rtc::Mutex loop_lock_;
  bool loop_started_ RTC_GUARDED_BY(loop_lock_) = false;
  std::atomic<bool> releasing_{false};
  // `uploadLogFile` runs are valid until the first `cancelUpload`.
  std::atomic<bool> sync_cancelled_{false};
  std::atomic<int> upload_state_{kUploadIdle};
  std::unique_ptr<LogTaskWorker> worker_;
};

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_LOG_MANAGER_H_
