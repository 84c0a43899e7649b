#include "webrtc/modules/audio_processing/aec/aec_instance.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace webrtc {
namespace {

constexpr int16_t kInitializedMarker = 42;
constexpr int kPreBufferSize = kAecBlock2 + 320;
constexpr int kMaxTrustedDelayMs = 500;
constexpr int kMinTrustedDelayMs = 20;
constexpr int kFixedDelayMs = 50;
constexpr int kSamplesPerMsAt8k = 8;
constexpr int kMaxStartupBlocks = 62;

// A NaN or infinity would stay in the adaptive filter for good.
float Finite(float x) { return isfinite(x) ? x : 0.f; }

}  // namespace

std::unique_ptr<AecInstance> AecInstance::Create() {
  std::unique_ptr<AecInstance> instance(new AecInstance);
  if (!instance->core_ || !instance->far_pre_buffer_) return nullptr;
  return instance;
}

AecInstance::AecInstance()
    : core_(AecCore::Create()),
      far_pre_buffer_(SigProcRingBufferCreate(kPreBufferSize, sizeof(float))) {}

AecInstance::~AecInstance() { SigProcRingBufferFree(far_pre_buffer_); }

int AecInstance::Init(int sample_rate, int device_rate) {
  if (sample_rate != 8000 && sample_rate != 16000 && sample_rate != 32000 &&
      sample_rate != 48000) {
    return kAecBadParameterError;
  }
  sample_rate_ = sample_rate;
  if (device_rate < 1 || device_rate > 96000) return kAecBadParameterError;
  if (core_->Init(sample_rate) != 0) return kAecUnspecifiedError;
  resampler_.Init(device_rate);
  SigProcRingBufferInit(far_pre_buffer_);
  SigProcRingBufferMoveReadPos(far_pre_buffer_, -kAecBlock);  // 64 zeros of overlap
  initialized_ = kInitializedMarker;
  split_rate_ = sample_rate > 16000 ? 16000 : sample_rate;
  device_rate_ = device_rate;
  sample_factor_ = static_cast<float>(device_rate) / split_rate_;
  rate_factor_ = split_rate_ / 8000;
  skew_mode_ = false;
  resample_ = false;
  skew_frame_counter_ = 0;
  skew_ = 0.f;
  checking_buffer_size_ = true;
  check_buffer_size_counter_ = 0;
  counter_ = 0;
  sum_ = 0;
  first_value_ = 0;
  buffer_size_at_start_ = 0;
  reported_delay_ms_ = 0;
  filtered_delay_ = -1;
  known_delay_ = 0;
  last_delay_difference_ = 0;
  time_for_delay_change_ = 0;
  far_end_started_ = false;
  // The flag alone: step size, error threshold and partitions follow when
  // the wrapper configures the filter.
  core_->set_extended_filter_flag(true);
  startup_phase_ = core_->extended_filter_enabled() || !core_->delay_agnostic_enabled();
  core_->SetConfig(1, false, false);
  return 0;
}

int AecInstance::SetConfig(const AecConfig& config) {
  if (initialized_ != kInitializedMarker) return kAecUninitializedError;
  if (config.skew_mode != 0 && config.skew_mode != 1) return kAecBadParameterError;
  skew_mode_ = config.skew_mode == 1;
  if (config.nlp_mode < 0 || config.nlp_mode > 2) return kAecBadParameterError;
  if (config.metrics_mode != 0 && config.metrics_mode != 1) return kAecBadParameterError;
  if (config.delay_logging != 0 && config.delay_logging != 1) return kAecBadParameterError;
  core_->SetConfig(config.nlp_mode, config.metrics_mode == 1, config.delay_logging == 1);
  return 0;
}

int AecInstance::BufferFarEnd(const float* far, size_t count) {
  if (!far) return kAecNullPointerError;
  if (initialized_ != kInitializedMarker) return kAecUninitializedError;
  if (count != 80 && count != 160) return kAecBadParameterError;
  float samples[SkewResampler::kMaxOutput];
  int new_count = static_cast<int>(count);
  for (size_t i = 0; i < count; ++i) samples[i] = Finite(far[i]);
  if (skew_mode_ && resample_) {
    float resampled[SkewResampler::kMaxOutput];
    new_count = resampler_.Resample(samples, new_count, skew_, resampled);
    memcpy(samples, resampled, sizeof(float) * new_count);
  }
  far_end_started_ = true;
  core_->set_system_delay(core_->system_delay() + new_count);
  SigProcRingBufferWrite(far_pre_buffer_, samples, new_count);
  while (SigProcRingBufferAvailableRead(far_pre_buffer_) >= static_cast<size_t>(kAecBlock2)) {
    float block[kAecBlock2];
    void* data = nullptr;
    SigProcRingBufferRead(far_pre_buffer_, &data, block, kAecBlock2);
    core_->BufferFarEndBlock(static_cast<const float*>(data) + kAecBlock);
    SigProcRingBufferMoveReadPos(far_pre_buffer_, -kAecBlock);
  }
  return 0;
}

