#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_PACKET_NODE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_PACKET_NODE_H_

#include <stddef.h>

#include <memory>

#include "webrtc/common_audio/filters/fir_filter.h"

namespace webrtc {

// One node of a wavelet packet tree: its parent's data filtered, decimated
// by two (odd outputs kept) and rectified.
class WaveletPacketNode {
 public:
  WaveletPacketNode(size_t length, const float* coefficients, size_t taps);
  WaveletPacketNode(const WaveletPacketNode&) = delete;
  WaveletPacketNode& operator=(const WaveletPacketNode&) = delete;

  // 0, or -1 when the data is missing or parent_length / 2 is not the length.
  // The filter keeps its history from call to call.
  int Update(const float* parent_data, size_t parent_length);
  // 0, or -1 when the data is missing or the length differs.
  int SetData(const float* data, size_t length);

  const float* data() const { return data_.get(); }
  size_t length() const { return length_; }

 private:
  std::unique_ptr<float[]> data_;  // 2 · length + 1 floats
  const size_t length_;
  std::unique_ptr<FirFilter> filter_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_PACKET_NODE_H_
