/*
 * Suppresses noise in the capture audio with one core per channel: analysis reads the lowest band,
 * processing rewrites all bands. In extended mode each of the two steps collects two frames in a
 * pair buffer of its own before it calls the core. Level and mode are stored and applied again
 * whenever Initialize replaces the cores, so they can be set before there are any. Methods call
 * each other with the lock held, which relies on rtc::CriticalSection being recursive.
 */
#include "webrtc/modules/audio_processing/noise_suppression_impl.h"

#include <string.h>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

NoiseSuppressionImpl::ChannelSuppressor::ChannelSuppressor(int sample_rate_hz)
    : state_(NsCreate()) {
  RTC_LOG(LS_INFO) << "[audio][ans_core]:NS_CREATE.";
  RTC_CHECK(state_);
  NsInit(state_, static_cast<uint32_t>(sample_rate_hz));
  RTC_LOG(LS_INFO) << "[audio][ans_core]:NS_INIT.";
}

NoiseSuppressionImpl::ChannelSuppressor::~ChannelSuppressor() {
  NsFree(state_);
  RTC_LOG(LS_INFO) << "[audio][ans_core]:NS_FREE.";
}

NoiseSuppressionImpl::NoiseSuppressionImpl(rtc::CriticalSection* capture_lock)
    : lock_(capture_lock) {}

NoiseSuppressionImpl::~NoiseSuppressionImpl() {
  KivGlobalConfig::intelligent_denoise_ready_ = false;
  rtc::CritScope cs(lock_);
  // Frees the cores while the lock is still held; as ordinary members they would be destroyed
  // after its release.
  suppressors_.clear();
}

int NoiseSuppressionImpl::Enable(bool enable) {
  rtc::CritScope cs(lock_);
  // Only a real change rebuilds, so a repeated Enable(true) keeps what the cores have learned.
  // Before the first Initialize the channel count is 0 and no core is made.
  if (enabled_ != enable) {
    enabled_ = enable;
    Initialize(channels_, sample_rate_hz_);
  }
  return 0;
}

int NoiseSuppressionImpl::delay_ms() const {
  rtc::CritScope cs(lock_);
  return extended_ ? 22 : 6;
}

bool NoiseSuppressionImpl::is_enabled() const {
  rtc::CritScope cs(lock_);
  return enabled_;
}

int NoiseSuppressionImpl::SetLevel(int level) {
  rtc::CritScope cs(lock_);
  level_ = level;
  // The unsigned cast lets one comparison catch both ends: -3 turns into a huge number and, like
  // 7, selects policy 1, while level_ keeps the value given.
  const int policy = static_cast<unsigned>(level) <= 4u ? level : 1;
  for (auto& suppressor : suppressors_) NsSetPolicy(suppressor->core(), policy);
  return 0;
}

int NoiseSuppressionImpl::SetExtended(bool extended) {
  rtc::CritScope cs(lock_);
  extended_ = extended;
  for (auto& suppressor : suppressors_) {
    WebRtcNs_set_extended(suppressor->core(), extended ? 1 : 0);
    RTC_LOG(LS_INFO) << "WebRtcNs_set_extended, enabled_extended = " << (extended ? 1 : 0);
  }
  return 0;
}

int NoiseSuppressionImpl::Level() const {
  rtc::CritScope cs(lock_);
  return level_;
}

float NoiseSuppressionImpl::SpeechProbability() const {
  rtc::CritScope cs(lock_);
  if (suppressors_.empty()) return 0.f;
  float sum = 0.f;
  for (const auto& suppressor : suppressors_) sum += NsPriorSpeechProbability(suppressor->core());
  return sum / suppressors_.size();
}

std::vector<float> NoiseSuppressionImpl::NoiseEstimate() {
  rtc::CritScope cs(lock_);
  std::vector<float> estimate(NsNumFreq(), 0.f);
  // The weight counts every channel, including one without an estimate: with two channels, a lone
  // value of 8 averages to 4.
  const float weight = suppressors_.empty() ? 0.f : 1.f / suppressors_.size();
  for (const auto& suppressor : suppressors_) {
    const float* noise = NsNoiseEstimate(suppressor->core());
    if (!noise) continue;
    for (size_t k = 0; k < suppressor->core()->num_bins; ++k) estimate[k] += weight * noise[k];
  }
  return estimate;
}

