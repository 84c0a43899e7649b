#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_INSTANCE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_INSTANCE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/common_audio/ring_buffer.h"
#include "webrtc/modules/audio_processing/aec/mobile_aec_core.h"

namespace webrtc {

enum MobileAecError {
  kMobileAecUnspecifiedError = 12000,
  kMobileAecUnsupportedFunctionError = 12001,
  kMobileAecUninitializedError = 12002,
  kMobileAecNullPointerError = 12003,
  kMobileAecBadParameterError = 12004,
  // Delay outside 0..500 ms: processing went on.
  kMobileAecBadParameterWarning = 12100,
};

struct MobileAecConfig {
  int16_t comfort_noise = 1;
  int16_t echo_mode = 3;  // 0 (weakest) .. 4 (strongest)
};

// One mobile echo controller as its wrapper sees it: it buffers the far
// end, waits in a startup phase until the far-end buffer holds about as much
// audio as the sound card reports, keeps the far end from running ahead of
// the reported delay and hands 80-sample frames to its core. Calls other
// than Init answer 12002 until it succeeded.
class MobileAecInstance {
 public:
  static constexpr size_t kEchoPathSize = 130;

  // None when a part cannot be made.
  static std::unique_ptr<MobileAecInstance> Create();
  ~MobileAecInstance();
  MobileAecInstance(const MobileAecInstance&) = delete;
  MobileAecInstance& operator=(const MobileAecInstance&) = delete;

  // 8000 or 16000; another rate is 12004 and changes nothing.
  int Init(int sample_rate);
  int SetConfig(const MobileAecConfig& config);
  // 80 or 160 samples; what does not fit the buffer is lost.
  int BufferFarEnd(const int16_t* far, size_t count);
  // clean may be none; 0, or 12100 when processing went on.
  int Process(const int16_t* noisy, const int16_t* clean, int16_t* out, size_t count,
              int16_t delay_ms);
  int InitEchoPath(const void* echo_path, size_t size);
  int GetEchoPath(void* echo_path, size_t size) const;

  // For tests.
  MobileAecCore* core() { return core_.get(); }
  bool startup_phase() const { return startup_; }
  int buffer_size_at_start() const { return buffer_size_at_start_; }
  int reported_delay_ms() const { return reported_delay_ms_; }
  size_t far_samples_buffered() const;

 private:
  MobileAecInstance();
  void CheckStartupBufferSize(int blocks_per_call);

  std::unique_ptr<MobileAecCore> core_;
  SigProcRingBuffer* far_buffer_ = nullptr;
  int sample_rate_ = 0;
  int16_t last_far_[2][kMobileAecFrame] = {};
  int16_t initialized_ = 0;
  bool startup_ = true;
  bool checking_ = true;
  int16_t checked_calls_ = 0;
  int16_t counter_ = 0;
  int16_t sum_ = 0;
  int16_t first_value_ = 0;
  int16_t buffer_size_at_start_ = 0;
  int16_t reported_delay_ms_ = 0;
  int16_t echo_mode_ = 3;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_INSTANCE_H_
