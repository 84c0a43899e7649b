#ifndef UA_PROVIDER_MODULES_AUDIO_DETECT_OUT_STREAM_H_
#define UA_PROVIDER_MODULES_AUDIO_DETECT_OUT_STREAM_H_

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <memory>

#include "ua/provider/modules/audio_device_test_observer.h"
#include "ua/provider/modules/private_voice_engine.h"
#include "ua/provider/modules/ring_buffer.h"
#include "ua/provider/modules/ring_buffer_in_stream.h"
#include "webrtc/system_wrappers/include/stream.h"
#include "webrtc/voice_engine/audio_level_meter.h"

namespace rtc {
class Thread;
}  // namespace rtc

// The capture device test: records the chosen microphone through a private
// voice engine, reports its level every period and, with ear-back on, plays
// the captured sound back on the chosen playout device. start, stop and
// SetAudioRecordLevel block on the worker thread; Write runs on the private
// engine's capture path.
class audioDetectOutStream : public webrtc::OutStream {
 public:
  explicit audioDetectOutStream(rtc::Thread* worker);
  ~audioDetectOutStream() override;
  audioDetectOutStream(const audioDetectOutStream&) = delete;
  audioDetectOutStream& operator=(const audioDetectOutStream&) = delete;

  // 0 when recording; -1 without an observer or while a test runs; -2 to -9
  // for the engine step that failed (the test counts as stopped).
  int start(int32_t playout_device, int32_t recording_device, AudioDeviceTestObserver* observer,
            int32_t period_ms);
  // Tears the private engine down; 0.
  int stop();
  // The loop-back volume, level / 50; -1 while stopped.
  int SetAudioRecordLevel(int32_t level);

  int Rewind() override { return 0; }
  // One recorded 10 ms frame of the private engine.
  bool Write(const void* bytes, size_t length) override;

 private:
  int EngineStart_w();

  rtc::Thread* const worker_;
  webrtc::AudioLevelMeter level_meter_;
  std::atomic<int32_t> period_ms_{200};
  std::atomic<int64_t> last_report_ms_{0};
  std::atomic<AudioDeviceTestObserver*> observer_{nullptr};
  int32_t report_count_ = 0;  // capture path only
  // Worker thread only.
  PrivateVoiceEngine voe_;
  int32_t playout_device_ = 0;
  int32_t recording_device_ = 0;
  const std::shared_ptr<RingBuffer> loopback_fifo_;
  RingBufferInStream loopback_stream_;
  FILE* dump_ = nullptr;
};

#endif  // UA_PROVIDER_MODULES_AUDIO_DETECT_OUT_STREAM_H_
