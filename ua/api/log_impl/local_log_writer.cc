#include "ua/api/log_impl/local_log_writer.h"

#include <sys/time.h>
#include <time.h>

LocalLogWriter::LocalLogWriter(const std::string& file_path)
    : file_path_(file_path), file_(fopen(file_path.c_str(), "ae")) {
  if (file_) rtc::LogMessage::AddLogSink(this, rtc::LS_INFO);
}

LocalLogWriter::~LocalLogWriter() {
  if (!file_) return;
  rtc::LogMessage::RemoveLogSink(this);
  fclose(file_);
}

void LocalLogWriter::OnLogMessage(const std::string& message) {
  // Called under the process-wide log lock, so lines never interleave.
  timeval now;
  gettimeofday(&now, nullptr);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char stamp[40];
  size_t n = strftime(stamp, sizeof(stamp), "[%Y-%m-%d %H:%M:%S", &local);
  snprintf(stamp + n, sizeof(stamp) - n, ".%03d] ", static_cast<int>(now.tv_usec / 1000));
  fputs(stamp, file_);
  fwrite(message.data(), 1, message.size(), file_);
  fflush(file_);
}
