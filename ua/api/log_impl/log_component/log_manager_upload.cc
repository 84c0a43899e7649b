// Log and crash file uploads of a log manager over the object storage.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_object.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_resumable.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"
#include "ua/api/log_impl/log_component/component_log.h"
#include "ua/api/log_impl/log_component/event_cache_file.h"
#include "ua/api/log_impl/log_component/log_file_compressor.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_upload_names.h"
#include "ua/api/log_impl/log_component/web_tracking.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

// Archives from this size go by resumable multipart upload.
constexpr int64_t kResumableFrom = 307200;
// Five times kResumableFrom. From this size on a fifth of the archive is at least 307200 bytes, so
// parts never get smaller than the fixed part size used below it.
constexpr int64_t kFivePartsFrom = 1536000;
// The largest 32-bit value, given to the compressor for crash logs so that it does not cut them;
// their own maximum is checked on the finished archive.
constexpr uint32_t kNoCrashLimit = 4294967295u;
// Marks `uploadLogFile`'s runs, valid until the first cancel, and the
// caller's-thread run of a session upload; no posted task has it.
constexpr uint64_t kSyncSequence = 0;

// The static's initialisation is thread-safe and runs once, so its result is final: after a failed
// start, later calls answer false without trying again.
bool StartTransport() {
  // libcurl's global start runs once per process, never beside a transfer.
  static const bool started = brx_http_global_start() == 0;
  return started;
}

// With these deleters the client's C objects are freed on every way out of an upload, early
// returns included.
struct OptionsDeleter {
  void operator()(brix_request_options* o) const {
    brix_request_options_free(o);
  }
};
struct TableDeleter {
  void operator()(brx_table* t) const { brx_table_free(t); }
};
struct StatusDeleter {
  void operator()(brx_status* s) const { brx_status_free(s); }
};

// Whole seconds left before `deadline` (rounded up), 0 without one, -1 once
// it has passed.
int TransferTimeout(std::chrono::steady_clock::time_point deadline) {
  if (deadline == std::chrono::steady_clock::time_point::max()) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  // Rounding up keeps a short rest from becoming 0, which would mean no deadline: 1 ms gives 1 and
  // 1500 ms gives 2.
  return left <= 0 ? -1 : static_cast<int>((left + 999) / 1000);
}

// Only ever lowers the limit. A timeout of 0, meaning no deadline, leaves the controller's own
// limit in place.
void ShortenTimeout(brx_http_controller* controller, int timeout) {
  int32_t& limit = controller->options->request_timeout;
  if (timeout > 0 && timeout < limit) limit = timeout;
}

// A string without data becomes an empty one, so the status texts can go into log lines and events
// without a null check.
std::string Text(const brx_str* s) { return brx_str_data(s) ? s->data : ""; }

void SetIfGiven(brx_str* field, const std::string& value) {
  if (!value.empty()) brx_str_set(field, value.c_str());
}

}  // namespace

// Returns 0 when an upload may start. The token is not asked for, as plain key credentials work
// without one. The flag only decides whether missing settings are logged.
int LogManagerImp::checkUpload(bool log_empty_info) {
  if (LogComponentExiting() || releasing_.load()) return -1;
  const Texts t = texts();
  if (t.endpoint.empty() || t.bucket.empty() || t.key_id.empty() ||
      t.key_secret.empty()) {
    if (log_empty_info) {
      componentLog(kComponentLogTag, 3, "Log upload info empty!");
    }
    return kUploadInfoEmpty;
  }
  return 0;
}

// Starts the transport before the worker, since the worker's tasks transfer as soon as they run.
// The lock makes two racing first uploads start the worker only once.
void LogManagerImp::startLoop() {
  {
    rtc::MutexLock lock(&loop_lock_);
    if (!loop_started_) {
      if (!StartTransport()) {
        componentLog(kComponentLogTag, 3, "Init log upload failed!!!!!");
      } else {
        worker_->start();
        loop_started_ = true;
      }
    }
  }
  upload_state_.store(kUploadRunning);
}

