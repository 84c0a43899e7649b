/*
 * Encodes and decodes XOR parity for RTP packets; the header format is left to a parser and
 * builder pair chosen by the two Create functions. EncodeFec draws up a bit mask per FEC packet,
 * widens the masks over sequence gaps, XORs the protected packets and then writes the headers.
 * DecodeFec sorts arrivals into the caller's recovered list and the object's FEC list, links the
 * two through shared packet pointers, and rebuilds a packet where an FEC packet lacks exactly one.
 * Both lists are kept in wrap-aware order with the oldest in front, which the searches and the
 * trimming depend on.
 */
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

#include <string.h>

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/source/flexfec_header_reader_writer.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_header_reader_writer.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"

namespace webrtc {

namespace {

// A stored FEC packet further than this from a new packet of its stream
// belongs to an earlier epoch of the sequence numbers.
constexpr uint16_t kOldSequenceThreshold = 0x3fff;
// The room an FEC packet leaves besides its header, as senders plan it.
constexpr size_t kTransportOverhead = 28;

// The distance between two 16-bit sequence numbers, either way round the
// wrap: 65535 and 0 are 1 apart.
uint16_t SequenceDistance(uint16_t a, uint16_t b) {
  // Both differences are modulo 65536, and the smaller is the short way round: for 65000 and 100
  // they are 64900 and 636. The result is at most 32768.
  const uint16_t forward = static_cast<uint16_t>(a - b);
  const uint16_t backward = static_cast<uint16_t>(b - a);
  return std::min(forward, backward);
}

bool IsOlder(uint16_t a, uint16_t b) { return IsNewerSequenceNumber(b, a); }

// Works on eight bytes at a time and finishes the tail singly: 21 bytes are two words and five
// bytes. memcpy allows for unaligned buffers, and byte order does not matter to XOR.
void XorBytes(uint8_t* dst, const uint8_t* src, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t d, s;
    memcpy(&d, dst + i, 8);
    memcpy(&s, src + i, 8);
    d ^= s;
    memcpy(dst + i, &d, 8);
  }
  for (; i < length; ++i) dst[i] ^= src[i];
}

bool MaskBit(const uint8_t* row, size_t bit) { return (row[bit / 8] & (0x80 >> (bit % 8))) != 0; }

// Inserts `packet` into `list` (sorted by wrap-aware sequence number) after
// every element it is not older than; new packets usually go at the end.
template <typename List, typename Element>
void InsertSorted(List* list, Element packet) {
  // Searches from the back: with 65534 and 1 in the list, 65535 stops behind 65534. An empty list
  // goes straight to the insert.
  auto it = list->end();
  while (it != list->begin()) {
    auto before = std::prev(it);
    if (!IsOlder(packet->seq_num, (*before)->seq_num)) break;
    it = before;
  }
  list->insert(it, std::move(packet));
}

}  // namespace

int32_t ForwardErrorCorrection::Packet::Release() {
  const int32_t count = --ref_count_;
  if (count == 0) delete this;
  return count;
}

std::unique_ptr<ForwardErrorCorrection> ForwardErrorCorrection::CreateUlpfec(uint32_t ssrc) {
  return std::unique_ptr<ForwardErrorCorrection>(new ForwardErrorCorrection(
      std::unique_ptr<FecHeaderParser>(new UlpfecHeaderParser()),
      std::unique_ptr<FecHeaderBuilder>(new UlpfecHeaderBuilder()), ssrc));
}

std::unique_ptr<ForwardErrorCorrection> ForwardErrorCorrection::CreateFlexfec(
    uint32_t /*ssrc*/, uint32_t protected_media_ssrc) {
  // Of the two SSRCs the object keeps the media one, which InsertFecPacket compares with the SSRC
  // an FEC header names.
  return std::unique_ptr<ForwardErrorCorrection>(new ForwardErrorCorrection(
      std::unique_ptr<FecHeaderParser>(new FlexfecHeaderParser()),
      std::unique_ptr<FecHeaderBuilder>(new FlexfecHeaderBuilder()), protected_media_ssrc));
}

