#include "webrtc/modules/audio_conference_mixer/mix_limiter.h"

#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

class AudioProcessingLimiter : public MixLimiter {
 public:
  explicit AudioProcessingLimiter(rtc::scoped_refptr<AudioProcessing> module)
      : module_(std::move(module)) {}
  int ProcessStream(AudioFrame* frame) override { return module_->ProcessStream(frame); }

 private:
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
  if (module->gain_control()->Enable(true) != AudioProcessing::kNoError) return nullptr;
  // The gain control takes no mode, target or compression settings yet, so
  // mixes pass the module without being limited until it does.
  RTC_LOG(LS_WARNING) << "Mix limiter (fixed digital, target " << target_level_dbfs
                      << " dBFS, compression 0 dB, limiter on): not available yet";
  return std::unique_ptr<MixLimiter>(new AudioProcessingLimiter(std::move(module)));
}

}  // namespace webrtc
