/*
 * Measures how far the voiced audio's mean loudness lies from a target. Process feeds the
 * detector's chunk values into the histogram, and RmsErrorDb turns the histogram's mean into a
 * whole-dB error, then empties it.
 */
#include "webrtc/modules/audio_processing/agc/loudness_agc.h"

#include <math.h>

namespace webrtc {
namespace {

constexpr int kWindow = 100;
constexpr int kMinUpdates = 100;
constexpr double kMinActivity = 30.0;
constexpr double kLoudnessPerLog = 5.8195460575138;
constexpr double kDbPerLog = 8.6858896380803;  // 20 / ln 10

double LoudnessToDb(double loudness) { return loudness * kDbPerLog / kLoudnessPerLog; }
double DbToLoudness(double db) { return db * kLoudnessPerLog / kDbPerLog; }
// Full scale of 16-bit audio is about 90 dB above an RMS of 1, so -18 dBFS is 72 dB, or 48.24 on
// the loudness scale.
double DbfsToLoudness(int level) { return DbToLoudness(level + 90); }

}  // namespace

Agc::Agc()
    : target_loudness_(DbfsToLoudness(-18)), histogram_(new LevelHistogram(kWindow)) {}

Agc::~Agc() = default;

// log(0) is minus infinity; -15 is also the loudness of the lowest histogram centre.
double Agc::Loudness(double rms) { return rms == 0 ? -15 : kLoudnessPerLog * log(rms); }

float Agc::ClippedRatio(const int16_t* audio, size_t length) {
  size_t clipped = 0;
  for (size_t i = 0; i < length; ++i) {
    if (audio[i] == 32767 || audio[i] == -32768) ++clipped;
  }
  // length is the divisor and must not be 0.
  return static_cast<float>(clipped) / length;
}

int Agc::Process(const int16_t* audio, size_t length, int sample_rate_hz) {
  vad_.ProcessFrame(audio, length, sample_rate_hz);
  const std::vector<double>& rms = vad_.chunkwise_rms();
  const std::vector<double>& probabilities = vad_.chunkwise_voice_probabilities();
  for (size_t i = 0; i < rms.size(); ++i) histogram_->Update(rms[i], probabilities[i]);
  return 0;
}

bool Agc::RmsErrorDb(int* error) {
  if (!error) return false;
  // On false, *error is left unwritten and the histogram keeps filling.
  if (histogram_->num_updates() < kMinUpdates ||
      histogram_->audio_content() / 1024.0 < kMinActivity) {
    return false;
  }
  // The error is positive when the audio is too quiet; adding 0.5 before floor rounds 2.5 to 3 and
  // -2.5 to -2.
  const double loudness = Loudness(histogram_->MeanRms());
  *error = static_cast<int>(floor(LoudnessToDb(target_loudness_ - loudness) + 0.5));
  histogram_->Reset();
  return true;
}

void Agc::Reset() { histogram_->Reset(); }

int Agc::SetTargetLevelDbfs(int level) {
  if (level < -99 || level > -1) return -1;
  target_level_dbfs_ = level;
  target_loudness_ = DbfsToLoudness(level);
  return 0;
}

int Agc::TargetLevelDbfs() const { return target_level_dbfs_; }

float Agc::VoiceProbability() const { return vad_.last_voice_probability(); }

}  // namespace webrtc
