/*
 * Adapts the level controller to the capture stage interface, so that it can be initialized,
 * configured and run on an AudioBuffer like other stages. The wrapper adds no state of its own.
 */
#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROL_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROL_IMPL_H_

#include "webrtc/modules/audio_processing/level_control.h"
#include "webrtc/modules/audio_processing/level_controller/level_controller.h"

namespace webrtc {

// The level controller on the capture buffer's full-band float channels.
class LevelControlImpl final : public LevelControl {
 public:
  LevelControlImpl() = default;
  LevelControlImpl(const LevelControlImpl&) = delete;
  LevelControlImpl& operator=(const LevelControlImpl&) = delete;

  void Initialize(size_t num_proc_channels, int sample_rate_hz) override;
  void Process(AudioBuffer* audio) override;
  void ApplyConfig(const AudioProcessing::Config::LevelController& config) override;

 private:
  // Held by value, so it lives exactly as long as this wrapper.
  LevelController level_controller_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROL_IMPL_H_
