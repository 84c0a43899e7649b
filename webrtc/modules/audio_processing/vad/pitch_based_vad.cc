#include "webrtc/modules/audio_processing/vad/pitch_based_vad.h"

#include <algorithm>

#include "webrtc/modules/audio_processing/vad/gmm_tables.h"

namespace webrtc {
namespace {

constexpr int kHistory = 500;
constexpr int kTransientWidth = 7;
constexpr double kTransientThreshold = 0.2;
constexpr double kMinProbability = 0.01;
constexpr double kMaxProbability = 0.99;

double Limit(double p) { return std::min(kMaxProbability, std::max(kMinProbability, p)); }

}  // namespace

PitchBasedVad::PitchBasedVad()
    : noise_model_{kNoiseLogWeights, kNoiseMeans, kNoiseInverseCovariances, kGmmDimension,
                   kGmmMixtures},
      voice_model_{kVoiceLogWeights, kVoiceMeans, kVoiceInverseCovariances, kGmmDimension,
                   kGmmMixtures},
      history_(kHistory) {}

int PitchBasedVad::VoicingProbability(const VadFeatures& features, double* p) {
  for (size_t n = 0; n < features.num_frames; ++n) {
    const double x[kGmmDimension] = {features.log_pitch_gain[n], features.spectral_peak[n],
                                     features.pitch_lag_hz[n]};
    double voice = GmmDensity(x, voice_model_);
    double noise = GmmDensity(x, noise_model_);
    if (features.spectral_peak[n] < 200 || features.spectral_peak[n] > 2000 ||
        features.log_pitch_gain[n] < -2.0) {
      voice = 1e-12 * noise;
    } else if (features.log_pitch_gain[n] > -0.9) {
      noise = 1e-12 * voice;
    }
    const double q =
        Limit(prior_ * voice / (voice * prior_ + noise * (1 - prior_)));
    p[n] = q * p[n] / (q * p[n] + (1 - q) * (1 - p[n]));
    history_.Insert(p[n]);
    if (history_.RemoveTransient(kTransientWidth, kTransientThreshold) < 0) return -1;
    prior_ = Limit(history_.Mean());
  }
  return 0;
}

}  // namespace webrtc
