#ifndef WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_AUDIO_CONVERTER_H_
#define WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_AUDIO_CONVERTER_H_

#include <stddef.h>

#include <memory>

namespace webrtc {

// Changes the channel count and the frame length (the sampling rate) of
// deinterleaved float audio, by a copy, an up-mix, a down-mix, a resampler
// or two of them in turn, chosen once at creation. Channel counts must be
// equal or one of them mono.
class AudioConverter {
 public:
  static std::unique_ptr<AudioConverter> Create(size_t src_channels, size_t src_frames,
                                                size_t dst_channels, size_t dst_frames);
  virtual ~AudioConverter() = default;
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  // src_size must be src_channels x src_frames and dst_capacity at least
  // dst_channels x dst_frames.
  virtual void Convert(const float* const* src, size_t src_size, float* const* dst,
                       size_t dst_capacity) = 0;

  size_t src_channels() const { return src_channels_; }
  size_t src_frames() const { return src_frames_; }
  size_t dst_channels() const { return dst_channels_; }
  size_t dst_frames() const { return dst_frames_; }

 protected:
  AudioConverter(size_t src_channels, size_t src_frames, size_t dst_channels, size_t dst_frames);
  void CheckSizes(size_t src_size, size_t dst_capacity) const;

 private:
  const size_t src_channels_;
  const size_t src_frames_;
  const size_t dst_channels_;
  const size_t dst_frames_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_AUDIO_CONVERTER_H_