// The operation text is kept as a bare pointer until the task has run, so callers must pass a
// string literal or something that lives as long. The manager must already be owned by a
// shared_ptr, or shared_from_this throws.
void LogManagerImp::postUpload(
    const char* operation,
    std::function<void(LogManagerImp&, uint64_t)> procedure) {
  std::shared_ptr<LogManagerImp> self = shared_from_this();
  componentLog(kComponentLogTag, 0,
               "*******%s: create shared reference for log manager %d, use "
               "count %ld **********",
               operation, id_, self.use_count());
  auto task = std::make_shared<LogTask>();
  task->name = "uploadLogFileTask";
  // The task keeps its manager alive until it has finished.
  task->function = [self, operation,
                    procedure = std::move(procedure)](uint64_t sequence) mutable {
    procedure(*self, sequence);
    // The id and the count are read before the reset, which may destroy the manager. The count is
    // lowered by one to show the references left after this one is gone.
    const int id = self->id_;
    const long count = self.use_count() - 1;
    self.reset();
    componentLog(kComponentLogTag, 0,
                 "*******%s: reset shared reference for log manger %d, use "
                 "count: %ld",
                 operation, id, count);
  };
  worker_->post(std::move(task));
}

// Returns 0 once the task is posted, not when the file is uploaded; later failures show up only in
// the log and in upload error events. An abort request already made is answered before startLoop
// sets the state back to running.
int LogManagerImp::uploadLogFileWithSessionId(const char* directory,
                                              const char* file_name,
                                              const char* session_id,
                                              char rename, int size_limit,
                                              char synchronous) {
  if (LogComponentExiting() || releasing_.load()) return -1;
  if (!directory || !file_name || !session_id) return kUploadArgumentMissing;
  if (int ret = checkUpload(false)) return ret;
  if (upload_state_.load() == kUploadAbortRequested) return kUploadAborted;
  startLoop();
  // With the flag clear the archive is made on this thread; the posted task
  // reuses it.
  if (!synchronous) {
    uploadSessionLog(kSyncSequence, directory, file_name, session_id,
                     size_limit, rename != 0);
  }
  // The texts are copied into the task because the caller's pointers need not outlive this call.
  postUpload("uploadLogFileWithSessionId",
             [dir = std::string(directory), name = std::string(file_name),
              sid = std::string(session_id), size_limit,
              rename](LogManagerImp& self, uint64_t sequence) {
               self.uploadSessionLog(sequence, dir, name, sid, size_limit,
                                     rename != 0);
             });
  return 0;
}

// Checks and posts like the session upload, but takes the app id and date from the caller. The
// maximum is read as unsigned, so -1 becomes 4294967295 and in effect lifts the limit.
int LogManagerImp::uploadCrashLogFile(const char* directory,
                                      const char* file_name,
                                      const char* app_id,
                                      const char* session_id, const char* date,
                                      int remove_file, int max_size) {
  if (LogComponentExiting() || releasing_.load()) return -1;
  if (!directory || !file_name || !app_id || !session_id || !date) {
    return kUploadArgumentMissing;
  }
  if (int ret = checkUpload(false)) return ret;
  if (upload_state_.load() == kUploadAbortRequested) return kUploadAborted;
  startLoop();
  postUpload("uploadCrashLogFile",
             [dir = std::string(directory), name = std::string(file_name),
              app = std::string(app_id), sid = std::string(session_id),
              day = std::string(date),
              remove = static_cast<char>(remove_file) != 0,
              max = static_cast<uint32_t>(max_size)](LogManagerImp& self,
                                                     uint64_t sequence) {
               self.uploadCrashLog(sequence, dir, name, app, sid, day, remove,
                                   max);
             });
  return 0;
}

// Does its work on the caller's thread and returns after the last file. With nothing to upload or
// an abort requested it answers 0, and a file that fails does not change that answer, so 0 does
// not prove that anything was sent.
int LogManagerImp::uploadLogFile(const char* directory, const char* prefix) {
  if (LogComponentExiting() || releasing_.load()) return -1;
  if (!directory || !prefix) return kUploadArgumentMissing;
  if (int ret = checkUpload(true)) return ret;
  const std::vector<std::string> paths = ListLogsToUpload(directory, prefix);
  if (paths.empty() || upload_state_.load() == kUploadAbortRequested) return 0;
  startLoop();
  // The caller (a session's end) is held one transfer time-out in all, not
  // one per attempt and file.
  const Deadline deadline =
      std::chrono::steady_clock::now() +
      std::chrono::seconds(brx_http_default_request_timeout());
  for (const std::string& path : paths) {
    printf("[debug] process upload file sync\n");
    uploadOneLogFile(path, deadline);
  }
  return 0;
}

