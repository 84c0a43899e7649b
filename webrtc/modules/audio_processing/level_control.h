#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROL_H_

#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/capture_stage.h"

namespace webrtc {

// The level controller slot: a capture stage that also takes the level
// controller part of every module configuration.
class LevelControl : public CaptureStage {
 public:
  virtual void ApplyConfig(const AudioProcessing::Config::LevelController& config) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LEVEL_CONTROL_H_
