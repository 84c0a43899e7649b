#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_WINDOWED_MAX_FILTER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_WINDOWED_MAX_FILTER_H_

#include <cstdint>

namespace webrtc {

// The largest sample seen over a sliding window of time (here: round trips),
// kept as three estimates (best, second, third) taken at rising times so that
// the best can age out without rescanning the window. `T` needs a value-
// initialised zero and ordering by <, >=.
template <typename T>
class WindowedMaxFilter {
 public:
  explicit WindowedMaxFilter(int64_t window_length) : window_length_(window_length) {}

  // Takes `sample` at time `now` (times never decrease).
  void Update(T sample, int64_t now) {
    if (estimates_[0].sample == T() || sample >= estimates_[0].sample || now - estimates_[2].time > window_length_) {
      Reset(sample, now);
      return;
    }
    if (sample >= estimates_[1].sample) {
      estimates_[1] = {sample, now};
      estimates_[2] = estimates_[1];
    } else if (sample >= estimates_[2].sample) {
      estimates_[2] = {sample, now};
    }
    // The best has aged out: shift the others up.
    if (now - estimates_[0].time > window_length_) {
      estimates_[0] = estimates_[1];
      estimates_[1] = estimates_[2];
      estimates_[2] = {sample, now};
      if (now - estimates_[0].time > window_length_) {
        estimates_[0] = estimates_[1];
        estimates_[1] = estimates_[2];
      }
      return;
    }
    // A quarter of the window without a distinct second: take a fresh one.
    if (estimates_[1].sample == estimates_[0].sample && now - estimates_[1].time > (window_length_ >> 2)) {
      estimates_[1] = {sample, now};
      estimates_[2] = estimates_[1];
      return;
    }
    if (estimates_[2].sample == estimates_[1].sample && now - estimates_[2].time > (window_length_ >> 1)) {
      estimates_[2] = {sample, now};
    }
  }

  // Sets all three estimates to `sample` at `now`.
  void Reset(T sample, int64_t now) {
    estimates_[0] = estimates_[1] = estimates_[2] = {sample, now};
  }

  T GetBest() const { return estimates_[0].sample; }
  T GetSecondBest() const { return estimates_[1].sample; }
  T GetThirdBest() const { return estimates_[2].sample; }
  int64_t GetBestTime() const { return estimates_[0].time; }

 private:
  struct Sample {
    T sample = T();
    int64_t time = 0;
  };
  const int64_t window_length_;
  Sample estimates_[3];
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_WINDOWED_MAX_FILTER_H_
