/*
 * Appends each record as one line to a file that stays open for the recorder's lifetime. The
 * constructor decides whether anything is recorded: a descriptor left negative makes Write()
 * return at once, so callers need no check.
 */
#include "test/scripted_media/scripted_media_recorder.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "webrtc/rtc_base/logging.h"

namespace kiv_test {

ScriptedMediaRecorder::ScriptedMediaRecorder(const std::string& dir) : dir_(dir) {
  if (dir_.empty())
    return;
  const std::string path = dir_ + "/" + kScriptedMediaRecordsFile;
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    RTC_LOG(LS_ERROR) << "scripted media: cannot open " << path << ": "
                      << strerror(errno) << ", nothing is recorded";
  }
}

ScriptedMediaRecorder::~ScriptedMediaRecorder() {
  if (fd_ >= 0)
    close(fd_);
}

void ScriptedMediaRecorder::Write(const ScriptedMediaRecord& record) {
  if (fd_ < 0)
    return;
  const std::string line = FormatScriptedMediaRecord(record) + "\n";
  const ssize_t written = write(fd_, line.data(), line.size());
  // A short write is logged but not completed, since the rest could land behind another thread's
  // line.
  if (written != static_cast<ssize_t>(line.size())) {
    RTC_LOG(LS_ERROR) << "scripted media: a record was not written: "
                      << (written < 0 ? strerror(errno) : "short write");
  }
}

}  // namespace kiv_test
