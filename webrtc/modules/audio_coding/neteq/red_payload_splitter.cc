/*
 * Turns each packet of a list into the blocks it carries, and can then drop audio of a differing
 * payload type. SplitRed reads the whole header chain first and cuts out the data in a second
 * pass, because the data start only after the last header. CheckRedPayloads suits the resulting
 * list: with the primary in front, the first audio type it meets is normally that of a primary
 * block.
 */
#include "webrtc/modules/audio_coding/neteq/red_payload_splitter.h"

#include <optional>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

struct RedBlock {
  uint8_t payload_type;
  uint32_t timestamp;
  size_t payload_offset;
  size_t payload_length;
};

}  // namespace

bool RedPayloadSplitter::SplitRed(NetEqPacketList* packet_list) {
  bool ret = true;
  auto it = packet_list->begin();
  while (it != packet_list->end()) {
    const NetEqPacket& red_packet = *it;
    const uint8_t* payload = red_packet.payload.data();
    const size_t payload_size = red_packet.payload.size();

    // Headers up to the final one; the block data follow them in order.
    // More blocks than kept are counted but not recorded.
    RedBlock blocks[kMaxRedBlocks + 1];
    size_t num_blocks = 0;
    size_t sum_length = 0;
    size_t offset = 0;
    bool last_block = false;
    while (!last_block) {
      if (offset >= payload_size) {
        // Headers running past the payload: nothing can be split from it.
        RTC_LOG(LS_WARNING) << "SplitRed length mismatch";
        ret = false;
        num_blocks = 0;
        break;
      }
      RedBlock block;
      last_block = (payload[offset] & 0x80) == 0;
      block.payload_type = payload[offset] & 0x7F;
      // The final header is one byte without a length, so its block gets what is left: 45 bytes
      // with one redundant block of 20 give 45 - (20 + 4) - 1 = 20.
      if (last_block) {
        ++sum_length;  // The final header's byte.
        block.timestamp = red_packet.timestamp;
        // Wraps to a huge length when the headers claim more than the
        // payload holds; the length check below then refuses the block.
        block.payload_length = payload_size - sum_length;
        offset += 1;
      } else {
        if (offset + 4 > payload_size) {
          RTC_LOG(LS_WARNING) << "SplitRed length mismatch";
          ret = false;
          num_blocks = 0;
          break;
        }
        // A 14-bit timestamp distance and a 10-bit length share three bytes: 00 A0 14 gives 40 and
        // 20. The subtraction below wraps modulo 2^32, as RTP timestamps do.
        const uint32_t timestamp_offset = (payload[offset + 1] << 6) | (payload[offset + 2] >> 2);
        block.timestamp = red_packet.timestamp - timestamp_offset;
        block.payload_length = ((payload[offset + 2] & 0x03) << 8) | payload[offset + 3];
        offset += 4;
      }
      sum_length += block.payload_length + 4;
      if (num_blocks < kMaxRedBlocks + 1) blocks[num_blocks] = block;
      ++num_blocks;
    }
    // With num_blocks at 0 the loop below does nothing, so a refused packet is erased with nothing
    // put in its place.
    if (num_blocks > kMaxRedBlocks) {
      RTC_LOG(LS_WARNING) << "SplitRed too many blocks: " << num_blocks;
      ret = false;
      num_blocks = 0;
    }

    NetEqPacketList new_packets;
    size_t data_offset = offset;
    for (size_t i = 0; i < num_blocks; ++i) {
      const RedBlock& block = blocks[i];
      // data_offset never passes payload_size, so this subtraction cannot wrap. Blocks already cut
      // out are kept; this one and those after it, the primary among them, are lost.
      if (block.payload_length > payload_size - data_offset) {
        RTC_LOG(LS_WARNING) << "SplitRed length mismatch";
        ret = false;
        break;
      }
      NetEqPacket new_packet;
      new_packet.timestamp = block.timestamp;
      new_packet.sequence_number = red_packet.sequence_number;
      new_packet.payload_type = block.payload_type;
      // The primary has the last header and gets level 0; three blocks get 2, 1, 0 in header
      // order. The push_front below reverses that order.
      new_packet.priority.red_level = static_cast<int>(num_blocks - 1 - i);
      new_packet.payload.SetData(payload + data_offset, block.payload_length);
      data_offset += block.payload_length;
      new_packets.push_front(std::move(new_packet));
    }
    // red_packet and payload refer to the packet at `it`, so it is erased last. The new packets go
    // in before it and are not split again.
    packet_list->splice(it, std::move(new_packets));
    it = packet_list->erase(it);
  }
  return ret;
}

int RedPayloadSplitter::CheckRedPayloads(NetEqPacketList* packet_list,
                                         const DecoderDatabase& decoder_database) {
  int num_deleted_packets = 0;
  std::optional<uint8_t> main_payload_type;
  for (auto it = packet_list->begin(); it != packet_list->end();) {
    const uint8_t payload_type = it->payload_type;
    if (decoder_database.IsDtmf(payload_type) || decoder_database.IsComfortNoise(payload_type)) {
      ++it;
      continue;
    }
    // DTMF and comfort noise never get here, so neither can become the main type.
    if (!main_payload_type) {
      main_payload_type = payload_type;
      ++it;
    } else if (payload_type != *main_payload_type) {
      it = packet_list->erase(it);
      ++num_deleted_packets;
    } else {
      ++it;
    }
  }
  return num_deleted_packets;
}

}  // namespace webrtc