int AecInstance::Process(const float* const* near, size_t num_bands, float* const* out,
                         size_t samples, int16_t reported_delay_ms, int32_t skew) {
  if (!out || !near) return kAecNullPointerError;
  if (initialized_ != kInitializedMarker) return kAecUninitializedError;
  if (samples != 80 && samples != 160) return kAecBadParameterError;
  const size_t expected_bands = sample_rate_ > 16000 ? sample_rate_ / 16000 : 1;
  if (num_bands != expected_bands) return kAecBadParameterError;
  for (size_t b = 0; b < num_bands; ++b) {
    if (!near[b] || !out[b]) return kAecNullPointerError;
  }
  float clean[kAecMaxBands][160];
  const float* clean_bands[kAecMaxBands];
  for (size_t b = 0; b < num_bands; ++b) {
    for (size_t i = 0; i < samples; ++i) clean[b][i] = Finite(near[b][i]);
    clean_bands[b] = clean[b];
  }

  int result = 0;
  int delay = reported_delay_ms;
  if (delay < 0) {
    delay = 0;
    result = kAecBadParameterWarning;
  }
  if (delay > kMaxTrustedDelayMs) result = kAecBadParameterWarning;
  reported_delay_ms_ = static_cast<int16_t>(delay);
  if (core_->extended_filter_enabled()) {
    ProcessExtended(clean_bands, num_bands, out, samples);
  } else {
    ProcessNormal(clean_bands, num_bands, out, samples, skew, &result);
  }
  return result;
}

void AecInstance::ProcessExtended(const float* const* near, size_t num_bands, float* const* out,
                                  size_t samples) {
  int delay = std::max<int>(reported_delay_ms_, kMinTrustedDelayMs);
  if (delay >= kMaxTrustedDelayMs) delay = kFixedDelayMs;
  reported_delay_ms_ = static_cast<int16_t>(delay);
  if (!far_end_started_) {
    for (size_t b = 0; b < num_bands; ++b) {
      if (near[b] != out[b]) memcpy(out[b], near[b], sizeof(float) * samples);
    }
    return;
  }
  if (startup_phase_) {
    const int startup_ms = std::max<int>(reported_delay_ms_, kFixedDelayMs);
    const int target = startup_ms * rate_factor_ * 4;  // half the delay
    core_->AdjustFarEnd((core_->system_delay() - target) / kAecBlock);
    startup_phase_ = false;
  }
  int current = reported_delay_ms_ * rate_factor_ * kSamplesPerMsAt8k - core_->system_delay() +
                kAecFrame * rate_factor_;
  if (skew_mode_ && resample_) current -= 1;
  if (current < kAecBlock) current += kAecBlock * core_->AdjustFarEnd(2);
  if (filtered_delay_ < 0) {
    filtered_delay_ = static_cast<int16_t>(std::max(0.0, 0.5 * current));
  } else {
    filtered_delay_ =
        static_cast<int16_t>(std::max(0.0, 0.95 * filtered_delay_ + 0.05 * current));
  }
  UpdateKnownDelay(384, 128, 256);
  core_->ProcessFrames(near, static_cast<int>(num_bands), static_cast<int>(samples),
                       std::max(0, known_delay_), out);
}

void AecInstance::ProcessNormal(const float* const* near, size_t num_bands, float* const* out,
                                size_t samples, int32_t skew, int* result) {
  reported_delay_ms_ =
      static_cast<int16_t>(std::min<int>(reported_delay_ms_, kMaxTrustedDelayMs) + 10);
  if (skew_mode_) {
    if (skew_frame_counter_ < 25) {
      ++skew_frame_counter_;
    } else {
      if (resampler_.GetSkew(skew, &skew_) == -1) {
        skew_ = 0.f;
        *result = kAecBadParameterWarning;
      }
      skew_ /= sample_factor_ * samples;
      resample_ = skew_ >= 1.0e-3f || skew_ <= -1.0e-3f;
      skew_ = std::min(1.0f, std::max(-0.5f, skew_));
    }
  }
  const int blocks_per_call = static_cast<int>(samples) / (kAecFrame * rate_factor_);
  if (startup_phase_) {
    for (size_t b = 0; b < num_bands; ++b) {
      if (near[b] != out[b]) memcpy(out[b], near[b], sizeof(float) * samples);
    }
    CheckStartupBufferSize(blocks_per_call);
    if (!checking_buffer_size_) {
      const int overhead = core_->system_delay() / kAecBlock - buffer_size_at_start_;
      if (overhead == 0) {
        startup_phase_ = false;
      } else if (overhead > 0) {
        core_->AdjustFarEnd(overhead);
        startup_phase_ = false;
      }
    }
    return;
  }
  int current = reported_delay_ms_ * kSamplesPerMsAt8k * rate_factor_ - core_->system_delay() +
                kAecFrame * rate_factor_;
  if (skew_mode_ && resample_) current -= 1;
  if (current < kAecBlock) current += kAecBlock * core_->AdjustFarEnd(1);
  const int previous = std::max<int>(0, filtered_delay_);
  filtered_delay_ = static_cast<int16_t>(std::max(0.0, 0.8 * previous + 0.2 * current));
  UpdateKnownDelay(224, 96, 160);
  core_->ProcessFrames(near, static_cast<int>(num_bands), static_cast<int>(samples),
                       known_delay_, out);
}

