#ifndef UA_RECORDER_MEDIA_FILE_RECORDER_H_
#define UA_RECORDER_MEDIA_FILE_RECORDER_H_

#include <stdint.h>

#include "ua/api/sdk_impl/modules/sdk_recorders.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The object behind the SDK's media recording operations. Recording media
// (video with audio) is not available in this system: a start is refused,
// so the SDK never believes a recording runs.
class MediaFileRecorder : public SdkMediaFileRecorder {
 public:
  MediaFileRecorder();
  ~MediaFileRecorder() override;
  MediaFileRecorder(const MediaFileRecorder&) = delete;
  MediaFileRecorder& operator=(const MediaFileRecorder&) = delete;

  void SetEventCallback(EventCallback callback) override;
  // -1 with an error line: nothing can be recorded.
  int32_t StartRecord(int32_t type, int32_t format, const char* path,
                      const MediaRecordAudioSettings& audio, const MediaRecordVideoSettings& video,
                      uint8_t flag) override;
  // -1 with an error line while not recording (always, here).
  int32_t StopRecord() override;

 private:
  rtc::Mutex mutex_;
  EventCallback callback_ RTC_GUARDED_BY(mutex_);
  bool recording_ RTC_GUARDED_BY(mutex_) = false;
};

#endif  // UA_RECORDER_MEDIA_FILE_RECORDER_H_