ForwardErrorCorrection::ForwardErrorCorrection(std::unique_ptr<FecHeaderParser> parser,
                                               std::unique_ptr<FecHeaderBuilder> builder,
                                               uint32_t protected_media_ssrc)
    : protected_media_ssrc_(protected_media_ssrc),
      fec_header_parser_(std::move(parser)),
      fec_header_builder_(std::move(builder)) {
  memset(packet_masks_, 0, sizeof(packet_masks_));
  memset(tmp_packet_masks_, 0, sizeof(tmp_packet_masks_));
}

ForwardErrorCorrection::~ForwardErrorCorrection() = default;

int ForwardErrorCorrection::NumFecPackets(int num_media_packets, int protection_factor) {
  // Media count times factor / 256, rounded to nearest: 12 packets at 64 give 896 >> 8 = 3. One
  // packet at 64 gives 192 >> 8 = 0 and is raised to 1. For one or more media packets and a factor
  // up to 255 the result is no larger than the media count.
  int num_fec_packets = (num_media_packets * protection_factor + (1 << 7)) >> 8;
  if (protection_factor > 0 && num_fec_packets == 0) num_fec_packets = 1;
  return num_fec_packets;
}

size_t ForwardErrorCorrection::MaxPacketOverhead() const {
  return fec_header_builder_->max_packet_overhead();
}

uint16_t ForwardErrorCorrection::ParseSequenceNumber(const uint8_t* packet) {
  return ByteReader<uint16_t>::ReadBigEndian(packet + 2);
}

uint32_t ForwardErrorCorrection::ParseSsrc(const uint8_t* packet) {
  return ByteReader<uint32_t>::ReadBigEndian(packet + 8);
}

// On success fec_packets receives pointers into generated_fec_packets_, which the next encoding
// call overwrites; the caller must not delete them. Returns of -1 come before anything is
// appended, and 0 with no packets means no media or a zero factor.
int ForwardErrorCorrection::EncodeFec(const PacketList& media_packets, uint8_t protection_factor,
                                      int num_important_packets, bool use_unequal_protection,
                                      FecMaskType fec_mask_type, std::list<Packet*>* fec_packets) {
  const size_t num_media_packets = media_packets.size();
  if (num_media_packets > fec_header_builder_->max_media_packets()) {
    RTC_LOG(LS_WARNING) << "Can't protect " << num_media_packets
                        << " media packets per frame. Max is "
                        << fec_header_builder_->max_media_packets() << ".";
    return -1;
  }
  const size_t max_overhead = fec_header_builder_->max_packet_overhead();
  for (const std::unique_ptr<Packet>& media_packet : media_packets) {
    if (media_packet->length < kRtpHeaderSize) {
      RTC_LOG(LS_WARNING) << "Media packet " << media_packet->length << " bytes "
                          << "is smaller than RTP header.";
      return -1;
    }
    // Warns and carries on. With a 32-byte largest header, media over 1440 bytes is warned about
    // here, while the check below refuses it from 1481 bytes.
    if (media_packet->length + max_overhead + kTransportOverhead > kMaxPacketLength) {
      RTC_LOG(LS_WARNING) << "Media packet " << media_packet->length << " bytes "
                          << "with overhead is larger than " << kMaxPacketLength << " bytes.";
    }
    // Refused here rather than stopping the process in the XOR step: the
    // payload and the largest FEC header must share one packet buffer.
    if (media_packet->length - kRtpHeaderSize + max_overhead > kMaxPacketLength) {
      RTC_LOG(LS_WARNING) << "Media packet " << media_packet->length << " bytes "
                          << "does not fit an FEC packet.";
      return -1;
    }
  }
  // Has to come before NumFecPackets, which answers 1 for a nonzero factor even without media.
  if (num_media_packets == 0) return 0;

  const int num_fec_packets = NumFecPackets(static_cast<int>(num_media_packets), protection_factor);
  if (num_fec_packets == 0) return 0;

  if (num_media_packets > kFecBurstyMaxMediaPackets) fec_mask_type = kFecMaskRandom;
  packet_mask_size_ = PacketMaskSize(num_media_packets);
  memset(packet_masks_, 0, num_fec_packets * packet_mask_size_);
  // The masks are drawn as if the media were numbered without gaps; InsertZerosInPacketMasks then
  // moves the bits and may enlarge packet_mask_size_, which the payload and header steps read.
  GeneratePacketMasks(num_media_packets, num_fec_packets, num_important_packets,
                      use_unequal_protection, fec_mask_type, packet_masks_);
  if (!InsertZerosInPacketMasks(media_packets, num_fec_packets)) return -1;

  for (int i = 0; i < num_fec_packets; ++i) {
    // The buffers are reused from call to call, and a longer payload is XORed past the end of a
    // shorter one, so leftovers there would spoil the parity.
    memset(generated_fec_packets_[i].data, 0, sizeof(generated_fec_packets_[i].data));
    generated_fec_packets_[i].length = 0;
    fec_packets->push_back(&generated_fec_packets_[i]);
  }
  // The payload step writes recovery fields into bytes 0 to 7 of the packet, inside the header, so
  // the headers are completed after it.
  GenerateFecPayloads(media_packets, num_fec_packets);
  const uint8_t* first_media = media_packets.front()->data;
  FinalizeFecHeaders(num_fec_packets, ParseSsrc(first_media), ParseSequenceNumber(first_media));
  return 0;
}

