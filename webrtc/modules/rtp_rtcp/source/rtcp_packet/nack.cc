/*
 * Converts between a list of lost sequence numbers and the packed items a NACK carries on the
 * wire. SetPacketIds stores the list and calls Pack, while Parse reads the items and calls Unpack,
 * so packed_ and packet_ids_ describe the same ids after either call. Create works from packed_
 * alone and may emit several complete NACK packets, each with its own header.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"

#include <algorithm>
#include <utility>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

constexpr uint8_t Nack::kFeedbackMessageType;
constexpr size_t Nack::kNackItemLength;

//   0                   1                   2                   3
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |V=2|P| FMT=1   |    PT=205     |          length               |
//  |                  SSRC of packet sender                        |
//  |                  SSRC of media source                         |
//  |            PID                |             BLP               |
bool Nack::Parse(const CommonHeader& packet) {
  if (packet.payload_size_bytes() < kCommonFeedbackLength + kNackItemLength) {
    RTC_LOG(LS_WARNING) << "Payload length " << packet.payload_size_bytes()
                        << " is too small for a Nack.";
    return false;
  }
  // Rounds down, so the loop below reads only items that lie wholly inside the payload.
  size_t nack_items = (packet.payload_size_bytes() - kCommonFeedbackLength) / kNackItemLength;
  ParseCommonFeedback(packet.payload());
  const uint8_t* next_nack = packet.payload() + kCommonFeedbackLength;
  packed_.resize(nack_items);
  for (PackedNack& item : packed_) {
    item.first_pid = ByteReader<uint16_t>::ReadBigEndian(next_nack);
    item.bitmask = ByteReader<uint16_t>::ReadBigEndian(next_nack + 2);
    next_nack += kNackItemLength;
  }
  Unpack();
  return true;
}

size_t Nack::BlockLength() const {
  return kHeaderLength + kCommonFeedbackLength + packed_.size() * kNackItemLength;
}

bool Nack::Create(uint8_t* packet, size_t* index, size_t max_length,
                  PacketReadyCallback* callback) const {
  // Items are split over packets, and packets over datagrams, rather than
  // flushing the whole list at once.
  constexpr size_t kNackHeaderLength = kHeaderLength + kCommonFeedbackLength;
  // The index advances only after items are written. With an empty list the loop never runs, and
  // Create returns true without writing a byte.
  for (size_t nack_index = 0; nack_index < packed_.size();) {
    size_t bytes_left_in_buffer = max_length - *index;
    // A packet needs room for its headers and at least one item. After a successful flush the loop
    // tries again with the same nack_index, so no item is lost.
    if (bytes_left_in_buffer < kNackHeaderLength + kNackItemLength) {
      if (!OnBufferFull(packet, index, callback))
        return false;
      continue;
    }
    // Takes as many items as fit, or those that remain. With 28 bytes free, (28 - 12) / 4 = 4
    // items.
    size_t num_nack_fields = std::min((bytes_left_in_buffer - kNackHeaderLength) / kNackItemLength,
                                      packed_.size() - nack_index);
    size_t payload_size_bytes = kCommonFeedbackLength + num_nack_fields * kNackItemLength;
    // The payload is a multiple of 4 by construction, so the division is exact: 4 items give 24
    // bytes, or 6 words.
    size_t payload_size_32bits = payload_size_bytes / 4;
    CreateHeader(kFeedbackMessageType, kTransportLayerType, payload_size_32bits, packet, index);
    CreateCommonFeedback(packet + *index);
    *index += kCommonFeedbackLength;
    for (size_t i = nack_index; i < nack_index + num_nack_fields; ++i) {
      ByteWriter<uint16_t>::WriteBigEndian(packet + *index, packed_[i].first_pid);
      ByteWriter<uint16_t>::WriteBigEndian(packet + *index + 2, packed_[i].bitmask);
      *index += kNackItemLength;
    }
    nack_index += num_nack_fields;
  }
  return true;
}

void Nack::SetPacketIds(const uint16_t* nack_list, size_t length) {
  SetPacketIds(std::vector<uint16_t>(nack_list, nack_list + length));
}

void Nack::SetPacketIds(std::vector<uint16_t> nack_list) {
  packet_ids_ = std::move(nack_list);
  Pack();
}

void Nack::Pack() {
  packed_.clear();
  auto it = packet_ids_.begin();
  const auto end = packet_ids_.end();
  while (it != end) {
    PackedNack item;
    item.first_pid = *it++;
    item.bitmask = 0;
    while (it != end) {
      // Bit 0 stands for first_pid + 1. The cast to 16 bits makes this work across the wrap: after
      // 65535, id 0 gives shift 0 and id 15 gives shift 15. An id equal to first_pid gives 65535
      // and so starts a new item.
      uint16_t shift = static_cast<uint16_t>(*it - item.first_pid - 1);
      if (shift > 15)
        break;
      item.bitmask |= static_cast<uint16_t>(1 << shift);
      ++it;
    }
    packed_.push_back(item);
  }
}

void Nack::Unpack() {
  packet_ids_.clear();
  for (const PackedNack& item : packed_) {
    packet_ids_.push_back(item.first_pid);
    // Also 16 bits wide, so the ids after 65535 continue at 0.
    uint16_t pid = item.first_pid + 1;
    // Stops once no set bits remain. Item (100, 0x8001) yields 100, 101 and 116.
    for (uint16_t bitmask = item.bitmask; bitmask != 0; bitmask >>= 1, ++pid) {
      if (bitmask & 1)
        packet_ids_.push_back(pid);
    }
  }
}

}  // namespace rtcp
}  // namespace webrtc
