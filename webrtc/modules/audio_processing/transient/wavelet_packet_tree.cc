/*
 * Builds a complete binary tree of filter nodes in one array and pushes each block of data through
 * it from the root down. The root takes the data as given, and every other node filters its
 * parent's result. The filters keep history, so blocks must be passed in order.
 */
#include "webrtc/modules/audio_processing/transient/wavelet_packet_tree.h"

namespace webrtc {

WaveletPacketTree::WaveletPacketTree(size_t data_length, const float* high_pass,
                                     const float* low_pass, size_t taps, int levels)
    : data_length_(data_length), levels_(levels), nodes_((size_t{1} << (levels + 1))) {
  const float identity = 1.f;
  nodes_[1].reset(new WaveletPacketNode(data_length, &identity, 1));
  // Level by level, since a child's length comes from its parent: 80 samples give 40, 20 and then
  // 10. Odd lengths round down.
  for (int level = 0; level < levels; ++level) {
    for (size_t i = 0; i < (size_t{1} << level); ++i) {
      const size_t index = (size_t{1} << level) + i;
      const size_t child_length = nodes_[index]->length() / 2;
      nodes_[2 * index].reset(new WaveletPacketNode(child_length, low_pass, taps));
      nodes_[2 * index + 1].reset(new WaveletPacketNode(child_length, high_pass, taps));
    }
  }
}

int WaveletPacketTree::Update(const float* data, size_t length) {
  if (!data || length != data_length_) return -1;
  if (nodes_[1]->SetData(data, length) != 0) return -1;
  for (int level = 0; level < levels_; ++level) {
    for (size_t i = 0; i < (size_t{1} << level); ++i) {
      const WaveletPacketNode& parent = *nodes_[(size_t{1} << level) + i];
      const size_t index = (size_t{1} << level) + i;
      // The parent was refreshed earlier in this same call, so both children see the current
      // block.
      if (nodes_[2 * index]->Update(parent.data(), parent.length()) != 0) return -1;
      if (nodes_[2 * index + 1]->Update(parent.data(), parent.length()) != 0) return -1;
    }
  }
  return 0;
}

const WaveletPacketNode* WaveletPacketTree::NodeAt(int level, int index) const {
  // Checked before the shift and lookup; level 2, index 3 then gives node 7.
  if (level < 0 || level > levels_ || index < 0 || index >= (1 << level)) return nullptr;
  return nodes_[(size_t{1} << level) + index].get();
}

}  // namespace webrtc
