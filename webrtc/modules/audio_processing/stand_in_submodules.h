#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_STAND_IN_SUBMODULES_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_STAND_IN_SUBMODULES_H_

#include <vector>

#include "webrtc/modules/audio_processing/gain_control.h"

// Slots whose processing is not available yet: each keeps its settings,
// leaves the audio untouched and logs one line when it is made.

namespace webrtc {

class StandInGainControl final : public GainControl {
 public:
  StandInGainControl();
  int Enable(bool enable) override;
  bool is_enabled() const override { return enabled_; }
  int set_stream_analog_level(int level) override;
  int stream_analog_level() override { return analog_level_; }
  void Initialize(size_t, int) override {}
  int AnalyzeCaptureAudio(AudioBuffer*) override { return 0; }
  int ProcessCaptureAudio(AudioBuffer*, bool) override { return 0; }
  void PackRenderAudio(AudioBuffer*, std::vector<int16_t>* packed) override { packed->clear(); }
  void ProcessRenderAudio(const int16_t*, size_t) override {}

 private:
  bool enabled_ = false;
  int analog_level_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_STAND_IN_SUBMODULES_H_
