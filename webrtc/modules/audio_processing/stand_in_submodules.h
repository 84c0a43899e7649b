#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_STAND_IN_SUBMODULES_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_STAND_IN_SUBMODULES_H_

#include <vector>

#include "webrtc/modules/audio_processing/capture_stage.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"

// Slots whose processing is not available yet: each keeps its settings,
// leaves the audio untouched and logs one line when it is made.

namespace webrtc {

class StandInNoiseSuppression final : public NoiseSuppression {
 public:
  StandInNoiseSuppression();
  int Enable(bool enable) override;
  bool is_enabled() const override { return enabled_; }
  void Initialize(size_t, int) override {}
  void AnalyzeCaptureAudio(AudioBuffer*) override {}
  void ProcessCaptureAudio(AudioBuffer*) override {}

 private:
  bool enabled_ = false;
};

// Stands in for the level controller.
class StandInCaptureStage final : public CaptureStage {
 public:
  explicit StandInCaptureStage(const char* name);
  void Initialize(size_t, int) override {}
  void Process(AudioBuffer*) override {}
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_STAND_IN_SUBMODULES_H_
