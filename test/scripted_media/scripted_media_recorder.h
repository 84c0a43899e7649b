#ifndef TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_RECORDER_H_
#define TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_RECORDER_H_

#include <atomic>
#include <string>

#include "test/scripted_media/scripted_media_format.h"

namespace kiv_test {

// Appends records to the records file of a scripted-media directory, shared
// by the channels of one engine. Each record goes out with one write() on a
// file opened for appending, so lines of several threads and processes never
// mix and a reader sees each as soon as it is written. Thread-safe.
class ScriptedMediaRecorder {
 public:
  // An empty |dir|, or one whose file cannot be opened (logged), records
  // nothing.
  explicit ScriptedMediaRecorder(const std::string& dir);
  ~ScriptedMediaRecorder();
  ScriptedMediaRecorder(const ScriptedMediaRecorder&) = delete;
  ScriptedMediaRecorder& operator=(const ScriptedMediaRecorder&) = delete;

  // The directory (empty: none).
  const std::string& dir() const { return dir_; }
  // The next channel number, from 1.
  int NextChannel() { return ++channels_; }
  void Write(const ScriptedMediaRecord& record);

 private:
  const std::string dir_;
  int fd_ = -1;
  std::atomic<int> channels_{0};
};

}  // namespace kiv_test

#endif  // TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_RECORDER_H_