void AecInstance::CheckStartupBufferSize(int blocks_per_call) {
  if (!checking_buffer_size_) return;
  ++check_buffer_size_counter_;
  if (counter_ == 0) {
    first_value_ = reported_delay_ms_;
    sum_ = 0;
  }
  const double tolerance = std::max(0.2 * reported_delay_ms_, 8.0);
  if (abs(first_value_ - reported_delay_ms_) < tolerance) {
    sum_ += reported_delay_ms_;
    ++counter_;
  } else {
    counter_ = 0;
  }
  if (counter_ * blocks_per_call >= 6) {
    buffer_size_at_start_ =
        std::min((3 * sum_ * rate_factor_ * 8) / (4 * counter_ * kAecBlock), kMaxStartupBlocks);
    checking_buffer_size_ = false;
  } else if (check_buffer_size_counter_ * blocks_per_call > 50) {
    buffer_size_at_start_ =
        std::min(reported_delay_ms_ * rate_factor_ * 3 / 40, kMaxStartupBlocks);
    checking_buffer_size_ = false;
  }
}

void AecInstance::UpdateKnownDelay(int upper, int lower, int backoff) {
  const int difference = filtered_delay_ - known_delay_;
  if (difference > upper) {
    time_for_delay_change_ = last_delay_difference_ < lower ? 0 : time_for_delay_change_ + 1;
  } else if (difference < lower && known_delay_ > 0) {
    time_for_delay_change_ = last_delay_difference_ > upper ? 0 : time_for_delay_change_ + 1;
  } else {
    time_for_delay_change_ = 0;
  }
  last_delay_difference_ = static_cast<int16_t>(difference);
  if (time_for_delay_change_ > 25) known_delay_ = std::max(filtered_delay_ - backoff, 0);
}

int AecInstance::GetEchoStatus(int* status) const {
  if (!status) return kAecNullPointerError;
  if (initialized_ != kInitializedMarker) return kAecUninitializedError;
  *status = core_->echo_state();
  return 0;
}

namespace {

AecLevel ToLevel(const EchoStat& s) {
  AecLevel level;
  level.instant = static_cast<int>(s.instant);
  level.average = s.high_mean > -100.f && s.average > -100.f
                      ? static_cast<int>(0.7f * s.high_mean + 0.3f * s.average)
                      : -100;
  level.max = static_cast<int>(s.max);
  level.min = s.min < 100.f ? static_cast<int>(s.min) : -100;
  return level;
}

}  // namespace

int AecInstance::GetMetrics(AecMetrics* metrics) const {
  if (!metrics) return kAecNullPointerError;
  if (initialized_ != kInitializedMarker) return kAecUninitializedError;
  EchoStat erl, erle, a_nlp;
  float fraction = 0.f;
  core_->GetEchoStats(&erl, &erle, &a_nlp, &fraction);
  metrics->erl = ToLevel(erl);
  metrics->erle = ToLevel(erle);
  metrics->a_nlp = ToLevel(a_nlp);
  const int rerl = metrics->erl.average > -100 && metrics->erle.average > -100
                       ? metrics->erl.average + metrics->erle.average
                       : -100;
  metrics->rerl.instant = metrics->rerl.average = metrics->rerl.max = metrics->rerl.min = rerl;
  metrics->divergent_filter_fraction = fraction;
  return 0;
}

int AecInstance::GetDelayMetrics(int* median_ms, int* std_ms,
                                 float* fraction_poor_delays) const {
  if (!median_ms || !std_ms || !fraction_poor_delays) return kAecNullPointerError;
  if (initialized_ != kInitializedMarker) return kAecUninitializedError;
  if (core_->GetDelayMetrics(median_ms, std_ms, fraction_poor_delays) == -1) {
    return kAecUnsupportedFunctionError;
  }
  return 0;
}

}  // namespace webrtc