// Moves each mask column to its packet's distance from the first sequence number, leaving zero
// columns for missing numbers. For packets 10, 11 and 14 the columns 0, 1 and 2 become 0, 1 and 4.
// False when the span exceeds kFecMaxMaskPackets or the walk meets a repeat or a step backwards.
bool ForwardErrorCorrection::InsertZerosInPacketMasks(const PacketList& media_packets,
                                                      size_t num_fec_packets) {
  const size_t num_media_packets = media_packets.size();
  if (num_media_packets <= 1) return true;
  const uint16_t first_seq = ParseSequenceNumber(media_packets.front()->data);
  const uint16_t last_seq = ParseSequenceNumber(media_packets.back()->data);
  // The cast handles the wrap: from 65534 to 1 is 3, so the span is 4.
  const size_t span = static_cast<uint16_t>(last_seq - first_seq) + 1u;
  if (span == num_media_packets) return true;
  if (span > kFecMaxMaskPackets) return false;

  const size_t new_mask_size = PacketMaskSize(span);
  memset(tmp_packet_masks_, 0, num_fec_packets * new_mask_size);
  size_t new_bit = 0;
  size_t old_bit = 0;
  uint16_t prev_seq = first_seq;
  for (const std::unique_ptr<Packet>& media_packet : media_packets) {
    const uint16_t seq = ParseSequenceNumber(media_packet->data);
    if (old_bit > 0) {
      const uint16_t step = static_cast<uint16_t>(seq - prev_seq);
      // A block out of sending order has no consistent mask.
      if (step == 0 || step >= 0x8000) return false;
      new_bit += step - 1u;
    }
    if (new_bit >= kFecMaxMaskPackets) break;
    for (size_t row = 0; row < num_fec_packets; ++row) {
      if (MaskBit(packet_masks_ + row * packet_mask_size_, old_bit)) {
        uint8_t* dst = tmp_packet_masks_ + row * new_mask_size + new_bit / 8;
        *dst = static_cast<uint8_t>(*dst | (0x80 >> (new_bit % 8)));
      }
    }
    ++new_bit;
    ++old_bit;
    prev_seq = seq;
  }
  packet_mask_size_ = PacketMaskSize(new_bit);
  RTC_DCHECK_EQ(packet_mask_size_, new_mask_size);
  memcpy(packet_masks_, tmp_packet_masks_, num_fec_packets * new_mask_size);
  return true;
}