// Sends the component's own log files as they are, without packing or retries. The answer is
// kPutFailed only when there is no file; single failures still give 0.
int LogManagerImp::uploadComponentLogs() {
  const std::string directory = GetDataDir();
  const std::vector<std::string> names =
      directory.empty() ? std::vector<std::string>()
                        : ListDirEntries(directory, "LogComponent_", ".log");
  if (names.empty()) return kPutFailed;
  StartTransport();
  const Texts t = texts();
  // The key is built as LogComponent/version/date/app id/file name. Without an app id that part is
  // left out together with its slash, so no empty path step appears.
  const std::string prefix = std::string("LogComponent/") + kComponentVersion +
                             "/" + MakeUploadDate(ntpOffset()) + "/" +
                             (t.app_id.empty() ? "" : t.app_id + "/");
  for (const std::string& name : names) {
    // Joined without a separator, so the data directory must end in a slash.
    const std::string path = directory + name;
    // Sent with the synchronous mark and no time limit of its own. A file is deleted only after
    // its upload succeeded, so a failed one is still there for the next call.
    if (putObjectFromFile(kSyncSequence, path, prefix + name, t.session_id,
                          0) == 0) {
      remove(path.c_str());
    }
  }
  return 0;
}

// Returns 0 both when the file was read to its end and when a release stopped the reading; only
// the first case deletes it. A file that can't be opened, is not regular or fails while being read
// gives kCacheFileUnreadable and stays.
int LogManagerImp::readEventCacheFile(const char* path) {
  // Opened without blocking, for a FIFO planted under the name would hold
  // the open until a writer came; its type is checked on what was opened.
  const int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  struct stat info;
  FILE* file = nullptr;
  // Once the descriptor is known to be a regular file, O_NONBLOCK is taken off again so that the
  // stream reads in the ordinary way.
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
    file = fdopen(fd, "rb");
  }
  // A successful fdopen takes over the descriptor and fclose closes it with the stream. In the
  // other cases it is still ours and is closed here; doing both would close it twice.
  if (!file && fd >= 0) close(fd);
  bool ended = false;
  bool failed = file == nullptr;
  if (file) {
    ended = ReadEventCacheLines(
        file, [this] { return releasing_.load(); },
        [](const std::vector<std::string>&) {});
    // Must be read before fclose, after which the stream may not be touched.
    failed = ferror(file) != 0;
    fclose(file);
  }
  if (failed) {
    componentLog(kComponentLogTag, 3, "can't open cache file %s",
                 path ? path : "(null)");
    return kCacheFileUnreadable;
  }
  // Read to its end: the events are gone from the cache.
  if (ended) unlink(path);
  return 0;
}

// Returns the archive's path, or an empty string when there is none, with the last compressor
// result in *result. With a retry count of 0 no attempt is made and *result keeps the caller's
// value, which is why the callers set it first.
std::string LogManagerImp::compressWithRetries(const std::string& path,
                                               const std::string& base,
                                               uint32_t limit, int* result) {
  std::string zip_name, zip_path;
  bool ready = false;
  for (int attempt = 0; attempt < upload_retry_count_ && !ready; ++attempt) {
    *result = compressLogFile(path, base, &zip_name, &zip_path, limit);
    // An archive that is already on disk counts as ready even when the compressor reports a
    // failure. A posted task can so go on with the archive that the caller's thread made before.
    ready = *result == kCompressOk || *result == kCompressRenameFailed ||
            (!zip_path.empty() && access(zip_path.c_str(), F_OK) == 0);
  }
  if (!ready || zip_path.empty()) {
    componentLog(kComponentLogTag, 3,
                 "compress file %s failed, remove zip file: %s, ret: %d",
                 path.c_str(), zip_path.c_str(), *result);
    return "";
  }
  return zip_path;
}

