/*
 * Compares each frame's 8 kHz power spectrum with a tracked noise spectrum and reports how far the
 * signal departs from it. The sample history, noise spectrum and repeat counter carry over between
 * calls, so frames must arrive in order.
 */
#include "webrtc/modules/audio_processing/level_controller/signal_classifier.h"

#include <string.h>

#include <algorithm>

namespace webrtc {
namespace {

constexpr size_t kFrameLength = 80;   // 10 ms at 8 kHz
constexpr size_t kHistoryLength = 48;
constexpr size_t kFftLength = 128;
constexpr size_t kBins = kFftLength / 2 + 1;
constexpr size_t kClassifiedBins = 40;  // bins 1..39
constexpr int kMoreThanBins = 15;

}  // namespace

SignalClassifier::SignalClassifier() { Initialize(48000); }

void SignalClassifier::Initialize(int sample_rate_hz) {
  down_sampler_.Initialize(sample_rate_hz);
  noise_spectrum_estimator_.Initialize();
  memset(history_, 0, sizeof(history_));
  sample_rate_hz_ = sample_rate_hz;
  initialization_frames_ = 2;
  consistent_classification_counter_ = 3;
  last_signal_type_ = kNonStationary;
}

SignalClassifier::SignalType SignalClassifier::Analyze(const float* channel0, size_t length) {
  float extended[kFftLength];
  // 48 old samples and 80 new ones fill the 128 of the FFT.
  memcpy(extended, history_, sizeof(history_));
  down_sampler_.DownSample(channel0, length, extended + kHistoryLength);
  // Must precede the mean removal and the in-place FFT, which overwrite the samples.
  memcpy(history_, extended + kFftLength - kHistoryLength, sizeof(history_));

  float mean = 0.f;
  for (float x : extended) mean += x;
  mean /= kFftLength;
  for (float& x : extended) x -= mean;
  fft_.Forward(extended);
  float power[kBins];
  // The first two values hold the real DC and Nyquist bins; real and imaginary pairs follow.
  power[0] = extended[0] * extended[0];
  power[kBins - 1] = extended[1] * extended[1];
  for (size_t k = 1; k < kBins - 1; ++k) {
    power[k] = extended[2 * k] * extended[2 * k] + extended[2 * k + 1] * extended[2 * k + 1];
  }

  const float* noise = noise_spectrum_estimator_.noise_spectrum();
  int stationary = 0, highly_non_stationary = 0;
  for (size_t k = 1; k < kClassifiedBins; ++k) {
    // For a noise power of 100, powers from about 34 to 299 count as stationary and those above
    // 900 as highly non-stationary.
    if (power[k] < 3 * noise[k] && power[k] * 3 > noise[k]) {
      ++stationary;
    } else if (power[k] > 9 * noise[k]) {
      ++highly_non_stationary;
    }
  }
  SignalType raw = kNonStationary;
  // Stationary is tested first and wins if both counts reach 16.
  if (stationary > kMoreThanBins) {
    raw = kStationary;
  } else if (highly_non_stationary > kMoreThanBins) {
    raw = kHighlyNonStationary;
  }

  // Runs after the comparison, so a frame is not measured against itself; the first two frames are
  // copied outright.
  noise_spectrum_estimator_.Update(power, initialization_frames_ > 0);
  initialization_frames_ = std::max(0, initialization_frames_ - 1);

  if (raw == last_signal_type_) {
    consistent_classification_counter_ = std::max(0, consistent_classification_counter_ - 1);
  } else {
    last_signal_type_ = raw;
    consistent_classification_counter_ = 3;
  }
  // A new type shows only on its fourth frame in a row; until then the answer is kNonStationary.
  return consistent_classification_counter_ == 0 ? raw : kNonStationary;
}

}  // namespace webrtc