// Each FEC packet becomes the XOR of the packets its mask row selects. Header bytes 0-1 and 4-7
// are combined in place, and the payload length takes the slot of the sequence number, which is
// not XORed; the receiver gets it from the mask and base instead.
void ForwardErrorCorrection::GenerateFecPayloads(const PacketList& media_packets,
                                                 size_t num_fec_packets) {
  const size_t num_mask_bits = packet_mask_size_ * 8;
  for (size_t row = 0; row < num_fec_packets; ++row) {
    const uint8_t* mask = packet_masks_ + row * packet_mask_size_;
    // The payloads go behind the FEC header.
    const size_t dst_offset = fec_header_builder_->FecHeaderSize(
        fec_header_builder_->MinPacketMaskSize(mask, packet_mask_size_));
    Packet* dst = &generated_fec_packets_[row];
    bool first_protected = true;
    size_t bit = 0;
    uint16_t prev_seq = ParseSequenceNumber(media_packets.front()->data);
    for (const std::unique_ptr<Packet>& media_packet : media_packets) {
      const Packet& src = *media_packet;
      const uint16_t seq = ParseSequenceNumber(src.data);
      bit += static_cast<uint16_t>(seq - prev_seq);
      prev_seq = seq;
      if (bit >= num_mask_bits) break;
      if (!MaskBit(mask, bit)) continue;
      const size_t payload_length = src.length - kRtpHeaderSize;
      RTC_CHECK_LE(kRtpHeaderSize + payload_length, sizeof(src.data));
      RTC_CHECK_LE(dst_offset + payload_length, sizeof(dst->data));
      // The longest payload decides: 100 and 300 bytes behind a 20-byte header make 320. Shorter
      // ones count as padded with zeros.
      dst->length = std::max(dst->length, dst_offset + payload_length);
      uint8_t length_bytes[2];
      ByteWriter<uint16_t>::WriteBigEndian(length_bytes, static_cast<uint16_t>(payload_length));
      if (first_protected) {
        memcpy(dst->data, src.data, 2);
        memcpy(dst->data + 2, length_bytes, 2);
        memcpy(dst->data + 4, src.data + 4, 4);
        memcpy(dst->data + dst_offset, src.data + kRtpHeaderSize, payload_length);
        first_protected = false;
      } else {
        XorBytes(dst->data, src.data, 2);
        XorBytes(dst->data + 2, length_bytes, 2);
        XorBytes(dst->data + 4, src.data + 4, 4);
        XorBytes(dst->data + dst_offset, src.data + kRtpHeaderSize, payload_length);
      }
    }
  }
}

void ForwardErrorCorrection::FinalizeFecHeaders(size_t num_fec_packets, uint32_t media_ssrc,
                                                uint16_t seq_num_base) {
  for (size_t row = 0; row < num_fec_packets; ++row) {
    fec_header_builder_->FinalizeFecHeader(media_ssrc, seq_num_base,
                                           packet_masks_ + row * packet_mask_size_,
                                           packet_mask_size_, &generated_fec_packets_[row]);
  }
}

void ForwardErrorCorrection::ResetState(RecoveredPacketList* recovered_packets) {
  recovered_packets->clear();
  received_fec_packets_.clear();
}

