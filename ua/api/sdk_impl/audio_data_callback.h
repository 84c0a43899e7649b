#ifndef UA_API_SDK_IMPL_AUDIO_DATA_CALLBACK_H_
#define UA_API_SDK_IMPL_AUDIO_DATA_CALLBACK_H_

#include <stdint.h>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class MediaInputStreamManager;

// The sink through which a system audio recorder delivers its PCM into one
// input stream of its manager: published, not played. Nothing on this
// platform records system audio, so nothing feeds it yet. Any thread.
class AudioDataCallback {
 public:
  explicit AudioDataCallback(MediaInputStreamManager* manager) : manager_(manager) {}
  AudioDataCallback(const AudioDataCallback&) = delete;
  AudioDataCallback& operator=(const AudioDataCallback&) = delete;

  // Opens the stream in this format, unless one is open: its handle, or
  // -1 when the manager refuses the format.
  int InitEvent(int32_t sample_rate, int32_t channels, int32_t sample_type);
  // Pushes `length` bytes of 16-bit samples into the stream in the format
  // it was opened with: the manager's push result, -1 without a stream.
  int OnRecordedData(const int16_t* samples, uint32_t length);
  // Removes the stream: the manager's result, -1 without a stream.
  int CloseEvent();

  int handle();

 private:
  MediaInputStreamManager* const manager_;
  rtc::Mutex mutex_;
  int handle_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t sample_rate_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t channels_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_API_SDK_IMPL_AUDIO_DATA_CALLBACK_H_
