#ifndef UA_PROVIDER_MODULES_AUDIO_DETECT_IN_STREAM_H_
#define UA_PROVIDER_MODULES_AUDIO_DETECT_IN_STREAM_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "ua/provider/modules/audio_device_test_observer.h"
#include "ua/provider/modules/private_voice_engine.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/stream.h"
#include "webrtc/voice_engine/audio_level_meter.h"

namespace rtc {
class Thread;
}  // namespace rtc

// The playout device test: plays a WAV file on the chosen playout device
// through a private voice engine, reports the level of what it plays every
// period, replays the file as often as asked and reports the end. start,
// stop and SetAudioRecordLevel block on the worker thread; Read and Rewind
// run on the private engine's playout path.
class audioDetectInStream : public webrtc::InStream {
 public:
  // The largest part of a test file that is played.
  static constexpr size_t kMaxFileBytes = 5253125;
  // Files of this size or smaller are refused.
  static constexpr size_t kMinFileBytes = 1279;

  explicit audioDetectInStream(rtc::Thread* worker);
  ~audioDetectInStream() override;
  audioDetectInStream(const audioDetectInStream&) = delete;
  audioDetectInStream& operator=(const audioDetectInStream&) = delete;

  // 0 when playing; -1 without a path or observer or while a test runs; -2
  // when the file cannot be loaded; -4 to -9 for the engine step that failed.
  int start(int32_t playout_device, const std::string& path, AudioDeviceTestObserver* observer,
            int32_t period_ms);
  // Tears the private engine down; 0.
  int stop();
  // The playback volume, level / 50; -1 while stopped.
  int SetAudioRecordLevel(int32_t level);
  // Replays after the first playing: -1 endless.
  void SetTestParam(int32_t replays);

  // Playout path: the next bytes of the file; 0 at its end, so that the
  // file player rewinds.
  int Read(void* buffer, size_t length) override;
  // Playout path: 0 to play the file again, -1 (after the end report) to stop.
  int Rewind() override;

 private:
  // 0, or -1 (open), -2 (too small), -3 (storage), -4 (short read).
  int attachPlayFile(const std::string& path) RTC_LOCKS_EXCLUDED(file_mutex_);
  int EngineStart_w();
  void ReportLevel();

  rtc::Thread* const worker_;
  webrtc::AudioLevelMeter level_meter_;
  std::atomic<int32_t> period_ms_{200};
  std::atomic<int64_t> last_report_ms_{0};
  std::atomic<AudioDeviceTestObserver*> observer_{nullptr};
  std::atomic<int32_t> replays_left_{0};
  // The loaded file: start and the playout path's Rewind reload it.
  rtc::Mutex file_mutex_;
  std::unique_ptr<uint8_t[]> file_storage_ RTC_GUARDED_BY(file_mutex_);
  size_t file_capacity_ RTC_GUARDED_BY(file_mutex_) = 0;
  size_t file_length_ RTC_GUARDED_BY(file_mutex_) = 0;
  size_t position_ RTC_GUARDED_BY(file_mutex_) = 0;
  std::string path_ RTC_GUARDED_BY(file_mutex_);
  int32_t report_count_ = 0;  // playout path only
  // Worker thread only.
  PrivateVoiceEngine voe_;
  int32_t playout_device_ = 0;
};

#endif  // UA_PROVIDER_MODULES_AUDIO_DETECT_IN_STREAM_H_