// Drains received_packets into the two lists before any rebuilding, so media from the same batch
// is used as received instead of being rebuilt.
int ForwardErrorCorrection::DecodeFec(ReceivedPacketList* received_packets,
                                      RecoveredPacketList* recovered_packets) {
  const size_t max_media_packets = fec_header_parser_->max_media_packets();
  // The gap check starts once the history is full. Packets of another SSRC are passed over, since
  // their numbers belong to a different sequence.
  if (recovered_packets->size() == max_media_packets) {
    const RecoveredPacket& newest = *recovered_packets->back();
    for (const std::unique_ptr<ReceivedPacket>& received : *received_packets) {
      if (received->ssrc != newest.ssrc) continue;
      // Wrap-aware: the step from 65535 to 0 is no gap.
      if (SequenceDistance(received->seq_num, newest.seq_num) > max_media_packets) {
        RTC_LOG(LS_INFO) << "Big gap in media/ULPFEC sequence numbers. No need to keep the old "
                            "packets in the FEC buffers, thus resetting them.";
        ResetState(recovered_packets);
        // The reset has freed the packet newest refers to, so the loop must not go round again.
        break;
      }
    }
  }
  while (!received_packets->empty()) {
    std::unique_ptr<ReceivedPacket> received = std::move(received_packets->front());
    received_packets->pop_front();
    InsertPacket(std::move(received), recovered_packets);
  }
  DiscardOldRecoveredPackets(recovered_packets);
  AttemptRecovery(recovered_packets);
  return 0;
}

void ForwardErrorCorrection::InsertPacket(std::unique_ptr<ReceivedPacket> received_packet,
                                          RecoveredPacketList* recovered_packets) {
  if (!received_packet->pkt) return;
  // When media and FEC share an SSRC, media ages the stored FEC packets too; with separate SSRCs
  // this is left to FEC packets. Stored 65530 against new 5 is a distance of 11 and stays; 1000
  // against 20000 is 19000, over 16383, and goes.
  if (!received_fec_packets_.empty() &&
      received_packet->ssrc == received_fec_packets_.front()->ssrc) {
    // Wrap-aware, so that FEC packets just before 65535 survive a new
    // packet just after 0.
    while (!received_fec_packets_.empty() &&
           SequenceDistance(received_fec_packets_.front()->seq_num, received_packet->seq_num) >
               kOldSequenceThreshold) {
      received_fec_packets_.pop_front();
    }
  }
  if (received_packet->is_fec)
    InsertFecPacket(*recovered_packets, std::move(received_packet));
  else
    InsertMediaPacket(recovered_packets, std::move(received_packet));
}

void ForwardErrorCorrection::InsertMediaPacket(RecoveredPacketList* recovered_packets,
                                               std::unique_ptr<ReceivedPacket> received_packet) {
  if (received_packet->pkt->length < kRtpHeaderSize) return;
  for (const std::unique_ptr<RecoveredPacket>& known : *recovered_packets) {
    // A late or repeated packet, or a rebuilt one fed back by the caller, ends here, so a sequence
    // number stays unique in the list.
    if (known->seq_num == received_packet->seq_num) return;
  }
  std::unique_ptr<RecoveredPacket> recovered(new RecoveredPacket());
  recovered->was_recovered = false;
  recovered->returned = true;  // Media the caller already has.
  recovered->ssrc = received_packet->ssrc;
  recovered->seq_num = received_packet->seq_num;
  recovered->pkt = received_packet->pkt;
  const RecoveredPacket& inserted = *recovered;
  InsertSorted(recovered_packets, std::move(recovered));
  UpdateCoveringFecPackets(inserted);
}

// The binary search relies on protected_packets being in sequence order, which InsertFecPacket
// gives by walking the mask from its first bit. Sharing pkt keeps the bytes available after the
// packet leaves the recovered list.
void ForwardErrorCorrection::UpdateCoveringFecPackets(const RecoveredPacket& packet) {
  for (const std::unique_ptr<ReceivedFecPacket>& fec_packet : received_fec_packets_) {
    std::vector<ProtectedPacket>& covered = fec_packet->protected_packets;
    auto it = std::lower_bound(covered.begin(), covered.end(), packet.seq_num,
                               [](const ProtectedPacket& p, uint16_t seq) {
                                 return IsOlder(p.seq_num, seq);
                               });
    if (it != covered.end() && it->seq_num == packet.seq_num) it->pkt = packet.pkt;
  }
}

