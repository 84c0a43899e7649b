#ifndef UA_API_LOG_IMPL_LOCAL_LOG_WRITER_H_
#define UA_API_LOG_IMPL_LOCAL_LOG_WRITER_H_

#include <cstdio>
#include <string>

#include "webrtc/rtc_base/logging.h"

// Writes every log line of INFO and above to one local file, each prefixed
// with the local wall-clock time "[YYYY-mm-dd HH:MM:SS.mmm] ". Registered as
// a log sink from construction to destruction.
class LocalLogWriter : public rtc::LogSink {
 public:
  // Opens (appending) `file_path`; usable() tells whether that worked.
  explicit LocalLogWriter(const std::string& file_path);
  ~LocalLogWriter() override;
  LocalLogWriter(const LocalLogWriter&) = delete;
  LocalLogWriter& operator=(const LocalLogWriter&) = delete;

  bool usable() const { return file_ != nullptr; }
  const std::string& file_path() const { return file_path_; }

  void OnLogMessage(const std::string& message) override;

 private:
  const std::string file_path_;
  FILE* file_;
};

#endif  // UA_API_LOG_IMPL_LOCAL_LOG_WRITER_H_
