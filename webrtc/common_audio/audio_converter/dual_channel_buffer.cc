/*
 * Holds one signal in two buffers of equal shape, each with a validity flag, and converts only
 * when a stale form is requested. A mutable accessor refreshes its own form and then marks the
 * other stale, so at least one form stays valid. Even the const accessors may write the mutable
 * buffers and flags, so concurrent readers need outside locking.
 */
#include "webrtc/common_audio/audio_converter/dual_channel_buffer.h"

#include "webrtc/common_audio/format/sample_format.h"

namespace webrtc {

DualChannelBuffer::DualChannelBuffer(size_t num_frames, size_t num_channels, size_t num_bands)
    : ibuf_(num_frames, num_channels, num_bands), fbuf_(num_frames, num_channels, num_bands) {}

BandChannelBuffer<int16_t>* DualChannelBuffer::Int16Data() {
  RefreshInt16();
  // Only this call marks the float copy stale; later writes through a kept pointer do not, so ask
  // again once the float form has been used.
  fvalid_ = false;
  return &ibuf_;
}

const BandChannelBuffer<int16_t>* DualChannelBuffer::Int16DataConst() const {
  RefreshInt16();
  return &ibuf_;
}

BandChannelBuffer<float>* DualChannelBuffer::FloatData() {
  RefreshFloat();
  ivalid_ = false;
  return &fbuf_;
}

const BandChannelBuffer<float>* DualChannelBuffer::FloatDataConst() const {
  RefreshFloat();
  return &fbuf_;
}

void DualChannelBuffer::RefreshFloat() const {
  if (fvalid_)
    return;
  // The channel count may have been changed through the int16 buffer, so it is carried over before
  // the samples.
  fbuf_.set_num_channels(ibuf_.num_channels());
  for (size_t channel = 0; channel < ibuf_.num_channels(); ++channel) {
    const int16_t* source = ibuf_.channels()[channel];
    float* destination = fbuf_.channels()[channel];
    for (size_t i = 0; i < ibuf_.num_frames(); ++i)
      destination[i] = source[i];
  }
  fvalid_ = true;
}

void DualChannelBuffer::RefreshInt16() const {
  if (ivalid_)
    return;
  ibuf_.set_num_channels(fbuf_.num_channels());
  for (size_t channel = 0; channel < fbuf_.num_channels(); ++channel)
    FloatS16ToS16Samples(fbuf_.channels()[channel], fbuf_.num_frames(), ibuf_.channels()[channel]);
  ivalid_ = true;
}

}  // namespace webrtc