const AnsCore* NoiseSuppressionImpl::channel_core(size_t channel) const {
  rtc::CritScope cs(lock_);
  // The pointer stays valid only until Initialize, or an Enable that changes the state, replaces
  // the cores.
  return channel < suppressors_.size() ? suppressors_[channel]->core() : nullptr;
}

void NoiseSuppressionImpl::Initialize(size_t num_channels, int sample_rate_hz) {
  rtc::CritScope cs(lock_);
  channels_ = num_channels;
  sample_rate_hz_ = sample_rate_hz;
  std::vector<std::unique_ptr<ChannelSuppressor>> fresh;
  if (enabled_ && num_channels > 0) {
    for (size_t i = 0; i < num_channels; ++i) fresh.emplace_back(new ChannelSuppressor(sample_rate_hz));
  }
  // The swap must precede the two setters, because they loop over suppressors_ and would otherwise
  // configure the old cores.
  fresh.swap(suppressors_);
  SetLevel(level_);
  SetExtended(extended_);
  // The pair buffers start zeroed with each new suppressor; the previous
  // cores go last.
  fresh.clear();
}

void NoiseSuppressionImpl::AnalyzeCaptureAudio(AudioBuffer* audio) {
  rtc::CritScope cs(lock_);
  if (!enabled_) return;
  const size_t n = audio->num_frames_per_band();
  for (size_t i = 0; i < suppressors_.size(); ++i) {
    const float* band0 = audio->split_bands_const_f(i)[0];
    if (!extended_) {
      NsAnalyze(suppressors_[i]->core(), band0);
      continue;
    }
    FramePairBuffer& pair = suppressors_[i]->analysis_pair;
    if (!pair.half_filled) {
      memcpy(pair.input[0], band0, n * sizeof(float));
      pair.half_filled = true;
    } else {
      // The second frame completes the block, so the core analyses once every two calls.
      memcpy(pair.input[0] + n, band0, n * sizeof(float));
      NsAnalyze(suppressors_[i]->core(), pair.input[0]);
      pair.half_filled = false;
    }
  }
}

void NoiseSuppressionImpl::ProcessCaptureAudio(AudioBuffer* audio) {
  rtc::CritScope cs(lock_);
  if (!enabled_) return;
  for (size_t i = 0; i < suppressors_.size(); ++i) {
    if (extended_) {
      ProcessExtended(audio, i);
    } else {
      float* const* bands = audio->split_bands_f(i);
      // Input and output are the same band pointers: the core works in place.
      NsProcess(suppressors_[i]->core(), bands, audio->num_bands(), bands);
    }
  }
}

void NoiseSuppressionImpl::ProcessExtended(AudioBuffer* audio, size_t channel) {
  // Needs at most kMaxBands bands and frames of at most 160 samples, the room the pair buffer has.
  FramePairBuffer& pair = suppressors_[channel]->process_pair;
  float* const* bands = audio->split_bands_f(channel);
  const size_t n = audio->num_frames_per_band();
  const size_t num_bands = audio->num_bands();
  if (!pair.half_filled) {
    for (size_t b = 0; b < num_bands; ++b) {
      // The input is saved before the same band is overwritten with the second half of the
      // previous block, which is zeros on the very first call.
      memcpy(pair.input[b], bands[b], n * sizeof(float));
      memcpy(bands[b], pair.output[b] + n, n * sizeof(float));
    }
    pair.half_filled = true;
    return;
  }
  const float* inputs[kMaxBands];
  float* outputs[kMaxBands];
  for (size_t b = 0; b < num_bands; ++b) {
    memcpy(pair.input[b] + n, bands[b], n * sizeof(float));
    inputs[b] = pair.input[b];
    outputs[b] = pair.output[b];
  }
  NsProcess(suppressors_[channel]->core(), inputs, num_bands, outputs);
  // Hands out the first half now and leaves the second for the next call. With frames 0 and 1 as a
  // block, call 0 returns zeros, call 1 returns processed frame 0 and call 2 processed frame 1.
  for (size_t b = 0; b < num_bands; ++b) memcpy(bands[b], pair.output[b], n * sizeof(float));
  pair.half_filled = false;
}

}  // namespace webrtc