// Packs one session log, uploads it and, if asked, renames the log. It can run twice for one
// upload: on the caller's thread, where it stops after packing, and later as the posted task. It
// returns nothing, so failures are reported as upload error events.
void LogManagerImp::uploadSessionLog(uint64_t sequence,
                                     const std::string& directory,
                                     const std::string& file_name,
                                     const std::string& session_id,
                                     int size_limit, bool rename) {
  if (upload_state_.load() == kUploadAbortRequested) return;
  const Texts t = texts();
  const std::string date = MakeUploadDate(ntpOffset());
  // Changes the session id of the whole manager, so event records added from now on carry it too.
  setSessionId(session_id.c_str());
  const std::string path = directory + "/" + file_name;
  if (!DirectoryHasEntry(directory, file_name)) {
    reportUploadError(1, "log file not exist with path: " + path, session_id,
                      t.app_id);
    return;
  }
  int result = 0;
  // The size limit is passed on as unsigned: a negative one turns into a very large limit, -1 into
  // 4294967295.
  const std::string zip_path = compressWithRetries(
      path, session_id, static_cast<uint32_t>(size_limit), &result);
  if (zip_path.empty()) {
    reportUploadError(11, "log file compress failed with ret " +
                              std::to_string(result),
                      session_id, t.app_id);
    return;
  }
  // The caller's-thread run only prepares the archive: no cancel happened,
  // so it reports none.
  if (sequence == kSyncSequence) return;
  const std::string key = SessionLogKey(t.app_id, date, session_id + ".zip");
  // Looked at again because packing can take long and a cancel may have come meanwhile; nothing
  // has been sent at this point.
  if (!worker_->isValid(sequence)) {
    componentLog(kComponentLogTag, 3, "Current task already invaild, abort now");
    reportUploadError(13, "upload task already abort", session_id, t.app_id);
    return;
  }
  const int ret = uploadArchive(sequence, zip_path, key, session_id, t.app_id, 0);
  componentLog(kComponentLogTag, 0, "upload zip file %s finish, ret is %d",
               zip_path.c_str(), ret);
  // The archive goes whether or not the upload worked. After a failure the log keeps its name, so
  // a later upload can pack it again.
  remove(zip_path.c_str());
  if (ret == 0 && rename) {
    const std::string uploaded = UploadedName(path);
    // The global scope is needed because the parameter named rename hides the function.
    const int renamed = ::rename(path.c_str(), uploaded.c_str());
    if (renamed != 0) {
      componentLog(kComponentLogTag, 3, "rename log file %s to %s failed, ret %d",
                   path.c_str(), uploaded.c_str(), renamed);
    }
  }
}

// Follows the session upload, with three differences: the app id and date are the caller's, the
// size is checked after packing, and the log is deleted instead of renamed. The checks run in the
// order file, archive, cancel, size, and the first that fails decides the event.
void LogManagerImp::uploadCrashLog(uint64_t sequence,
                                   const std::string& directory,
                                   const std::string& file_name,
                                   const std::string& app_id,
                                   const std::string& session_id,
                                   const std::string& date, bool remove_file,
                                   uint32_t max_size) {
  if (upload_state_.load() == kUploadAbortRequested) return;
  setSessionId(session_id.c_str());
  const std::string path = directory + "/" + file_name;
  if (!DirectoryHasEntry(directory, file_name)) {
    reportUploadError(1, "log file not exist with path: " + path, session_id,
                      app_id);
    return;
  }
  int result = 0;
  const std::string zip_path =
      compressWithRetries(path, session_id, kNoCrashLimit, &result);
  if (zip_path.empty()) {
    reportUploadError(11, "log file compress failed with ret " +
                              std::to_string(result),
                      session_id, app_id);
    return;
  }
  const std::string key = CrashLogKey(app_id, date, session_id + ".zip");
  if (!worker_->isValid(sequence)) {
    componentLog(kComponentLogTag, 3, "Current task already invaild, abort now");
    reportUploadError(13, "upload task already abort", session_id, app_id);
    return;
  }
  const int64_t size = FileSizeForUpload(zip_path);
  // Compared as unsigned, so a negative size would turn into a huge one and be refused as well. An
  // archive of exactly max_size bytes still passes.
  if (static_cast<uint64_t>(size) > max_size) {
    reportUploadError(14, "crash log file compress size too large: " +
                              std::to_string(size),
                      session_id, app_id);
    // With remove_file set, a crash log that is too large is deleted although it was not sent.
    if (remove_file) remove(path.c_str());
    return;
  }
  const int ret = uploadArchive(sequence, zip_path, key, session_id, app_id, 0);
  componentLog(kComponentLogTag, 0, "upload zip file %s finish, ret is %d",
               zip_path.c_str(), ret);
  remove(zip_path.c_str());
  // A failed upload keeps the crash log, so that it can be tried again.
  if (ret == 0 && remove_file) remove(path.c_str());
}

