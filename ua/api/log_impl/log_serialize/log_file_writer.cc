/*
 * Keeps one session's log file: it picks a directory, names the file after the current time,
 * appends and flushes each line, and renames the file when the session closes. Making a writer or
 * changing its directory also removes expired logs and then starts the left-over walk. One lock
 * guards the stream, names and status, so lines may arrive from several threads while the
 * directory changes or the file is closed. Trouble is kept in the status until it is taken, and a
 * nonzero status also makes the next line try to re-open the file.
 */
#include "ua/api/log_impl/log_serialize/log_file_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>

#include "ua/api/log_impl/log_component_files.h"
#include "ua/api/log_impl/log_serialize/log_file_manager.h"
#include "ua/base/http_utils.h"

namespace {

// Relative, so used alone it lies below the process's working directory.
constexpr char kFallbackDir[] = "Kiv_RTC_Log/";
constexpr char kTimeFormat[] = "%Y-%m-%d-%H-%M-%S";
// The length of "2021-01-01-00-00-00", without the milliseconds.
constexpr size_t kTimeTextLength = 19;
constexpr int kMaxReopens = 20;  // the count may pass it once: 21 re-opens

// The local time a log's name starts with; false when it starts with none.
bool ReadNameTime(const std::string& text, time_t* when) {
  // Zeroed because strptime fills only the fields it parses. It stops after the seconds, so
  // trailing milliseconds and ".log" do no harm.
  struct tm local = {};
  const char* end = strptime(text.c_str(), kTimeFormat, &local);
  if (end == nullptr) return false;
  // Lets mktime work out whether daylight saving applied at that time.
  local.tm_isdst = -1;
  *when = mktime(&local);
  return true;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

constexpr char LogFileWriter::kSessionLogPrefix[];
constexpr char LogFileWriter::kZipSuffix[];

std::string ResolveLogDir(const std::string& path) {
  std::string built;
  // A path that does not exist yet fails this test too and leads to the fallback.
  if (!path.empty() && access(path.c_str(), W_OK) == 0) {
    built = path;
    if (built.back() != '/') built += '/';
    if (EnsureDirectory(built)) return built;
  }
  // `built` is still empty when the path was refused, giving "Kiv_RTC_Log/"; if only
  // EnsureDirectory failed for "/data", this gives "/data/Kiv_RTC_Log/".
  built += kFallbackDir;
  return EnsureDirectory(built) ? built : std::string();
}

bool IsExpiredLog(int days, const std::string& name, time_t now) {
  if (EndsWith(name, LogFileWriter::kZipSuffix)) return false;
  const std::string prefix = LogFileWriter::kSessionLogPrefix;
  std::string time_text = name;
  if (name.compare(0, prefix.size(), prefix) == 0) {
    const std::string rest = name.substr(prefix.size());
    const size_t last = rest.rfind('_');
    if (last == std::string::npos) return false;
    // For "VideoConf_2021-01-01-00-00-00000_abc.log" the last '_' of the rest is at 22, so the
    // first 19 characters are taken. Underscores in the session id only move that position further
    // right.
    time_text = rest.substr(0, std::min(last, kTimeTextLength));
  }
  // Only files named as logs are removed: anything else a user keeps in a
  // directory given to the writer stays.
  time_t when;
  if (!ReadNameTime(time_text, &when)) return false;
  // With 14 days the limit is 1209600 seconds, and a log of exactly that age is expired. A time in
  // the future gives a negative age and is kept.
  return now - when >= static_cast<time_t>(days) * 86400;
}

void RemoveExpiredLogs(const std::string& directory, int days) {
  DIR* entries = opendir(directory.c_str());
  if (entries == nullptr) return;
  const time_t now = time(nullptr);
  while (struct dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = directory + name;
    // The file test comes first because remove() would also delete an empty directory.
    if (IsRegularFile(path) && IsExpiredLog(days, name, now)) remove(path.c_str());
  }
  closedir(entries);
}

// Takes no lock, since no other thread can reach the object yet.
LogFileWriter::LogFileWriter(const std::string& root_path) {
  directory_ = ResolveLogDir(root_path);
  // The empty directory_ stays as the mark that makes OnLogMessage and CloseAndRename do nothing.
  if (directory_.empty()) {
    status_ = kNoDirectory;
    status_text_ = "Create log dir failed with init path: " +
                   (root_path.empty() ? std::string("default path") : root_path);
    return;
  }
  MakeTimeName();
  if (!OpenCurrentFile()) {
    // The next line makes the file again, in the fallback directory.
    if (!root_path.empty()) {
      // status_ still holds kFileNotCreated, so the next line goes on to the re-open, which builds
      // its path from this directory.
      directory_ = kFallbackDir;
      EnsureDirectory(directory_);
    }
  }
  // Expired logs go first, so the walk spends no time zipping them.
  RemoveExpiredLogs(directory_, kExpiryDays);
  StartFilterUploadLog(directory_, name_, /*synchronous=*/false);
}

// Closes without renaming: a file that CloseAndRename did not handle keeps its open name for a
// later writer's walk to find.
LogFileWriter::~LogFileWriter() {
  rtc::MutexLock hold(&lock_);
  CloseStream();
}

void LogFileWriter::OpenStream() {
  // Close-on-exec: no program the process starts inherits the log.
  stream_ = fopen(current_path_.c_str(), "ae");
}

void LogFileWriter::CloseStream() {
  if (stream_ != nullptr) fclose(stream_);
  stream_ = nullptr;
}

void LogFileWriter::Write(const std::string& text) {
  if (stream_ == nullptr) return;
  fwrite(text.data(), 1, text.size(), stream_);
  // Flushing each line hands it to the system at once, so a crash of the process does not lose it,
  // and a write error shows in ferror right away.
  fflush(stream_);
}

bool LogFileWriter::OpenCurrentFile() {
  current_path_ = directory_ + name_ + ".log";
  OpenStream();
  if (stream_ != nullptr && PathExists(current_path_)) {
    status_ = 0;
    status_text_ = current_path_;
    return true;
  }
  status_ = kFileNotCreated;
  status_text_ = "Create log file failed with path: " + current_path_;
  return false;
}

// An existing name is kept, so a file opened after a directory change has the same time name.
std::string LogFileWriter::MakeTimeName() {
  if (name_.empty()) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    name_ = MakeLogTimeNameAt(now.tv_sec, static_cast<int>(now.tv_usec / 1000));
  }
  return name_;
}

void LogFileWriter::OnLogMessage(const std::string& line) {
  rtc::MutexLock hold(&lock_);
  if (directory_.empty()) return;
  // A failed write (a full disk for a moment) must not cost every later
  // line once the re-opens are spent: each line starts from a clear state.
  if (stream_ != nullptr) clearerr(stream_);
  Write(line);
  // The path is checked as well because writes to a deleted file that is still open succeed.
  if (status_ == 0 && stream_ != nullptr && !ferror(stream_) && PathExists(current_path_)) return;
  if (reopen_count_ > kMaxReopens) return;
  CloseStream();
  current_path_ = directory_ + name_ + ".log";
  OpenStream();
  ++reopen_count_;
  Write("Log message error, retry with path: " + current_path_ +
        ", retry time: " + std::to_string(reopen_count_));
}

bool LogFileWriter::CloseAndRename(const std::string& session_id, bool is_destroy) {
  rtc::MutexLock hold(&lock_);
  CloseStream();
  if (directory_.empty()) return false;
  const std::string from = directory_ + name_ + ".log";
  std::string time_part = name_;
  // Without an offset the name keeps the creation time. With one it is the closing time plus the
  // offset: 3600 and a close at 10:00:00 give 11-00-00.
  if (ntp_offset_ != 0) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    time_part = MakeLogTimeNameAt(now.tv_sec + ntp_offset_, static_cast<int>(now.tv_usec / 1000));
  }
  const std::string renamed = kSessionLogPrefix + time_part + "_" + session_id;
  const std::string to = directory_ + renamed + (is_destroy ? "(destroy).log" : ".log");
  // Returning before name_ changes lets a later line re-open the same file by its open name.
  if (rename(from.c_str(), to.c_str()) != 0) return false;
  name_ = renamed;
  return true;
}

