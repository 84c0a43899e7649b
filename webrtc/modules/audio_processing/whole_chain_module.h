#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_WHOLE_CHAIN_MODULE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_WHOLE_CHAIN_MODULE_H_

#include <stdint.h>

#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/level_estimator.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/modules/audio_processing/voice_detection.h"

// For tests and benchmarks: a module with every submodule this tree builds
// switched on, as the engine configures them (noise suppression extended,
// level 2; gain control fixed at 0 dB), one switched as the voice engine's
// defaults switch it, and frames filled from mono material.

namespace webrtc {

inline rtc::scoped_refptr<AudioProcessing> CreateWholeChainModule() {
  OptionConfig options;
  options.Set(new ExperimentalNsOption{true});
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create(options);
  AudioProcessing::Config config;
  config.high_pass_filter.enabled = true;
  config.level_controller.enabled = true;
  config.residual_echo_detector.enabled = true;
  apm->ApplyConfig(config);
  apm->echo_cancellation()->Enable(true);
  // The gain control at a fixed 0 dB, so that echo measures see the chain's
  // other stages alone.
  apm->gain_control()->set_mode(GainControl::kFixedDigital);
  apm->gain_control()->set_compression_gain_db(0);
  apm->gain_control()->set_enabled(true);
  apm->noise_suppression()->SetExtended(true);
  apm->noise_suppression()->SetLevel(2);
  apm->noise_suppression()->Enable(true);
  apm->voice_detection()->Enable(true);
  apm->level_estimator()->Enable(true);
  return apm;
}

// A module switched as the voice engine switches it by default (mobile echo
// control without comfort noise, noise suppression extended at level 2,
// adaptive analog gain control over 0..255, the high-pass filter and the
// residual echo detector, delay agnostic and extended filter options). Null
// when a switch is refused.
inline rtc::scoped_refptr<AudioProcessing> CreateEngineDefaultModule() {
  OptionConfig extra;
  extra.Set(new DelayAgnosticOption{true});
  extra.Set(new ExtendedFilterOption{true});
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create(extra);
  GainControl* agc = apm->gain_control();
  EchoControlMobile* aecm = apm->echo_control_mobile();
  NoiseSuppression* ns = apm->noise_suppression();
  if (agc->set_analog_level_range(0, 255) != 0 || agc->set_mode(GainControl::kAnalogAdaptive) != 0 ||
      agc->set_enabled(true) != 0 || aecm->EnableComfortNoise(false) != 0 ||
      aecm->Enable(true) != 0 || ns->SetLevel(2) != 0 || ns->SetExtended(true) != 0 ||
      ns->Enable(true) != 0)
    return nullptr;
  AudioProcessing::Config config;
  config.high_pass_filter.enabled = true;
  config.residual_echo_detector.enabled = true;
  apm->ApplyConfig(config);
  return apm;
}

// 10 ms frame `index` of mono `source`, copied into every channel.
inline void FillFrameFromMono(const std::vector<int16_t>& source, size_t index, int rate,
                              size_t channels, AudioFrame* frame) {
  const size_t n = rate / 100;
  frame->sample_rate_hz_ = rate;
  frame->num_channels_ = channels;
  frame->samples_per_channel_ = n;
  int16_t* data = frame->mutable_data();
  for (size_t i = 0; i < n; ++i) {
    for (size_t c = 0; c < channels; ++c) data[i * channels + c] = source[index * n + i];
  }
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_WHOLE_CHAIN_MODULE_H_
