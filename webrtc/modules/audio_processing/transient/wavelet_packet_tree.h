#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_PACKET_TREE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_PACKET_TREE_H_

#include <stddef.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_processing/transient/wavelet_packet_node.h"

namespace webrtc {

// A full wavelet packet decomposition: node 1 holds the data, node i has the
// low-pass child 2i and the high-pass child 2i + 1, `levels` levels deep.
class WaveletPacketTree {
 public:
  WaveletPacketTree(size_t data_length, const float* high_pass, const float* low_pass,
                    size_t taps, int levels);
  WaveletPacketTree(const WaveletPacketTree&) = delete;
  WaveletPacketTree& operator=(const WaveletPacketTree&) = delete;

  // 0, or -1 when the data is missing, its length differs or a node refuses.
  int Update(const float* data, size_t length);
  // The node at 2^level + index, or null outside the tree.
  const WaveletPacketNode* NodeAt(int level, int index) const;

 private:
  const size_t data_length_;
  const int levels_;
  std::vector<std::unique_ptr<WaveletPacketNode>> nodes_;  // index 0 unused
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_PACKET_TREE_H_
