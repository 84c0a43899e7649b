#ifndef UA_RECORDER_MEDIA_FILE_RECORDER_H_
#define UA_RECORDER_MEDIA_FILE_RECORDER_H_

#include <stdint.h>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The audio part of a media recording's settings.
struct MediaRecordAudioSettings {
  int16_t channels = 1;
  int16_t bits_per_sample = 16;
  int32_t sample_rate = 16000;
  int32_t audio_value = 0;
  uint8_t flag_a = 0;
  uint8_t flag_b = 1;
};

// The video part of a media recording's settings.
struct MediaRecordVideoSettings {
  int32_t first = 0;
  int32_t second = 0;
};

// The object behind the SDK's media recording operations. Recording media
// (video with audio) is not available in this system: a start is refused,
// so the SDK never believes a recording runs.
class MediaFileRecorder {
 public:
  // (event code, value, user data).
  using EventCallback = void (*)(int32_t event, const char* value, void* user_data);

  MediaFileRecorder();
  ~MediaFileRecorder();
  MediaFileRecorder(const MediaFileRecorder&) = delete;
  MediaFileRecorder& operator=(const MediaFileRecorder&) = delete;

  void SetRecordEventCallback(EventCallback callback, void* user_data);
  // -1 with an error line: nothing can be recorded.
  int32_t StartRecord(int32_t type, int32_t format, const char* path,
                      const MediaRecordAudioSettings& audio, const MediaRecordVideoSettings& video,
                      uint8_t flag);
  // -1 with an error line while not recording (always, here).
  int32_t StopRecord();

 private:
  rtc::Mutex mutex_;
  EventCallback callback_ RTC_GUARDED_BY(mutex_) = nullptr;
  void* user_data_ RTC_GUARDED_BY(mutex_) = nullptr;
  bool recording_ RTC_GUARDED_BY(mutex_) = false;
};

#endif  // UA_RECORDER_MEDIA_FILE_RECORDER_H_
