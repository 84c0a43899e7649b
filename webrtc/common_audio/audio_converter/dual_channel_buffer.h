#ifndef WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_DUAL_CHANNEL_BUFFER_H_
#define WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_DUAL_CHANNEL_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/audio_converter/band_channel_buffer.h"

namespace webrtc {

// The same audio as int16 and as float on the int16 scale; a copy written
// through one accessor is converted into the other form only when that form
// is next asked for.
class DualChannelBuffer {
 public:
  DualChannelBuffer(size_t num_frames, size_t num_channels, size_t num_bands = 1);
  DualChannelBuffer(const DualChannelBuffer&) = delete;
  DualChannelBuffer& operator=(const DualChannelBuffer&) = delete;

  // For writing: up to date, and the float copy becomes stale.
  BandChannelBuffer<int16_t>* Int16Data();
  // For reading: up to date; the float copy stays as it is.
  const BandChannelBuffer<int16_t>* Int16DataConst() const;
  // For writing: up to date, and the int16 copy becomes stale.
  BandChannelBuffer<float>* FloatData();
  // For reading: up to date; the int16 copy stays as it is.
  const BandChannelBuffer<float>* FloatDataConst() const;

 private:
  void RefreshFloat() const;
  void RefreshInt16() const;

  mutable bool ivalid_ = true;
  mutable BandChannelBuffer<int16_t> ibuf_;
  mutable bool fvalid_ = true;
  mutable BandChannelBuffer<float> fbuf_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_AUDIO_CONVERTER_DUAL_CHANNEL_BUFFER_H_
