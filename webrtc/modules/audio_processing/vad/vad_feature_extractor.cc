#include "webrtc/modules/audio_processing/vad/vad_feature_extractor.h"

#include <math.h>
#include <string.h>

#include "webrtc/common_audio/real_dft_float.h"
#include "webrtc/modules/audio_processing/vad/lpc_float.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr size_t kLpcOrder = 16;
constexpr size_t kLpcWindow = 240;
// Lag windowing of the autocorrelation, 0.985^k.
constexpr double kCorrelationWeights[kLpcOrder] = {
    0.985,    0.970225, 0.955672, 0.941337, 0.927217, 0.913308, 0.899609, 0.886115,
    0.872823, 0.85973,  0.846834, 0.834132, 0.82162,  0.809296, 0.797156, 0.785199};
constexpr float kHighPassNumerator[3] = {0.974826991558075f, -1.9496500492095947f,
                                         0.974826991558075f};
constexpr float kHighPassDenominator[3] = {1.0f, -1.9719990491867065f, 0.9724569916725159f};
constexpr double kSilenceRms = 5.0;

}  // namespace

VadFeatureExtractor::VadFeatureExtractor()
    : high_pass_(PoleZeroFilter::Create(kHighPassNumerator, 2, kHighPassDenominator, 2)) {
  static_assert(SigProcRealDftIpSize(kDft) <= 256, "index table");
  dft_ip_[0] = 0;
  float scratch[kDft] = {};
  SigProcRealDftFloat(kDft, 1, scratch, dft_ip_, dft_w_);  // fills the tables
  for (size_t n = 0; n < kLpcWindow; ++n) {
    lpc_window_[n] = round(sin(M_PI * n / (kLpcWindow - 1)) * 1e8) / 1e8;
  }
}

int VadFeatureExtractor::ExtractFeatures(const int16_t* frame, size_t length,
                                         VadFeatures* features) {
  features->num_frames = 0;
  if (length != kChunk) return -1;
  if (high_pass_->Filter(frame, kChunk, buffer_ + buffered_) != 0) return -1;
  buffered_ += kChunk;
  if (buffered_ < kOverlap + kBlock) return 0;

  features->num_frames = 3;
  features->silence = false;
  for (size_t i = 0; i < 3; ++i) {
    double energy = 0;
    for (size_t n = 0; n < kChunk; ++n) {
      const double x = buffer_[kOverlap + kChunk * i + n];
      energy += x * x;
    }
    features->rms[i] = sqrt(energy / kChunk);
    if (features->rms[i] < kSilenceRms) features->silence = true;
  }
  if (!features->silence) {
    PitchFeatures(features);
    for (size_t i = 0; i < 3; ++i) features->spectral_peak[i] = SpectralPeak(i);
  }
  memcpy(buffer_, buffer_ + kBlock, kOverlap * sizeof(float));
  buffered_ = kOverlap;
  return 0;
}

void VadFeatureExtractor::PitchFeatures(VadFeatures* features) {
  double lower[BandSplitter::kOutput];
  splitter_.Split(buffer_ + kOverlap, lower);
  double lags[4], gains[4];
  pitch_.Analyze(lower, lags, gains);
  double log_gains[4];
  for (int k = 0; k < 4; ++k) log_gains[k] = log(gains[k] + 1e-12);
  // Four sub-frame values to three chunk values, the last kept for the next block.
  const double sixth = 0.16666666666666666, five_sixths = 0.8333333333333334;
  auto reduce = [&](const double* in, double previous, double* out) {
    out[0] = previous * sixth + five_sixths * in[0];
    out[1] = five_sixths * in[1] + sixth * in[2];
    out[2] = 0.5 * in[2] + 0.5 * in[3];
  };
  reduce(log_gains, log_old_gain_, features->log_pitch_gain);
  double chunk_lags[3];
  reduce(lags, old_lag_, chunk_lags);
  log_old_gain_ = log_gains[3];
  old_lag_ = lags[3];
  for (int k = 0; k < 3; ++k) features->pitch_lag_hz[k] = 8000 / chunk_lags[k];
}

float VadFeatureExtractor::SpectralPeak(size_t chunk) {
  double windowed[kLpcWindow];
  for (size_t n = 0; n < kLpcWindow; ++n) {
    windowed[n] = buffer_[kChunk * chunk + n] * lpc_window_[n];
  }
  double r[kLpcOrder + 1], a[kLpcOrder + 1];
  AutoCorrelationFloat(windowed, kLpcWindow, kLpcOrder, r);
  r[0] *= 1.0001;
  for (size_t k = 1; k <= kLpcOrder; ++k) r[k] *= kCorrelationWeights[k - 1];
  LevinsonDurbinFloat(r, a, kLpcOrder);

  float data[kDft] = {};
  for (size_t k = 0; k <= kLpcOrder; ++k) data[k] = static_cast<float>(a[k]);
  SigProcRealDftFloat(kDft, 1, data, dft_ip_, dft_w_);
  float previous = data[0] * data[0];
  float current = data[2] * data[2] + data[3] * data[3];
  for (size_t n = 2; n < kDft / 2; ++n) {
    const float next = data[2 * n] * data[2 * n] + data[2 * n + 1] * data[2 * n + 1];
    if (current < previous && current < next) {
      // A minimum of |A|² is a peak of the model's spectrum; fit it on 1/|A|².
      const float ip = 1 / previous, ic = 1 / current, in = 1 / next;
      const float fraction = -(in - ip) * 0.5f / (in + ip - 2 * ic);
      return (static_cast<float>(n - 1) + fraction) * 31.25f;
    }
    previous = current;
    current = next;
  }
  if (current < previous && current < data[1] * data[1]) return 256 * 31.25f;
  return 0;
}

}  // namespace webrtc
