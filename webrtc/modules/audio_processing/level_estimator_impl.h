#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_ESTIMATOR_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_ESTIMATOR_IMPL_H_

#include "webrtc/modules/audio_processing/level_estimator.h"
#include "webrtc/modules/audio_processing/rms_level_meter.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The RMS level of every channel of the processed capture frames, since the
// last RMS call. Guarded by the module's capture lock.
class LevelEstimatorImpl final : public LevelEstimator {
 public:
  explicit LevelEstimatorImpl(rtc::CriticalSection* capture_lock);
  LevelEstimatorImpl(const LevelEstimatorImpl&) = delete;
  LevelEstimatorImpl& operator=(const LevelEstimatorImpl&) = delete;

  int Enable(bool enable) override;
  bool is_enabled() const override;
  int RMS() override;
  void Initialize() override;
  void ProcessStream(AudioBuffer* audio) override;

 private:
  rtc::CriticalSection* const capture_lock_;
  bool enabled_ = false;
  RmsLevelMeter rms_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_ESTIMATOR_IMPL_H_
