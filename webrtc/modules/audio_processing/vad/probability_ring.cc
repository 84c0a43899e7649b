#include "webrtc/modules/audio_processing/vad/probability_ring.h"

namespace webrtc {

ProbabilityRing::ProbabilityRing(int size) : values_(size, 0.0), size_(size) {}

void ProbabilityRing::Insert(double value) {
  if (full_) sum_ -= values_[write_index_];
  sum_ += value;
  values_[write_index_] = value;
  if (++write_index_ == size_) {
    write_index_ = 0;
    full_ = true;
  }
}

double ProbabilityRing::Mean() const {
  if (full_) return sum_ / size_;
  return write_index_ > 0 ? sum_ / write_index_ : 0;
}

double& ProbabilityRing::Element(int age) {
  int index = write_index_ - 1 - age;
  if (index < 0) index += size_;
  return values_[index];
}

int ProbabilityRing::RemoveTransient(int width, double threshold) {
  if (!full_ && Count() < width + 2) return 0;
  if (width + 1 >= Count()) return -1;
  double& newest = Element(0);
  if (newest >= threshold) return 0;
  sum_ -= newest;
  newest = 0;
  int start = 0;
  for (int i = width + 1; i >= 1; --i) {
    if (Element(i) < threshold) {
      start = i;
      break;
    }
  }
  for (int i = start; i >= 1; --i) {
    sum_ -= Element(i);
    Element(i) = 0;
  }
  return 0;
}

}  // namespace webrtc