int LogFileWriter::ChangeDir(const std::string& path) {
  const std::string directory = ResolveLogDir(path);
  std::string name;
  int result;
  {
    rtc::MutexLock hold(&lock_);
    // The old stream and directory stay in place when the new path is unusable.
    if (directory.empty()) {
      status_ = kMoveNoDirectory;
      status_text_ = "Create log dir failed with path: " + path;
      return status_;
    }
    CloseStream();
    directory_ = directory;
    // The new directory gets the full number of re-opens again.
    reopen_count_ = 0;
    OpenCurrentFile();
    // Copied under the lock so that the directory work below can run without it and not hold up
    // threads that log.
    name = name_;
    result = status_;
  }
  RemoveExpiredLogs(directory, kExpiryDays);
  StartFilterUploadLog(directory, name, /*synchronous=*/false);
  return result;
}

void LogFileWriter::TakeError(int* code, std::string* text) {
  rtc::MutexLock hold(&lock_);
  *code = status_;
  *text = status_text_;
  // Clearing the status also lets OnLogMessage return early again once its writes succeed.
  status_ = 0;
  status_text_.clear();
}

void LogFileWriter::SetNtpOffset(int seconds) {
  rtc::MutexLock hold(&lock_);
  ntp_offset_ = seconds;
}

// Returns a copy made under the lock, because ChangeDir may replace the text at any time.
std::string LogFileWriter::directory() const {
  rtc::MutexLock hold(&lock_);
  return directory_;
}

std::string LogFileWriter::file_name() const {
  rtc::MutexLock hold(&lock_);
  return name_ + ".log";
}

int LogFileWriter::status() const {
  rtc::MutexLock hold(&lock_);
  return status_;
}
