/*
 * Keeps a probability-weighted histogram of RMS values, from which MeanRms reads an average level.
 * Update drops the oldest entry of a full window, filters out short active runs, then adds the new
 * value. The ring buffers remember what each entry added, so that exactly that amount can be
 * subtracted later.
 */
#include "webrtc/modules/audio_processing/agc/level_histogram.h"

#include <math.h>

#include <limits>

namespace webrtc {
namespace {

constexpr double kLogOffset = 2.57752062648587;
constexpr double kBinsPerLog = 5.81954605750359;
constexpr int kTransientProbabilityQ10 = 204;  // 0.2
constexpr int kMaxTransientRun = 7;

// The centres, exp(-2.577... + n / 5.8195...), built once from their rule.
struct Centres {
  Centres() {
    for (int n = 0; n < LevelHistogram::kBins; ++n) value[n] = exp(-kLogOffset + n / kBinsPerLog);
  }
  double value[LevelHistogram::kBins];
};
const Centres& BinCentres() {
  static const Centres centres;
  return centres;
}

}  // namespace

LevelHistogram::LevelHistogram(int window_length)
    : window_probabilities_(window_length, 0),
      window_bins_(window_length, 0),
      window_length_(window_length) {
  BinCentres();
}

double LevelHistogram::BinCentre(int n) { return BinCentres().value[n]; }

int LevelHistogram::BinIndex(double rms) {
  const double* centre = BinCentres().value;
  if (rms <= centre[0]) return 0;
  if (rms >= centre[kBins - 1]) return kBins - 1;
  // Inverts the centre formula to find the centre just below rms. The two range checks above keep
  // log away from 0 and i + 1 within the table.
  const int i = static_cast<int>(floor((log(rms) + kLogOffset) * kBinsPerLog));
  return rms > (centre[i] + centre[i + 1]) / 2 ? i + 1 : i;
}

// Leaves the window slot as it is: the caller must overwrite or zero it, or the same weight would
// be subtracted twice.
void LevelHistogram::RemoveEntry(int index) {
  bins_[window_bins_[index]] -= window_probabilities_[index];
  audio_content_ -= window_probabilities_[index];
}

void LevelHistogram::RemoveTransient() {
  // Walks back from the newest entry, wrapping at the start of the ring.
  int index = write_index_ > 0 ? write_index_ - 1 : window_length_ - 1;
  for (int k = 0; k < high_activity_run_; ++k) {
    RemoveEntry(index);
    window_probabilities_[index] = 0;
    index = index > 0 ? index - 1 : window_length_ - 1;
  }
}

void LevelHistogram::Update(double rms, double probability) {
  const bool windowed = window_length_ > 0;
  // In a full window write_index_ points at the oldest entry, which must leave before its slot is
  // overwritten below.
  if (windowed && window_full_) RemoveEntry(write_index_);
  const int bin = BinIndex(rms);
  int probability_q10 = static_cast<int16_t>(static_cast<int32_t>(floor(probability * 1024)));
  if (windowed) {
    // 0.2 becomes floor(204.8) = 204 and so still counts as inactive. Inactive entries are stored
    // with weight 0 but count as updates.
    if (probability_q10 <= kTransientProbabilityQ10) {
      if (high_activity_run_ >= 1 && high_activity_run_ <= kMaxTransientRun) RemoveTransient();
      high_activity_run_ = 0;
      probability_q10 = 0;
    } else if (high_activity_run_ <= kMaxTransientRun) {
      // The run stops counting at 8, which marks it as too long to be removed.
      ++high_activity_run_;
    }
    window_probabilities_[write_index_] = probability_q10;
    window_bins_[write_index_] = bin;
    if (++write_index_ == window_length_) {
      write_index_ = 0;
      window_full_ = true;
    }
  }
  if (num_updates_ < std::numeric_limits<int32_t>::max()) ++num_updates_;
  bins_[bin] += probability_q10;
  audio_content_ += probability_q10;
}

// The ring contents may stay: with window_full_ false and the run at 0, old slots are not read
// before they are rewritten.
void LevelHistogram::Reset() {
  num_updates_ = 0;
  write_index_ = 0;
  window_full_ = false;
  high_activity_run_ = 0;
  audio_content_ = 0;
  for (int64_t& count : bins_) count = 0;
}

double LevelHistogram::MeanRms() const {
  const double* centre = BinCentres().value;
  if (audio_content_ <= 0) return centre[0];
  double mean = 0;
  for (int n = 0; n < kBins; ++n) {
    mean += static_cast<double>(bins_[n]) / audio_content_ * centre[n];
  }
  return mean;
}

}  // namespace webrtc
