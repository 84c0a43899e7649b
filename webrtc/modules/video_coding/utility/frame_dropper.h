#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_FRAME_DROPPER_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_FRAME_DROPPER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/common_audio/filters/exp_smoothing_filter.h"
#include "webrtc/rtc_base/rate_statistics.h"

namespace webrtc {

// A leaky bucket of encoded kilobits that decides which input frames are
// not encoded, so that the output keeps to the target bitrate. Encoded
// frames fill it; every offered input frame drains target / frame rate.
// Key frames and unusually large delta frames are spread over the next
// leaks. Units: kbit, kbps, frames per second. No lock: the owner locks.
class FrameDropper {
 public:
  FrameDropper();
  virtual ~FrameDropper() = default;
  FrameDropper(const FrameDropper&) = delete;
  FrameDropper& operator=(const FrameDropper&) = delete;

  // An empty bucket of 150 kbit at 300 kbps and 30 fps.
  virtual void Reset();
  virtual void Enable(bool enable);
  // Whether the next input frame is dropped; false while disabled.
  virtual bool DropFrame();
  // Puts an encoded frame of `bytes` into the bucket.
  virtual void Fill(size_t bytes, bool delta_frame);
  // Drains one input frame's share at `input_framerate`; 0 changes nothing.
  virtual void Leak(uint32_t input_framerate);
  // A bucket of half a second at `bitrate_kbps`.
  virtual void SetRates(float bitrate_kbps, float incoming_framerate);

  float accumulator() const { return accumulator_; }
  float accumulator_max() const { return accumulator_max_; }
  float target_bitrate() const { return target_bitrate_; }
  float drop_ratio() const { return drop_ratio_.filtered(); }
  int drop_count() const { return drop_count_; }

 private:
  void UpdateDropRatio();
  // The encoded bitrate of the last second in kbps, when measured.
  std::optional<uint32_t> EncodedRateKbps();

  ExpSmoothingFilter key_frame_ratio_;
  ExpSmoothingFilter delta_frame_size_avg_kbits_;
  ExpSmoothingFilter drop_ratio_;
  float accumulator_;
  float accumulator_max_;
  float target_bitrate_;
  float incoming_frame_rate_;
  float input_frame_rate_;
  int large_frame_accumulation_count_;
  float large_frame_accumulation_chunk_size_;
  float large_frame_accumulation_spread_;
  bool drop_next_;
  bool was_below_max_;
  int drop_count_;
  bool enabled_;
  const float max_drop_duration_secs_;
  RateStatistics encoded_rate_kbps_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_FRAME_DROPPER_H_