// Handles one file of uploadLogFile on the caller's thread. The deadline is shared by all files of
// that call, so a slow file leaves less time for the ones after it.
void LogManagerImp::uploadOneLogFile(const std::string& path,
                                     Deadline deadline) {
  if (upload_state_.load() == kUploadAbortRequested) return;
  const Texts t = texts();
  std::string session_id, date;
  // The session id comes from the file's name. Without it there is no key to upload under, so the
  // event is sent with an empty session and the file is left as it is.
  if (!ParseLogFileName(path, &session_id, &date)) {
    componentLog(kComponentLogTag, 3, "can't parse session id, %s", path.c_str());
    reportUploadError(1, "log file parse session id failed", "", t.app_id);
    return;
  }
  setSessionId(session_id.c_str());
  // A date in the name is kept, so an old log is filed under its own day and not under today's.
  if (date.empty()) date = MakeUploadDate(ntpOffset());
  const int64_t max_size = maxUploadFileSize();
  int result = 0;
  // A negative maximum packs everything.
  const uint32_t limit = max_size < 0 ? 0 : static_cast<uint32_t>(max_size);
  const std::string zip_path =
      compressWithRetries(path, session_id, limit, &result);
  if (zip_path.empty()) {
    reportUploadError(11, "log file compress failed with ret " +
                              std::to_string(result),
                      session_id, t.app_id);
    return;
  }
  const std::string key = SessionLogKey(t.app_id, date, session_id + ".zip");
  const int64_t size = FileSizeForUpload(zip_path);
  // These branches only write the log line; the decision to skip is made by the next condition.
  if (max_size < 0) {
    componentLog(kComponentLogTag, 0, "Not limit max file size");
  } else if (size > max_size) {
    componentLog(kComponentLogTag, 0, "file size %ld is large than maxfile size %ld",
                 static_cast<long>(size), static_cast<long>(max_size));
  } else {
    componentLog(kComponentLogTag, 0, "zip file %s size is: %ld",
                 zip_path.c_str(), static_cast<long>(size));
  }
  // With a maximum of 5169950, an archive of that size is sent and one of 5169951 is skipped. A
  // negative maximum lets through any size but 0.
  if ((max_size >= 0 && size > max_size) || size == 0) {
    componentLog(kComponentLogTag, 0,
                 "This zip file %s size %d is more than max upload size or "
                 "zero, skip it",
                 zip_path.c_str(), static_cast<int>(size));
  } else {
    if (upload_state_.load() == kUploadAbortRequested) return;
    // Synchronous runs have no task in the worker, so their cancel shows in this flag and not in a
    // sequence.
    if (sync_cancelled_.load()) {
      componentLog(kComponentLogTag, 3,
                   "Current task already invaild, abort now");
      reportUploadError(11, "upload task already abort", session_id, t.app_id);
      return;
    }
    int attempts = 0;
    const int ret =
        uploadArchive(kSyncSequence, zip_path, key, session_id, t.app_id, 0,
                      deadline, &attempts);
    componentLog(kComponentLogTag, 0,
                 "upload zip file %s finish, ret is %d, retry %d",
                 zip_path.c_str(), ret, attempts);
    if (ret == 0) {
      bool remove_after;
      {
        // Read only after the transfer, so a change of the setting made during the upload still
        // counts for this file.
        rtc::MutexLock lock(&text_lock_);
        remove_after = remove_after_upload_;
      }
      if (remove_after) {
        const int removed = remove(path.c_str());
        componentLog(kComponentLogTag, 0, "remove file %s, ret %d remove",
                     path.c_str(), removed);
      } else {
        rename(path.c_str(), UploadedName(path).c_str());
      }
    }
  }
  // Skipped and failed archives come through here too, so none of them stays behind after this
  // point; the log file itself is kept in those cases.
  const int removed = remove(zip_path.c_str());
  componentLog(kComponentLogTag, 0, "remove zip file %s, ret is %d",
               zip_path.c_str(), removed);
}

