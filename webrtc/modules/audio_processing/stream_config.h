#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_STREAM_CONFIG_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_STREAM_CONFIG_H_

#include <stddef.h>

namespace webrtc {

// The format of one audio stream: rate, channels and an optional keyboard
// channel after the audio channels; num_frames follows the rate (10 ms).
class StreamConfig {
 public:
  explicit StreamConfig(int sample_rate_hz = 0, size_t num_channels = 0, bool has_keyboard = false)
      : sample_rate_hz_(sample_rate_hz),
        num_channels_(num_channels),
        has_keyboard_(has_keyboard),
        num_frames_(FramesForRate(sample_rate_hz)) {}

  void set_sample_rate_hz(int value) {
    sample_rate_hz_ = value;
    num_frames_ = FramesForRate(value);
  }
  void set_num_channels(size_t value) { num_channels_ = value; }
  void set_has_keyboard(bool value) { has_keyboard_ = value; }

  int sample_rate_hz() const { return sample_rate_hz_; }
  size_t num_channels() const { return num_channels_; }
  bool has_keyboard() const { return has_keyboard_; }
  size_t num_frames() const { return num_frames_; }
  size_t num_samples() const { return num_channels_ * num_frames_; }

  // Equal in rate, channels and keyboard flag.
  bool operator==(const StreamConfig& other) const {
    return sample_rate_hz_ == other.sample_rate_hz_ && num_channels_ == other.num_channels_ &&
           has_keyboard_ == other.has_keyboard_;
  }
  bool operator!=(const StreamConfig& other) const { return !(*this == other); }

 private:
  static size_t FramesForRate(int rate) { return rate > 0 ? static_cast<size_t>(rate / 100) : 0; }

  int sample_rate_hz_;
  size_t num_channels_;
  bool has_keyboard_;
  size_t num_frames_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_STREAM_CONFIG_H_
