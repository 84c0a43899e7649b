#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_WHOLE_CHAIN_MODULE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_WHOLE_CHAIN_MODULE_H_

#include <stdint.h>

#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/level_estimator.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/modules/audio_processing/voice_detection.h"

// For tests and benchmarks: a module with every submodule this tree builds
// switched on, as the engine configures them (noise suppression extended,
// level 2; gain control fixed at 0 dB), and frames filled from mono material.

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