// Sends one archive until it succeeds, is aborted, runs out of attempts or passes the deadline,
// and returns the last result. With first_attempt 0 and a retry count of 6 the attempts are 0 to
// 5, six sends in all.
int LogManagerImp::uploadArchive(uint64_t sequence, const std::string& zip_path,
                                 const std::string& key,
                                 const std::string& session_id,
                                 const std::string& app_id, int first_attempt,
                                 Deadline deadline, int* attempts_made) {
  const int64_t size = FileSizeForUpload(zip_path);
  int ret = kPutFailed;
  int made = 0;
  for (int attempt = first_attempt;; ++attempt) {
    // Worked out anew for each attempt, so a retry gets only the time that is left. If the
    // deadline has passed before the first attempt, nothing is sent, ret is still kPutFailed and
    // made is 0.
    const int timeout = TransferTimeout(deadline);
    if (timeout < 0) {
      componentLog(kComponentLogTag, 3,
                   "upload time limit passed, zip file %s not sent",
                   zip_path.c_str());
      break;
    }
    reportUploadAttempt(session_id, app_id, attempt);
    ++made;
    // An archive of 307199 bytes goes in a single put, one of 307200 by resumable upload. The size
    // was read once before the loop, so all attempts take the same way.
    ret = size >= kResumableFrom
              ? putObjectFromFileResumable(sequence, zip_path, key, size,
                                           session_id, timeout)
              : putObjectFromFile(sequence, zip_path, key, session_id,
                                  timeout);
    // An abort is final: trying again would undo what the cancel asked for.
    if (ret == 0 || ret == kUploadAborted) break;
    // Tested after the send, so even a retry count of 0 or 1 gives one attempt.
    if (attempt + 1 >= upload_retry_count_ || !stillValid(sequence) ||
        upload_state_.load() == kUploadAbortRequested) {
      break;
    }
  }
  if (attempts_made) *attempts_made = made;
  return ret;
}

namespace {

// Options for one upload from the manager's endpoint and credentials.
brix_request_options* MakeUploadOptions(const std::string& endpoint,
                                        const std::string& key_id,
                                        const std::string& key_secret,
                                        const std::string& token, int offset) {
  brix_request_options* options = brix_request_options_create();
  if (!options) return nullptr;
  options->config = brix_config_create();
  options->ctl = brx_http_controller_create();
  // Either part may be missing when memory is short. The half-built options are freed here, so the
  // caller gets a complete set or null.
  if (!options->config || !options->ctl) {
    brix_request_options_free(options);
    return nullptr;
  }
  // The new config is filled only with the settings that exist, so an empty token leaves its field
  // as created instead of setting it to an empty text.
  SetIfGiven(options->config->endpoint, endpoint);
  SetIfGiven(options->config->access_key_id, key_id);
  SetIfGiven(options->config->access_key_secret, key_secret);
  SetIfGiven(options->config->sts_token, token);
  options->config->is_cname = 0;
  options->config->clock_offset = offset;
  return options;
}

}  // namespace

// A synchronous run is judged by its own cancel flag and a posted one by the worker, which does
// not know kSyncSequence. Both the retry loop and the publishing of the control rely on this.
bool LogManagerImp::stillValid(uint64_t sequence) const {
  return sequence == kSyncSequence ? !sync_cancelled_.load()
                                   : worker_->isValid(sequence);
}

// Makes the running transfer's controller reachable for a cancel, or takes it back with null. The
// pointer is only borrowed: the upload that published it must clear it before its options are
// freed.
void LogManagerImp::publishUploadControl(uint64_t sequence,
                                         brx_http_controller* controller) {
  rtc::MutexLock lock(&upload_control_lock_);
  upload_control_ = controller;
  // A cancel that came before the control was published still stops it.
  if (controller && !stillValid(sequence)) controller->abort_flag.store(1);
}