void ForwardErrorCorrection::InsertFecPacket(const RecoveredPacketList& recovered_packets,
                                             std::unique_ptr<ReceivedPacket> received_packet) {
  for (const std::unique_ptr<ReceivedFecPacket>& known : received_fec_packets_) {
    if (known->seq_num == received_packet->seq_num) return;
  }
  std::unique_ptr<ReceivedFecPacket> fec_packet(new ReceivedFecPacket());
  fec_packet->ssrc = received_packet->ssrc;
  fec_packet->seq_num = received_packet->seq_num;
  fec_packet->pkt = received_packet->pkt;
  // Must run before the mask is read: it fills in the mask's offset and size, the base and the
  // protected SSRC.
  if (!fec_header_parser_->ReadFecHeader(fec_packet.get())) return;
  if (fec_packet->protected_ssrc != protected_media_ssrc_) {
    RTC_LOG(LS_INFO) << "Received FEC packet is protecting an unknown media SSRC; dropping.";
    return;
  }
  const uint8_t* mask = fec_packet->pkt->data + fec_packet->packet_mask_offset;
  for (size_t byte = 0; byte < fec_packet->packet_mask_size; ++byte) {
    for (size_t bit = 0; bit < 8; ++bit) {
      if ((mask[byte] & (0x80 >> bit)) == 0) continue;
      ProtectedPacket covered;
      covered.ssrc = protected_media_ssrc_;
      // Bit 2 of byte 1 with base 65530 gives 65540, cut to 4 by the cast.
      covered.seq_num = static_cast<uint16_t>(fec_packet->seq_num_base + 8 * byte + bit);
      fec_packet->protected_packets.push_back(covered);
    }
  }
  if (fec_packet->protected_packets.empty()) {
    RTC_LOG(LS_WARNING) << "Received FEC packet has an all-zero packet mask.";
    return;
  }
  // Both lists are sorted: one walk gives every covered packet we hold.
  auto known = recovered_packets.begin();
  for (ProtectedPacket& covered : fec_packet->protected_packets) {
    while (known != recovered_packets.end() && IsOlder((*known)->seq_num, covered.seq_num))
      ++known;
    if (known == recovered_packets.end()) break;
    if ((*known)->seq_num == covered.seq_num) covered.pkt = (*known)->pkt;
  }
  InsertSorted(&received_fec_packets_, std::move(fec_packet));
  if (received_fec_packets_.size() > fec_header_parser_->max_fec_packets())
    received_fec_packets_.pop_front();
}

// Stops at 2, so the answer means none, one, or more than one.
int ForwardErrorCorrection::NumCoveredPacketsMissing(const ReceivedFecPacket& fec_packet) {
  int missing = 0;
  for (const ProtectedPacket& covered : fec_packet.protected_packets) {
    if (!covered.pkt && ++missing > 1) break;
  }
  return missing;
}

// Goes on until no stored FEC packet lacks exactly one. Suppose one covers 1 and 2, the next 2 and
// 3, and only 3 arrived: the first is skipped, the second gives 2, and the restart lets the first
// give 1. A restart follows an erase, so the loop ends.
void ForwardErrorCorrection::AttemptRecovery(RecoveredPacketList* recovered_packets) {
  auto it = received_fec_packets_.begin();
  while (it != received_fec_packets_.end()) {
    const int missing = NumCoveredPacketsMissing(**it);
    if (missing == 1) {
      std::unique_ptr<RecoveredPacket> recovered = RecoverPacket(**it);
      if (!recovered) {
        it = received_fec_packets_.erase(it);
        continue;
      }
      const RecoveredPacket& inserted = *recovered;
      InsertSorted(recovered_packets, std::move(recovered));
      // Runs before the discard below, which may free inserted if it is the oldest in a full list.
      UpdateCoveringFecPackets(inserted);
      DiscardOldRecoveredPackets(recovered_packets);
      received_fec_packets_.erase(it);
      // A rebuilt packet may complete an FEC packet already passed.
      it = received_fec_packets_.begin();
    } else if (missing == 0) {
      it = received_fec_packets_.erase(it);
    } else {
      ++it;
    }
  }
}

