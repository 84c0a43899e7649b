/*
 * Filters the parent's samples, keeps every second result as a magnitude and stores it for the
 * node's children to read. One buffer serves as both filter output and final data, so only its
 * first length_ values are meaningful after an update.
 */
#include "webrtc/modules/audio_processing/transient/wavelet_packet_node.h"

#include <math.h>
#include <string.h>

namespace webrtc {

WaveletPacketNode::WaveletPacketNode(size_t length, const float* coefficients, size_t taps)
    : data_(new float[2 * length + 1]()),
      length_(length),
      filter_(FirFilter::Create(coefficients, taps, 2 * length + 1)) {}

int WaveletPacketNode::Update(const float* parent_data, size_t parent_length) {
  if (!parent_data || parent_length / 2 != length_) return -1;
  filter_->Filter(parent_data, parent_length, data_.get());
  // Safe in place because the read index 2i + 1 stays ahead of the write index i.
  for (size_t i = 0; i < length_; ++i) data_[i] = fabsf(data_[2 * i + 1]);
  return 0;
}

int WaveletPacketNode::SetData(const float* data, size_t length) {
  if (!data || length != length_) return -1;
  memcpy(data_.get(), data, length * sizeof(float));
  return 0;
}

}  // namespace webrtc