int LogManagerImp::putObjectFromFile(uint64_t sequence,
                                     const std::string& zip_path,
                                     const std::string& key,
                                     const std::string& session_id,
                                     int timeout) {
  // Declared before the options and so destroyed after them: the texts stay valid for the whole
  // request, and a change of credentials meanwhile does not touch it.
  const Texts t = texts();
  std::unique_ptr<brix_request_options, OptionsDeleter> options(
      MakeUploadOptions(t.endpoint, t.key_id, t.key_secret, t.token,
                        ntpOffset()));
  std::unique_ptr<brx_table, TableDeleter> headers(brx_table_create(1));
  if (!options || !headers) return kPutFailed;
  brx_table_add(headers.get(), "Content-Type", "application/octet-stream");
  ShortenTimeout(options->ctl, timeout);
  // Comes after the timeout is set and right before the transfer, so a cancel can reach the
  // transfer from its start.
  publishUploadControl(sequence, options->ctl);
  std::unique_ptr<brx_status, StatusDeleter> status(brix_put_object_from_file(
      options.get(), t.bucket.c_str(), key.c_str(), zip_path.c_str(),
      headers.get(), nullptr));
  // Cleared as soon as the call is back and before the options leave scope, so that
  // upload_control_ does not point to a freed controller.
  publishUploadControl(sequence, nullptr);
  if (!status) return kPutFailed;
  return finishPut(status->code, Text(status->error_code),
                   Text(status->error_msg), Text(status->req_id), zip_path, key,
                   session_id, false);
}

// The multipart counterpart of putObjectFromFile, with the same contract: 0, kUploadAborted or
// kPutFailed. The size must be the archive's current one, as the part size is derived from it.
int LogManagerImp::putObjectFromFileResumable(uint64_t sequence,
                                              const std::string& zip_path,
                                              const std::string& key,
                                              int64_t size,
                                              const std::string& session_id,
                                     int timeout) {
  const Texts t = texts();
  std::unique_ptr<brix_request_options, OptionsDeleter> options(
      MakeUploadOptions(t.endpoint, t.key_id, t.key_secret, t.token,
                        ntpOffset()));
  std::unique_ptr<brx_table, TableDeleter> headers(brx_table_create(0));
  brix_resumable_params* params = brix_resumable_params_create();
  if (!options || !headers || !params) {
    // The parameters are a plain pointer without a deleter, so each way out has to free them by
    // hand, here and after the upload.
    brix_resumable_params_free(params);
    return kPutFailed;
  }
  // An archive of 1000000 bytes gets parts of 307200, one of 2000000 parts of 400000. Larger
  // archives so get larger parts and not more of them.
  params->part_size = size >= kFivePartsFrom ? size / 5 : kResumableFrom;
  params->thread_num = 3;
  ShortenTimeout(options->ctl, timeout);
  params->enable_checkpoint = 1;
  componentLog(kComponentLogTag, 0,
               "use resumable to upload file, part size %ld, file size %ld",
               static_cast<long>(params->part_size), static_cast<long>(size));
  publishUploadControl(sequence, options->ctl);
  std::unique_ptr<brx_status, StatusDeleter> status(brix_resumable_upload_file(
      options.get(), t.bucket.c_str(), key.c_str(), zip_path.c_str(),
      headers.get(), nullptr, params, nullptr, nullptr, nullptr));
  publishUploadControl(sequence, nullptr);
  brix_resumable_params_free(params);
  if (!status) return kPutFailed;
  return finishPut(status->code, Text(status->error_code),
                   Text(status->error_msg), Text(status->req_id), zip_path, key,
                   session_id, true);
}

// Turns a finished request into the result that uploadArchive works with. Codes 200 to 299 are
// success; anything else is logged and reported as an upload failure first.
int LogManagerImp::finishPut(int code, const std::string& error_code,
                             const std::string& error_msg,
                             const std::string& request_id,
                             const std::string& zip_path,
                             const std::string& key,
                             const std::string& session_id, bool resumable) {
  if (code >= 200 && code < 300) {
    componentLog(kComponentLogTag, 0,
                 resumable ? "put object from file with resumable succeeded"
                           : "put object from file succeeded");
    return 0;
  }
  const Texts t = texts();
  // Endpoint and key only: credentials never reach a log line or event.
  componentLog(kComponentLogTag, 3,
               "put object from file%s failed, code:%d, error_code:%s, "
               "error_msg:%s, request_id:%s, filePath:%s,%suploadName:%s, "
               "endpoint:%s",
               resumable ? " with resumable" : "", code, error_code.c_str(),
               error_msg.c_str(), request_id.c_str(), zip_path.c_str(),
               resumable ? "" : " ", key.c_str(), t.endpoint.c_str());
  reportUploadFailure(code, error_msg, request_id, zip_path, key, session_id,
                      t.endpoint, t.key_id);
  // An abort is told apart from other failures because uploadArchive stops at once on
  // kUploadAborted but tries again on kPutFailed.
  return code == BRX_ERR_ABORTED ? kUploadAborted : kPutFailed;
}