// Starts from the FEC bytes and XORs in the covered packets at hand, which leaves the missing one:
// payload bytes 5 and 9 give parity 12, and 12 ^ 5 = 9. Expects exactly one covered packet without
// pkt, as AttemptRecovery ensures.
std::unique_ptr<ForwardErrorCorrection::RecoveredPacket> ForwardErrorCorrection::RecoverPacket(
    const ReceivedFecPacket& fec_packet) {
  const Packet& fec = *fec_packet.pkt;
  if (fec.length < fec_packet.fec_header_size) {
    RTC_LOG(LS_WARNING) << "The FEC packet is truncated: it does not contain enough room "
                        << "for its own header.";
    return nullptr;
  }
  std::unique_ptr<RecoveredPacket> recovered(new RecoveredPacket());
  recovered->pkt = new Packet();
  recovered->returned = false;
  recovered->was_recovered = true;
  uint8_t* data = recovered->pkt->data;
  memcpy(data, fec.data, kRtpHeaderSize);
  // The smaller bound covers both ends of the copy, the read behind the FEC header and the write
  // behind the RTP header.
  if (fec_packet.protection_length >
      std::min(kMaxPacketLength - kRtpHeaderSize, kMaxPacketLength - fec_packet.fec_header_size)) {
    RTC_LOG(LS_WARNING) << "Incorrect protection length, dropping FEC packet.";
    return nullptr;
  }
  memcpy(data + kRtpHeaderSize, fec.data + fec_packet.fec_header_size,
         fec_packet.protection_length);

  uint16_t seq_num_to_recover = 0;
  for (const ProtectedPacket& covered : fec_packet.protected_packets) {
    if (!covered.pkt) {
      seq_num_to_recover = covered.seq_num;
      continue;
    }
    const Packet& media = *covered.pkt;
    XorBytes(data, media.data, 2);
    XorBytes(data + 4, media.data + 4, 4);
    uint8_t length_bytes[2];
    ByteWriter<uint16_t>::WriteBigEndian(length_bytes,
                                         static_cast<uint16_t>(media.length - kRtpHeaderSize));
    XorBytes(data + 2, length_bytes, 2);
    XorBytes(data + kRtpHeaderSize, media.data + kRtpHeaderSize, media.length - kRtpHeaderSize);
  }

  // The top two bits are forced to 10 whatever the XOR left there: 0x60 becomes 0xe0, then 0xa0.
  data[0] = static_cast<uint8_t>((data[0] | 0x80) & 0xbf);  // Version 2.
  // Bytes 2 and 3 hold the recovered payload length until the sequence number overwrites them
  // below, so it is read first.
  const size_t length = ByteReader<uint16_t>::ReadBigEndian(data + 2) + kRtpHeaderSize;
  if (length > kMaxRecoveredLength) {
    RTC_LOG(LS_WARNING) << "The recovered packet had a length larger than a "
                        << "typical IP packet, and is thus dropped.";
    return nullptr;
  }
  recovered->pkt->length = length;
  ByteWriter<uint16_t>::WriteBigEndian(data + 2, seq_num_to_recover);
  // The SSRC takes no part in the XOR; it replaces what the FEC header left in bytes 8 to 11.
  ByteWriter<uint32_t>::WriteBigEndian(data + 8, fec_packet.protected_ssrc);
  recovered->seq_num = seq_num_to_recover;
  recovered->ssrc = fec_packet.protected_ssrc;
  return recovered;
}

// Trims from the front, where the oldest packets are, and so keeps the newest numbers.
void ForwardErrorCorrection::DiscardOldRecoveredPackets(RecoveredPacketList* recovered_packets) {
  const size_t max_media_packets = fec_header_parser_->max_media_packets();
  while (recovered_packets->size() > max_media_packets) recovered_packets->pop_front();
}

}  // namespace webrtc
