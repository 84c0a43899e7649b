/*
 * Builds an audio processing module with fixed-digital gain control and wraps it, so that a mixer
 * sees nothing but ProcessStream(). If a step that is checked here fails, the caller gets null
 * instead of a partly configured limiter.
 */
#include "webrtc/modules/audio_conference_mixer/mix_limiter.h"

#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/option_config.h"

namespace webrtc {

namespace {

class AudioProcessingLimiter : public MixLimiter {
 public:
  explicit AudioProcessingLimiter(rtc::scoped_refptr<AudioProcessing> module)
      : module_(std::move(module)) {}
  int ProcessStream(AudioFrame* frame) override { return module_->ProcessStream(frame); }

 private:
  // Holds a reference, so the module lives at least as long as this limiter.
  rtc::scoped_refptr<AudioProcessing> module_;
};

}  // namespace

std::unique_ptr<MixLimiter> CreateFixedDigitalLimiter(int target_level_dbfs) {
  OptionConfig options;
  options.Set(new ExperimentalAgcOption());  // Disabled, start-up volume 0, clipped level 170.
  rtc::scoped_refptr<AudioProcessing> module = AudioProcessing::Create(options);
  if (!module) return nullptr;
  AudioProcessing::Config config;
  config.residual_echo_detector.enabled = false;
  module->ApplyConfig(config);
  GainControl* agc = module->gain_control();
  // The chain stops at the first setting that is refused. Enabling comes last, so gain control is
  // switched on only with its mode, levels and limiter in place.
  if (agc->set_mode(GainControl::kFixedDigital) != AudioProcessing::kNoError ||
      agc->set_target_level_dbfs(target_level_dbfs) != AudioProcessing::kNoError ||
      agc->set_compression_gain_db(0) != AudioProcessing::kNoError ||
      agc->enable_limiter(true) != AudioProcessing::kNoError ||
      agc->set_enabled(true) != AudioProcessing::kNoError) {
    return nullptr;
  }
  return std::unique_ptr<MixLimiter>(new AudioProcessingLimiter(std::move(module)));
}

}  // namespace webrtc
