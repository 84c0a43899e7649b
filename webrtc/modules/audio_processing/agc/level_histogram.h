#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AGC_LEVEL_HISTOGRAM_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AGC_LEVEL_HISTOGRAM_H_

#include <stdint.h>

#include <vector>

namespace webrtc {

// A histogram of chunk RMS values over 77 log-spaced bins, each entry
// weighted by its voice probability (Q10). With a window, only the last
// entries count, and short bursts of activity (1 to 7 entries above 0.2)
// are taken out again when activity ends.
class LevelHistogram {
 public:
  static constexpr int kBins = 77;

  // window_length 0: every entry counts until the next reset.
  explicit LevelHistogram(int window_length);

  void Update(double rms, double probability);
  void Reset();
  // The probability-weighted mean of the bin centres (centre 0 when empty).
  double MeanRms() const;
  int num_updates() const { return num_updates_; }
  // The sum of the probabilities held, Q10.
  int64_t audio_content() const { return audio_content_; }
  // The centre of bin n.
  static double BinCentre(int n);

 private:
  static int BinIndex(double rms);
  void RemoveEntry(int index);
  void RemoveTransient();

  int32_t num_updates_ = 0;
  int64_t audio_content_ = 0;
  int64_t bins_[kBins] = {};
  std::vector<int32_t> window_probabilities_;
  std::vector<int32_t> window_bins_;
  int32_t write_index_ = 0;
  bool window_full_ = false;
  const int32_t window_length_;
  int32_t high_activity_run_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AGC_LEVEL_HISTOGRAM_H_
