/*
 * Forwards the capture stage calls to the level controller.
 */
#include "webrtc/modules/audio_processing/level_control_impl.h"

#include "webrtc/modules/audio_processing/audio_buffer.h"

namespace webrtc {

void LevelControlImpl::Initialize(size_t num_proc_channels, int sample_rate_hz) {
  // Makes room for the channels before the controller is initialized for the rate.
  level_controller_.ReserveChannels(num_proc_channels);
  level_controller_.Initialize(sample_rate_hz);
}

void LevelControlImpl::Process(AudioBuffer* audio) {
  // Passes the full-band float channels, not split bands.
  level_controller_.Process(audio->channels_f(), audio->num_channels(), audio->num_frames());
}

void LevelControlImpl::ApplyConfig(const AudioProcessing::Config::LevelController& config) {
  // The initial peak level is the one setting passed on.
  level_controller_.ApplyConfig(config.initial_peak_level_dbfs);
}

}  // namespace webrtc
