#ifndef UA_API_SDK_IMPL_MODULES_SDK_IMPL_MEDIA_RECORDER_H_
#define UA_API_SDK_IMPL_MODULES_SDK_IMPL_MEDIA_RECORDER_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>

#include "ua/api/sdk_impl/modules/sdk_recorders.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class SDKEventListener;

// The caller's own audio settings of a media recording.
struct SdkRecordAudioConfig {
  int32_t sample_rate = 16000;
  int32_t value = 0;
  uint8_t flag_a = 0;
  uint8_t flag_b = 1;
};

// The caller's own video settings of a media recording.
struct SdkRecordVideoConfig {
  int32_t first = 0;
  int32_t second = 0;
};

// The SDK core's media recording operations over the process's media file
// recorder: one recording at a time, while joined. The recorder's events
// reach the listener (the SDK core's posting proxy) with no lock held, since
// the recorder reports from the stop's own thread and from threads the stop
// joins.
class SdkImplMediaRecorder {
 public:
  SdkImplMediaRecorder(SDKEventListener* listener, std::function<bool()> joined);
  ~SdkImplMediaRecorder();
  SdkImplMediaRecorder(const SdkImplMediaRecorder&) = delete;
  SdkImplMediaRecorder& operator=(const SdkImplMediaRecorder&) = delete;

  // 0 when recording; -1 without a path, while not joined, while recording
  // or without a recorder; else the recorder's answer. Type and format above
  // 2 (as unsigned: negative ones too) become 2.
  int32_t StartRecord(int32_t type, int32_t format, const char* path,
                      const SdkRecordAudioConfig* audio, const SdkRecordVideoConfig* video,
                      uint8_t flag);
  void StopRecord();
  // 0.
  int32_t OnMediaRecordEvent(int32_t event, int64_t value);
  bool recording() const { return recording_.load(); }

 private:
  SDKEventListener* const listener_;
  const std::function<bool()> joined_;
  rtc::Mutex mutex_;
  // Kept after a stop until the next start replaces it.
  std::unique_ptr<SdkMediaFileRecorder> recorder_ RTC_GUARDED_BY(mutex_);
  // Written under mutex_; read without it by the leave's clean-up.
  std::atomic<bool> recording_{false};
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_IMPL_MEDIA_RECORDER_H_
