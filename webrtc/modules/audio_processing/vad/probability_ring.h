#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PROBABILITY_RING_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PROBABILITY_RING_H_

#include <vector>

namespace webrtc {

// The last `size` voice probabilities with their running sum. Element 0 is
// the newest, element i the one inserted i steps earlier.
class ProbabilityRing {
 public:
  explicit ProbabilityRing(int size);

  void Insert(double value);
  // Sum / size when full, sum / count otherwise, 0 when empty.
  double Mean() const;
  // Clears a run of up to `width` elements at or above `threshold` that the
  // newest (below it) closes, with the newest; 0, or -1 when the scan would
  // reach beyond the stored elements.
  int RemoveTransient(int width, double threshold);

 private:
  int Count() const { return full_ ? size_ : write_index_; }
  double& Element(int age);

  std::vector<double> values_;
  const int size_;
  int write_index_ = 0;
  bool full_ = false;
  double sum_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_PROBABILITY_RING_H_
