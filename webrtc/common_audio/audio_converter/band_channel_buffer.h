#ifndef WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_BAND_CHANNEL_BUFFER_H_
#define WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_BAND_CHANNEL_BUFFER_H_

#include <stddef.h>

#include <memory>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

// Deinterleaved samples of frames x channels, each channel split into equal
// bands, with pointer tables by channel (per band) and by band (per channel).
template <typename T>
class BandChannelBuffer {
 public:
  BandChannelBuffer(size_t num_frames, size_t num_channels, size_t num_bands = 1)
      : data_(new T[num_frames * num_channels]()),
        channels_(new T*[num_channels * num_bands]),
        bands_(new T*[num_channels * num_bands]),
        num_frames_(num_frames),
        num_frames_per_band_(num_frames / num_bands),
        num_allocated_channels_(num_channels),
        num_channels_(num_channels),
        num_bands_(num_bands) {
    for (size_t channel = 0; channel < num_channels; ++channel) {
      for (size_t band = 0; band < num_bands; ++band) {
        T* start = &data_[channel * num_frames + band * num_frames_per_band_];
        channels_[band * num_channels + channel] = start;
        bands_[channel * num_bands + band] = start;
      }
    }
  }
  BandChannelBuffer(const BandChannelBuffer&) = delete;
  BandChannelBuffer& operator=(const BandChannelBuffer&) = delete;

  // The channel pointers of one band (band 0: whole channels).
  T* const* channels(size_t band = 0) {
    RTC_DCHECK_LT(band, num_bands_);
    return &channels_[band * num_allocated_channels_];
  }
  const T* const* channels(size_t band = 0) const {
    RTC_DCHECK_LT(band, num_bands_);
    return &channels_[band * num_allocated_channels_];
  }
  // The band pointers of one channel.
  T* const* bands(size_t channel) { return &bands_[channel * num_bands_]; }
  const T* const* bands(size_t channel) const { return &bands_[channel * num_bands_]; }

  size_t num_frames() const { return num_frames_; }
  size_t num_frames_per_band() const { return num_frames_per_band_; }
  size_t num_channels() const { return num_channels_; }
  size_t num_bands() const { return num_bands_; }
  // Samples over the channels in use.
  size_t size() const { return num_frames_ * num_channels_; }

  // Uses fewer channels than allocated (at most the allocated count).
  void set_num_channels(size_t num_channels) {
    RTC_CHECK_LE(num_channels, num_allocated_channels_);
    num_channels_ = num_channels;
  }

 private:
  std::unique_ptr<T[]> data_;
  std::unique_ptr<T*[]> channels_;
  std::unique_ptr<T*[]> bands_;
  const size_t num_frames_;
  const size_t num_frames_per_band_;
  const size_t num_allocated_channels_;
  size_t num_channels_;
  const size_t num_bands_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_BAND_CHANNEL_BUFFER_H_
