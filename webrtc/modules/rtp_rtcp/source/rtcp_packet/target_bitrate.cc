/*
 * Reads and writes the target bitrate block: a 4-byte header whose length field is the number of
 * items, then one 32-bit word per item. Both directions work on bitrates_, and Parse stores
 * through AddTargetBitrate.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/target_bitrate.h"

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t TargetBitrate::kBlockType;

// No buffer size is passed in, so the caller must ensure that 4 + 4 * block_length_in_words bytes
// are readable.
void TargetBitrate::Parse(const uint8_t* buffer, uint16_t block_length_in_words) {
  bitrates_.clear();
  const uint8_t* read_at = buffer + 4;
  for (size_t i = 0; i < block_length_in_words; ++i, read_at += 4) {
    uint8_t layers = read_at[0];
    // The bytes 0x12 0x00 0x03 0xE8 give spatial layer 1, temporal layer 2 and 1000 kbps.
    uint32_t bitrate_kbps = ByteReader<uint32_t, 3>::ReadBigEndian(&read_at[1]);
    AddTargetBitrate(layers >> 4, layers & 0x0f, bitrate_kbps);
  }
}

void TargetBitrate::Create(uint8_t* buffer) const {
  buffer[0] = kBlockType;
  buffer[1] = 0;
  // Each item fills one word, so the item count is also the block length in words, header
  // excluded.
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[2], static_cast<uint16_t>(bitrates_.size()));
  uint8_t* write_at = buffer + 4;
  for (const BitrateItem& item : bitrates_) {
    write_at[0] = static_cast<uint8_t>((item.spatial_layer << 4) | item.temporal_layer);
    ByteWriter<uint32_t, 3>::WriteBigEndian(&write_at[1], item.target_bitrate_kbps);
    write_at += 4;
  }
}

void TargetBitrate::AddTargetBitrate(uint8_t spatial_layer, uint8_t temporal_layer,
                                     uint32_t target_bitrate_kbps) {
  // Values read by Parse meet these limits by construction; a larger temporal layer would spill
  // into the spatial bits in Create.
  RTC_DCHECK_LE(spatial_layer, 0x0f);
  RTC_DCHECK_LE(temporal_layer, 0x0f);
  RTC_DCHECK_LE(target_bitrate_kbps, 0xffffffu);
  bitrates_.push_back({spatial_layer, temporal_layer, target_bitrate_kbps});
}

}  // namespace rtcp
}  // namespace webrtc
