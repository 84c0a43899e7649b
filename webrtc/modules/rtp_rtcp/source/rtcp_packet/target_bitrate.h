#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TARGET_BITRATE_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TARGET_BITRATE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {
namespace rtcp {

// Target bitrate block of an extended report (block type 42): one item per
// spatial and temporal layer.
class TargetBitrate {
 public:
  struct BitrateItem {
    uint8_t spatial_layer;
    uint8_t temporal_layer;
    uint32_t target_bitrate_kbps;
  };
  static constexpr uint8_t kBlockType = 42;

  // Reads one item per word after the 4-byte block header at `buffer`.
  void Parse(const uint8_t* buffer, uint16_t block_length_in_words);
  size_t BlockLength() const { return 4 + 4 * bitrates_.size(); }
  void Create(uint8_t* buffer) const;

  // `spatial_layer` and `temporal_layer` take 4 bits, `target_bitrate_kbps` 24.
  void AddTargetBitrate(uint8_t spatial_layer, uint8_t temporal_layer, uint32_t target_bitrate_kbps);
  const std::vector<BitrateItem>& GetTargetBitrates() const { return bitrates_; }

 private:
  std::vector<BitrateItem> bitrates_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_TARGET_BITRATE_H_
