// The receive side of RsForwardErrorCorrection: blocks of kept packets and
// the rebuilding of lost media packets.

#include <string.h>

#include <algorithm>
#include <string>

#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

namespace {

// DiscardOldPackets works on its first call, then on the 17th, the 33rd and so on.
constexpr int kDiscardEveryCalls = 16;
// 12 fixed RTP bytes, 4 bytes of extension block header and 8 bytes of picture id extension.
constexpr size_t kRebuiltHeaderSize = 24;
constexpr int kRebuiltExtensionSize = 8;
constexpr int64_t kTimingLogIntervalS = 300;

// Position of `sequence_number` in a block starting at `base`.
int PositionIn(uint16_t sequence_number, uint16_t base) {
  // The cast wraps: 2 in a block starting at 65534 is at position 4. A number before the base
  // becomes very large (99 against 100 gives 65535), far past the 384 positions a mask can hold.
  return static_cast<uint16_t>(sequence_number - base);
}

// Size of an RS-FEC header: 6 fixed bytes and the mask.
size_t FecHeaderSize(const RtpUtility::RsfecHeader& header) {
  return RtpUtility::RsfecHeader::kFixedSize +
         ((header.flags & RtpUtility::RsfecHeader::kLongMaskBit)
              ? RtpUtility::RsfecHeader::kLongMaskSize
              : RtpUtility::RsfecHeader::kShortMaskSize);
}

// The number of media packets found is passed in because a block does not hold its media packets;
// they are looked up by sequence number when needed.
std::string Fields(const RecoveryInfo& block, size_t found) {
  return ", fec_group_size_:" + std::to_string(block.fec_group_size_) +
         ", media_group_size_:" + std::to_string(block.media_group_size_) +
         ", seq_base_:" + std::to_string(block.seq_base_) +
         ", seq_end_:" + std::to_string(block.seq_end_) +
         ", media_packet_list size:" + std::to_string(found) +
         " fec_packet_list size:" + std::to_string(block.fec_packet_list.size());
}

}  // namespace

// Covers media packets only, received or rebuilt. FEC packets live in their block's
// fec_packet_list and are not in this map.
bool RsForwardErrorCorrection::IsRecorded(uint32_t ssrc, uint16_t sequence_number) const {
  return received_map_.count(KeyOf(ssrc, sequence_number)) != 0;
}

// The record stays owned by received_packet_list_. The pointer dies when the record ages out, is
// evicted or is erased, so do not keep it across calls that insert or discard.
RsfecReceivedPacket* RsForwardErrorCorrection::FindRecord(uint32_t ssrc,
                                                          uint16_t sequence_number) const {
  auto it = received_map_.find(KeyOf(ssrc, sequence_number));
  return it == received_map_.end() ? nullptr : it->second->get();
}

void RsForwardErrorCorrection::EraseRecord(uint32_t ssrc, uint16_t sequence_number) {
  auto it = received_map_.find(KeyOf(ssrc, sequence_number));
  if (it != received_map_.end())
    EraseMediaRecord(it->second);
}

// List, map and per-SSRC count must change together, so media records are removed only through
// here. The iterator is dead afterwards: a loop has to take the next one first.
void RsForwardErrorCorrection::EraseMediaRecord(
    std::list<std::unique_ptr<RsfecReceivedPacket>>::iterator it) {
  // Copied out because the record is destroyed at the end, while the key and the count are needed
  // before that.
  const uint32_t ssrc = (*it)->rtp_header.ssrc;
  received_map_.erase(KeyOf(ssrc, (*it)->rtp_header.sequence_number));
  // An entry that reaches zero goes, so the map holds no SSRCs without records.
  if (--records_per_ssrc_[ssrc] == 0)
    records_per_ssrc_.erase(ssrc);
  received_packet_list_.erase(it);
}

// The counter arrays have four entries, so a packet without a tid, or with a tid of 4 or more, is
// not counted.
void RsForwardErrorCorrection::CountIn(int* counters, const RtpHeaderInfo& header) {
  if (header.has_picture_id && header.picture_id.has_tid && header.picture_id.tid < 4)
    ++counters[header.picture_id.tid];
}

std::string RsForwardErrorCorrection::CounterText() const {
  std::string text;
  auto group = [&text](const char* name, const int* values) {
    text += name;
    for (int t = 0; t < 4; ++t)
      text += (t ? "," : "") + std::to_string(values[t]);
  };
  int shown[4];
  // RecordMedia counts rebuilt packets as received too. Subtracting them leaves what came from the
  // network: 10 recorded with 2 rebuilt shows 8.
  for (int t = 0; t < 4; ++t)
    shown[t] = counters_.rcv_mpkts[t] - counters_.recovered_mpkts[t];
  group(" rcv_mpkts ", shown);
  group(", rcv_fpkts  ", counters_.rcv_fpkts);
  group(", skipped_fpkts ", counters_.skipped_fpkts);
  group(", recovered_mpkts ", counters_.recovered_mpkts);
  return text;
}

// Callers check IsRecorded first. A second record under the same key would take over the map entry
// and leave the older one in the list, out of reach of FindRecord.
void RsForwardErrorCorrection::RecordMedia(std::unique_ptr<RsfecReceivedPacket> record) {
  const uint32_t ssrc = record->rtp_header.ssrc;
  CountIn(counters_.rcv_mpkts, record->rtp_header);
  const RecordKey key = KeyOf(ssrc, record->rtp_header.sequence_number);
  received_packet_list_.push_back(std::move(record));
  // A std::list iterator stays valid while other elements come and go, which is why it can be
  // stored in the map.
  received_map_[key] = std::prev(received_packet_list_.end());
  ++records_per_ssrc_[ssrc];
  // Evicts from the front, so the record just added at the back survives.
  LimitMediaRecords(ssrc);
}

// A peer that sends more than the bounds lets the oldest state go; one log
// line per burst of evictions.
void RsForwardErrorCorrection::LogLimitReached(uint32_t ssrc) {
  // One flag serves both limits and all SSRCs. LimitMediaRecords and LimitBlocks clear it when
  // they find a count within its bound.
  if (limit_logged_)
    return;
  RTC_LOG(LS_WARNING) << "rsfec state of ssrc " << ssrc << " over " << kMaxMediaRecordsPerSsrc
                      << " media packets or " << kMaxBlocksPerSsrc << " blocks, dropping the oldest";
  limit_logged_ = true;
}

// Runs after each added record, so removing one is enough: the 4097th record of an SSRC brings it
// back to 4096.
void RsForwardErrorCorrection::LimitMediaRecords(uint32_t ssrc) {
  if (records_per_ssrc_[ssrc] <= kMaxMediaRecordsPerSsrc) {
    limit_logged_ = false;
    return;
  }
  LogLimitReached(ssrc);
  // The list mixes all SSRCs in the order of insertion, so the first match is this SSRC's oldest
  // record. Returning at once matters, because the erased iterator cannot be advanced.
  for (auto it = received_packet_list_.begin(); it != received_packet_list_.end(); ++it) {
    if ((*it)->rtp_header.ssrc == ssrc) {
      EraseMediaRecord(it);
      return;
    }
  }
}

// The FEC packets go with the evicted block, while the media records stay. A RecoveryInfo pointer
// handed out by an earlier InsertPackets may be dead after this, so callers must be done with it
// before they insert again.
void RsForwardErrorCorrection::LimitBlocks(uint32_t ssrc) {
  if (blocks_per_ssrc_[ssrc] <= kMaxBlocksPerSsrc) {
    limit_logged_ = false;
    return;
  }
  LogLimitReached(ssrc);
  for (auto it = recovery_info_list_.begin(); it != recovery_info_list_.end(); ++it) {
    if ((*it)->ssrc == ssrc) {
      recovery_info_list_.erase(it);
      --blocks_per_ssrc_[ssrc];
      return;
    }
  }
}

// Each call also drops the entries that have run out, for whatever SSRC. An SSRC ignored at 1000
// for 500 ms is still blocked at 1499 and accepted at 1500.
bool RsForwardErrorCorrection::Blocked(uint32_t ssrc) {
  const int64_t now = rtc::TimeMillis();
  for (auto it = blocked_ssrcs_.begin(); it != blocked_ssrcs_.end();) {
    if (now >= it->second)
      it = blocked_ssrcs_.erase(it);
    else
      ++it;
  }
  return blocked_ssrcs_.count(ssrc) != 0;
}

// A FEC packet joins the block with the same SSRC, base and end, or starts a new block. A media
// packet is offered to each open block that protects it, and is kept even when none does. Blocks
// that may now be decodable go into `blocks` as pointers still owned by recovery_info_list_.
void RsForwardErrorCorrection::InsertPackets(const RtpHeaderInfo& rtp_header,
                                             const RtpUtility::RsfecHeader& fec_header,
                                             const uint8_t* packet, size_t length,
                                             int fec_payload_type,
                                             std::vector<RecoveryInfo*>* blocks) {
  // The first non-zero payload type sticks; later arguments are not looked at.
  if (fec_payload_type_ == 0)
    fec_payload_type_ = fec_payload_type;
  // Later steps subtract the header length from the packet length and copy into buffers of
  // IP_PACKET_SIZE, so both bounds have to hold before a record is made.
  if (Blocked(rtp_header.ssrc) || length > IP_PACKET_SIZE || length < rtp_header.header_length)
    return;
  const bool is_fec = rtp_header.payload_type == fec_payload_type_;
  if (is_fec) {
    // Refused at the door: a block the coder could never have made.
    const int k = fec_header.media_count;
    const int m = fec_header.fec_count;
    // The mask must have exactly k bits set, because MaskIndex turns the set bits into slots 0 to
    // k - 1. With k = 10 and nine bits, one slot would have no sequence number.
    int mask_bits = 0;
    const size_t mask_size = FecHeaderSize(fec_header) - RtpUtility::RsfecHeader::kFixedSize;
    for (size_t b = 0; b < mask_size; ++b)
      mask_bits += __builtin_popcount(fec_header.mask[b]);
    // The index check keeps the parity slot k + index below k + m in DecodeBlock.
    if (k < 1 || k > kMaxMediaPackets || m < 1 || m > kMaxFecPackets ||
        fec_header.fec_index >= m || mask_bits != k ||
        length < rtp_header.header_length + FecHeaderSize(fec_header)) {
      RTC_LOG(LS_WARNING) << "InsertPackets invalid rsfec header, ssrc " << rtp_header.ssrc
                          << " sn " << rtp_header.sequence_number << " m " << m << " i "
                          << static_cast<int>(fec_header.fec_index) << " k " << k
                          << " mask bits " << mask_bits;
      return;
    }
  }

  const RtpUtility::RsfecHeader no_fec_header;
  bool fec_matched = false;
  // The loop does not stop at the first match, because blocks may overlap and one media packet can
  // help several of them.
  for (auto& owned : recovery_info_list_) {
    RecoveryInfo* block = owned.get();
    if (block->ssrc != rtp_header.ssrc || !block->has_ssrc)
      continue;
    if (is_fec) {
      // A FEC packet's RTP sequence number is that of the block's last media packet, so base and
      // end together identify the block.
      if (block->media_group_size_ == 0 || block->fec_group_size_ == 0 ||
          block->seq_end_ != rtp_header.sequence_number || block->seq_base_ != fec_header.seq_base)
        continue;
      // Set even when the block is done. Otherwise a late FEC packet would open the same block a
      // second time.
      fec_matched = true;
      if (block->done) {
        CountIn(counters_.skipped_fpkts, rtp_header);
        continue;
      }
      std::unique_ptr<RsfecReceivedPacket> record(
          new RsfecReceivedPacket(rtp_header, fec_header, packet, length, true));
      const int result = RecordPacket(block, &record);
      if (result == 0 || result == 1)
        blocks->push_back(block);
    } else {
      const int position = PositionIn(rtp_header.sequence_number, block->seq_base_);
      if (block->media_group_size_ == 0 || !block->Protects(position))
        continue;
      // The real packet arrived after its rebuilt copy, or the block needs nothing more. It may
      // still be recorded below if no record with its number exists.
      if (block->done || block->Recovered(position)) {
        RTC_LOG(LS_VERBOSE) << "InsertPackets recovery_info [" << block->seq_base_ << ", "
                            << block->seq_end_ << "] " << " sn " << rtp_header.sequence_number
                            << " already recovered";
        continue;
      }
      std::unique_ptr<RsfecReceivedPacket> record(
          new RsfecReceivedPacket(rtp_header, no_fec_header, packet, length, false));
      // A result of 1 still reports the block. When two blocks protect the packet, the first
      // RecordPacket call records it and the second sees a duplicate, yet the second block may
      // have become decodable as well.
      const int result = RecordPacket(block, &record);
      if (result == 0 || result == 1)
        blocks->push_back(block);
      else
        RTC_LOG(LS_VERBOSE) << "InsertPackets retval of RecordPacket = " << result;
    }
  }

  // A packet for a block that is done (or a duplicate) makes no new block.
  if (is_fec && !fec_matched) {
    std::unique_ptr<RecoveryInfo> block(new RecoveryInfo());
    // Blocks age from this moment, not from their latest packet.
    block->creation_time_ms = rtc::TimeMillis();
    std::unique_ptr<RsfecReceivedPacket> record(
        new RsfecReceivedPacket(rtp_header, fec_header, packet, length, true));
    // The empty block takes its shape from this first FEC packet. If the packet's sequence number
    // does not match the end given by its own mask, the result is -1 and the block is dropped
    // unlisted.
    if (RecordPacket(block.get(), &record) == 0) {
      // Moving the unique_ptr on the next line does not move the object, so the raw pointer stays
      // valid.
      blocks->push_back(block.get());
      recovery_info_list_.push_back(std::move(block));
      ++blocks_per_ssrc_[rtp_header.ssrc];
      LimitBlocks(rtp_header.ssrc);
      // The block just made is never the oldest one evicted: it is last.
    }
  }
  // A media packet that no open block claims is kept for later: its block becomes known only with
  // the first FEC packet, and DecodeBlock then finds it by sequence number.
  if (!is_fec && !IsRecorded(rtp_header.ssrc, rtp_header.sequence_number)) {
    std::unique_ptr<RsfecReceivedPacket> record(
        new RsfecReceivedPacket(rtp_header, no_fec_header, packet, length, false));
    RTC_LOG(LS_VERBOSE) << "InsertPackets DAT " << " sn " << rtp_header.sequence_number
                        << CounterText();
    RecordMedia(std::move(record));
  }
}

// 0 recorded, 1 nothing new, -1 inconsistent with the block. A recorded
// record is taken out of `record`.
int RsForwardErrorCorrection::RecordPacket(RecoveryInfo* block,
                                           std::unique_ptr<RsfecReceivedPacket>* record) {
  if (block->done) {
    RTC_LOG(LS_VERBOSE) << "RecordPacket sn[" << block->seq_base_ << ", " << block->seq_end_
                        << "] already recovered";
    return 1;
  }
  // Stays usable after the record is moved, since a move of the unique_ptr leaves the object where
  // it is.
  RsfecReceivedPacket* r = record->get();
  if (!block->has_ssrc) {
    block->ssrc = r->rtp_header.ssrc;
    block->has_ssrc = true;
  }
  const uint16_t sequence_number = r->rtp_header.sequence_number;
  if (r->is_fec) {
    // A media group size of 0 marks a block that has not yet seen a FEC packet. The first one
    // fixes group sizes, base and mask; later ones are only compared.
    if (block->media_group_size_ == 0) {
      block->media_group_size_ = r->fec_header.media_count;
      block->fec_group_size_ = r->fec_header.fec_count;
      block->seq_base_ = r->fec_header.seq_base;
      block->mask_size = static_cast<uint8_t>(FecHeaderSize(r->fec_header) -
                                              RtpUtility::RsfecHeader::kFixedSize);
      memcpy(block->mask, r->fec_header.mask, block->mask_size);
      // Taken from the mask, not from the packet's own number, so that the two can be checked
      // against each other below.
      block->seq_end_ = SeqEnd(block->seq_base_, block->mask, block->mask_size);
    }
    // One pass does two jobs: a FEC packet with another sequence number does not belong here (-1),
    // and one whose index is already cached adds nothing (1).
    for (const auto& cached : block->fec_packet_list) {
      if (cached->rtp_header.sequence_number != sequence_number) {
        RTC_LOG(LS_WARNING) << "fec_pkt_recvd cached_packet->rtp_header.sequenceNumber "
                            << cached->rtp_header.sequence_number << " != seq_num "
                            << sequence_number;
        return -1;
      }
      if (cached->fec_header.fec_index == r->fec_header.fec_index) {
        RTC_LOG(LS_VERBOSE) << " cached_packet->rtp_header.extension.rsfec_extension.i == fec_num "
                            << static_cast<int>(r->fec_header.fec_index);
        return 1;
      }
    }
    // With base 100 and the last mask bit at position 5 the end is 105, so a FEC packet numbered
    // 106 is refused.
    if (sequence_number != block->seq_end_ && block->fec_group_size_ != 0) {
      RTC_LOG(LS_WARNING) << " fec_group_size " << block->fec_group_size_ << " seq_base "
                          << block->seq_end_ << " != seq_num " << sequence_number;
      return -1;
    }
  } else {
    // Keyed by SSRC and sequence number: two streams sending the same
    // number are different packets.
    if (IsRecorded(r->rtp_header.ssrc, sequence_number)) {
      RTC_LOG(LS_WARNING) << "data_pkt_recvd cached_packet->rtp_header.sequenceNumber "
                          << sequence_number << " == seq_num " << sequence_number;
      return 1;
    }
    if (block->media_group_size_ != 0 &&
        !block->Protects(PositionIn(sequence_number, block->seq_base_))) {
      RTC_LOG(LS_WARNING) << " data_pkt_recvd seq_num " << sequence_number << " not within ["
                          << block->seq_base_ << ", " << block->seq_end_ << "]"
                          << " grp_size " << block->media_group_size_;
      return -1;
    }
  }
  RTC_LOG(LS_VERBOSE) << "RecordPacket " << (r->is_fec ? " FEC " : "DAT ") << " sn "
                      << sequence_number
                      << (r->is_fec ? " i " + std::to_string(r->fec_header.fec_index) + " n_k " +
                                          std::to_string(r->fec_header.fec_count) + " num " +
                                          std::to_string(r->fec_header.media_count) +
                                          " sn_base " + std::to_string(r->fec_header.seq_base)
                                    : std::string())
                      << CounterText();
  if (r->is_fec) {
    CountIn(counters_.rcv_fpkts, r->rtp_header);
    block->fec_packet_list.push_back(std::move(*record));
  } else {
    // The media packet goes into the shared list and not into the block, so overlapping blocks use
    // one record.
    RecordMedia(std::move(*record));
  }
  return 0;
}

int RsForwardErrorCorrection::DecodeBlockIfNeeded(RsfecPacketSink* sink,
                                                  rtc::CriticalSection* lock,
                                                  std::list<RsfecPacket*>* recovered,
                                                  RecoveryInfo* block) {
  if (block->done)
    return 1;
  return DecodeBlock(sink, lock, recovered, block);
}

// Collects the media records named by the mask, tops them up with parity to k symbols, decodes,
// checks every output and only then delivers. A return of 0 leaves `done` unset, so the block can
// be tried again when another packet comes in.
int RsForwardErrorCorrection::DecodeBlock(RsfecPacketSink* sink, rtc::CriticalSection* lock,
                                          std::list<RsfecPacket*>* recovered,
                                          RecoveryInfo* block) {
  // No FEC packet has shaped the block yet.
  if (block->mask_size == 0)
    return 0;
  const int k = block->media_group_size_;
  const int m = block->fec_group_size_;
  std::vector<std::pair<int, RsfecReceivedPacket*>> found;  // position, record
  // Looked up afresh on each attempt, so records that were evicted or aged out since the last one
  // are simply not found.
  for (int p = 0; p < 8 * block->mask_size; ++p) {
    if (!block->Protects(p))
      continue;
    RsfecReceivedPacket* record =
        FindRecord(block->ssrc, static_cast<uint16_t>(block->seq_base_ + p));
    if (record)
      found.emplace_back(p, record);
  }
  // All media packets are in, so there is nothing to rebuild.
  if (static_cast<int>(found.size()) >= k) {
    block->done = true;
    return 1;
  }
  // Reed-Solomon needs k symbols of either kind. With k = 10, seven media and two FEC packets make
  // 9 and have to wait; one more of either kind is enough to try.
  if (static_cast<int>(found.size() + block->fec_packet_list.size()) < k)
    return 0;
  // slots and decoder_symbols_ both hold kMaxBuffers entries.
  if (k + m > RsCodec::kMaxBuffers) {
    RTC_LOG(LS_WARNING) << "block size is too big, fec_group_size_:" << m
                        << ", media_group_size_:" << k << ", seq_base_:" << block->seq_base_
                        << ", seq_end_:" << block->seq_end_
                        << ", media_packet_list size:" << found.size()
                        << "fec_packet_list size:" << block->fec_packet_list.size();
    return 0;
  }

  const int64_t start_ms = rtc::TimeMillis();
  // Slots 0 to k - 1 are media and k to k + m - 1 parity. A null entry marks a packet that is not
  // there.
  RsSymbolBuffer* slots[RsCodec::kMaxBuffers] = {};
  for (const auto& entry : found) {
    const int position = entry.first;
    const RsfecReceivedPacket* record = entry.second;
    // Slots count protected packets, not sequence numbers: with mask positions 0, 2 and 3,
    // position 3 goes to slot 2.
    const int slot = MaskIndex(block->mask, position);
    if (slot < 0 || slot >= k || slots[slot]) {
      RTC_LOG(LS_WARNING) << " media_packet_index invalid, media_packet_index:" << slot
                          << " seq_num_pos:" << position
                          << " seq_num:" << record->rtp_header.sequence_number
                          << Fields(*block, found.size());
      return 0;
    }
    const size_t payload = record->pkt->length - record->rtp_header.header_length;
    // The symbol puts 32 header bytes in front of the payload and must still fit its buffer.
    if (payload > IP_PACKET_SIZE - kMediaSymbolHeaderSize)
      return 0;
    RsSymbolBuffer* symbol = decoder_symbols_[slot].get();
    // The encoder's own routine with the same block end, so the symbol has the bytes the parity
    // was computed from.
    FillMediaSymbol(symbol, record->pkt->data, record->pkt->length, record->rtp_header,
                    block->seq_end_);
    slots[slot] = symbol;
    RTC_LOG(LS_VERBOSE) << " tm " << start_ms << " decode data_pkt seq_num "
                        << record->rtp_header.sequence_number << " pkt_idx #" << slot
                        << " pktlen " << record->pkt->length << " hdrlen "
                        << record->rtp_header.header_length << " pldlen " << payload
                        << " tstamp " << record->rtp_header.timestamp << " pt "
                        << static_cast<int>(record->rtp_header.payload_type) << " mark "
                        << record->rtp_header.marker << " picid "
                        << record->rtp_header.picture_id.picid << " tid "
                        << static_cast<int>(record->rtp_header.picture_id.tid);
  }
  int placed = 0;
  // Takes only as many parity symbols as are needed: with k = 10 and seven media packets three are
  // placed and the rest are left unused.
  for (const auto& record : block->fec_packet_list) {
    if (static_cast<int>(found.size()) + placed >= k)
      break;
    const int index = record->fec_header.fec_index;
    if (index >= m || slots[k + index])
      continue;
    // Skips the RTP header and the RS-FEC header to reach the parity bytes. The comparison that
    // follows keeps the subtraction from wrapping below zero.
    const size_t skip = record->rtp_header.header_length + FecHeaderSize(record->fec_header);
    if (record->pkt->length < skip)
      continue;
    const size_t size = record->pkt->length - skip;
    RsSymbolBuffer* symbol = decoder_symbols_[k + index].get();
    if (symbol->SetRange(0, static_cast<int>(size)) != 0)
      return 0;
    memcpy(symbol->data(), record->pkt->data + skip, size);
    slots[k + index] = symbol;
    ++placed;
    RTC_LOG(LS_VERBOSE) << " tm " << start_ms << " decode fec_pkt seq_num "
                        << record->rtp_header.sequence_number << " index #" << index
                        << " inside received_data " << size << " fechdrlen "
                        << FecHeaderSize(record->fec_header) << " #i " << index << " #sn_base "
                        << record->fec_header.seq_base << " #n_k " << m << " #num " << k;
  }

  // At least 1 here, because a complete block has already returned above.
  const int missing = k - static_cast<int>(found.size());
  std::vector<std::unique_ptr<RsSymbolBuffer>> outputs;
  RsSymbolBuffer* output_pointers[RsCodec::kMaxMediaBuffers];
  for (int j = 0; j < missing; ++j) {
    outputs.emplace_back(new RsSymbolBuffer(IP_PACKET_SIZE));
    output_pointers[j] = outputs.back().get();
  }
  const int result = RsCodec::Decode(generator_.data(), slots, k + m, m, output_pointers);
  const int64_t end_ms = rtc::TimeMillis();
  if (end_ms / 1000 - last_decode_log_s_ >= kTimingLogIntervalS) {
    RTC_LOG(LS_VERBOSE) << "decode earlier " << start_ms << " later " << end_ms << " delta "
                        << end_ms - start_ms;
    last_decode_log_s_ = end_ms / 1000;
  }
  // The block stays open, so a further packet can trigger a new attempt.
  if (result != 0)
    return 0;
  // All lengths are checked before the first delivery, so one bad output means that nothing of the
  // block is delivered.
  for (int j = 0; j < missing; ++j) {
    const int length = outputs[j]->length();
    // Below the symbol header there is no packet to rebuild.
    if (length < kMediaSymbolHeaderSize || length > static_cast<int>(IP_PACKET_SIZE)) {
      RTC_LOG(LS_WARNING) << "recover data invalid, recover_index:" << j
                          << Fields(*block, found.size()) << " recovered_buf_len:  " << length;
      return 0;
    }
  }
  // Outputs follow the order of the empty media slots: with slots 1 and 3 empty, output 0 belongs
  // to slot 1 and output 1 to slot 3.
  int j = 0;
  for (int slot = 0; slot < k; ++slot) {
    if (slots[slot])
      continue;
    // Delivery records the packet, which may evict the oldest record of the SSRC, so the pointers
    // in `found` must not be read from here on.
    DeliverRebuilt(*outputs[j], slot, j, block, sink, lock, recovered);
    ++j;
  }
  // Set even if DeliverRebuilt dropped a packet; the block is not decoded again.
  block->done = true;
  return 1;
}

// Reverses FillMediaSymbol: builds a complete RTP packet, parses it like a received one, checks it
// against the block, records it and hands it on. A packet that fails a check is dropped without a
// result, and the remaining outputs still follow.
void RsForwardErrorCorrection::DeliverRebuilt(const RsSymbolBuffer& symbol, int slot,
                                              int recovered_index, RecoveryInfo* block,
                                              RsfecPacketSink* sink, rtc::CriticalSection* lock,
                                              std::list<RsfecPacket*>* recovered) {
  const uint8_t* s = symbol.data();
  uint8_t packet[IP_PACKET_SIZE] = {};
  // RTP version 2 with the extension bit and no CSRCs. The picture id extension is written whether
  // or not the sent packet had one.
  packet[0] = 0x90;
  packet[1] = s[0];
  // The symbol holds the distance back from the block's end: end 105 and stored 3 give 102.
  ByteWriter<uint16_t>::WriteBigEndian(
      packet + 2,
      static_cast<uint16_t>(block->seq_end_ - ByteReader<uint16_t>::ReadBigEndian(s + 1)));
  memcpy(packet + 4, s + 3, 4);
  // Symbols do not carry the SSRC, so it comes from the block.
  ByteWriter<uint32_t>::WriteBigEndian(packet + 8, block->ssrc);
  const uint8_t extension_block[] = {0xBE, 0xDE, 0x00, 0x02};
  memcpy(packet + 12, extension_block, sizeof(extension_block));
  const uint8_t id = parser_->GetRegisteredId(kRtpExtensionPictureId);
  // The id is the one registered at this end; the low nibble 5 stands for six value bytes. With
  // the id byte and the zero at offset 23 they fill the two announced words.
  packet[16] = static_cast<uint8_t>((id << 4) | 5);
  PictureIdInfo picture;
  PictureIdExtension::Parse(s + 7, PictureIdExtension::kValueSizeBytes, &picture);
  PictureIdExtension::Write(packet + 17, picture);
  packet[23] = 0;
  RTC_LOG(LS_VERBOSE) << "RecoverPackets eid " << static_cast<int>(id) << " extension_size "
                      << kRebuiltExtensionSize << " picid " << picture.picid << " tid "
                      << static_cast<int>(picture.tid) << " rpicdelta "
                      << static_cast<int>(picture.rpicdelta);
  // DecodeBlock has made sure of at least 32 symbol bytes. The new header is 8 bytes shorter than
  // the symbol header, so the packet fits whenever the symbol did.
  const size_t payload = symbol.length() - kMediaSymbolHeaderSize;
  memcpy(packet + kRebuiltHeaderSize, s + kMediaSymbolHeaderSize, payload);
  const size_t length = kRebuiltHeaderSize + payload;

  RtpHeaderInfo header;
  if (!parser_->Parse(packet, length, &header) ||
      IsRecorded(header.ssrc, header.sequence_number))
    return;
  // The rebuilt sequence number must be the one the mask gives this slot:
  // parity that disagrees with its block would otherwise name a packet the
  // block does not protect.
  const int position = PositionIn(header.sequence_number, block->seq_base_);
  if (!block->Protects(position) || MaskIndex(block->mask, position) != slot) {
    RTC_LOG(LS_WARNING) << "recover data invalid, recover_index:" << recovered_index
                        << " seq_num:" << header.sequence_number << " not at slot " << slot
                        << Fields(*block, 0);
    return;
  }
  const RtpUtility::RsfecHeader no_fec_header;
  std::unique_ptr<RsfecReceivedPacket> record(
      new RsfecReceivedPacket(header, no_fec_header, packet, length, false));
  // Lets InsertPackets turn away the real packet if it still arrives.
  block->SetRecovered(position);
  CountIn(counters_.recovered_mpkts, header);
  RecordMedia(std::move(record));
  if (recovered) {
    // The list holds raw pointers, so whoever empties it takes over this one reference.
    RsfecPacket* copy = new RsfecPacket();
    copy->Assign(packet, length);
    copy->AddRef();
    // The copy is made outside the lock, which covers only the change to the list.
    if (lock) {
      rtc::CritScope scope(lock);
      recovered->push_back(copy);
    } else {
      recovered->push_back(copy);
    }
  } else if (sink) {
    // `packet` is a local array, so the sink must copy what it wants to keep beyond this call.
    sink->OnRsfecRecoveredPacket(packet, length);
  }
  RTC_LOG(LS_VERBOSE) << " tm " << rtc::TimeMillis() << " recovered pkt seq_num "
                      << header.sequence_number << " recovered_idx #" << recovered_index
                      << " -> orig_pkt_idx " << slot << " pktlen " << length << " hdrlen "
                      << header.header_length << " padlen " << header.padding_length
                      << " pldlen " << payload << " tstamp " << header.timestamp << " pt "
                      << static_cast<int>(header.payload_type) << " picid "
                      << header.picture_id.picid << " tid " << static_cast<int>(header.picture_id.tid)
                      << " rpicdelata " << static_cast<int>(header.picture_id.rpicdelta)
                      << " mark " << header.marker;
}

void RsForwardErrorCorrection::DiscardOldPackets() {
  if (discard_calls_++ % kDiscardEveryCalls != 0)
    return;
  const int64_t now = rtc::TimeMillis();
  RTC_LOG(LS_VERBOSE) << "DiscardOldPackets recovery_info_list.size "
                      << recovery_info_list_.size();
  // Blocks go before media records, so the log of an unfinished block can still count the media
  // packets it had.
  for (auto it = recovery_info_list_.begin(); it != recovery_info_list_.end();) {
    RecoveryInfo* block = it->get();
    // Counted from the first FEC packet, however many follow: a block made at 1000 is kept up to
    // 3499 and goes at 3500.
    if (now < block->creation_time_ms + kKeepTimeMs) {
      ++it;
      continue;
    }
    if (!block->done) {
      std::string sns;
      int found = 0;
      for (int p = 0; p < 8 * block->mask_size; ++p) {
        const uint16_t sn = static_cast<uint16_t>(block->seq_base_ + p);
        if (block->Protects(p) && IsRecorded(block->ssrc, sn)) {
          sns += " " + std::to_string(sn);
          ++found;
        }
      }
      RTC_LOG(LS_VERBOSE) << "DiscardOldPackets " << " unrecovered context: " << found << "+"
                          << block->fec_packet_list.size() << " msn: " << sns << " seq_base "
                          << block->seq_base_ << ", seq_end " << block->seq_end_ << ", mpkts_n "
                          << block->media_group_size_ << ", fpkts_n " << block->fec_group_size_
                          << " duration: " << now - block->creation_time_ms;
    }
    // The count must follow every removal, since LimitBlocks trusts it. At zero the entry goes as
    // well.
    if (--blocks_per_ssrc_[block->ssrc] == 0)
      blocks_per_ssrc_.erase(block->ssrc);
    it = recovery_info_list_.erase(it);
  }
  for (auto it = received_packet_list_.begin(); it != received_packet_list_.end();) {
    // Taken before EraseMediaRecord destroys the current element.
    auto next = std::next(it);
    if (now >= (*it)->arrival_time_ms + kKeepTimeMs) {
      RTC_LOG(LS_VERBOSE) << "DiscardOldPackets received_packet_list.size "
                          << received_packet_list_.size() << " remove ssrc "
                          << (*it)->rtp_header.ssrc << " sn " << (*it)->rtp_header.sequence_number;
      EraseMediaRecord(it);
    }
    it = next;
  }
}

// A repeated call replaces the earlier deadline. Pointers to this SSRC's blocks are dead
// afterwards.
void RsForwardErrorCorrection::DiscardOldPacketsBySSRC(uint32_t ssrc, int64_t ignore_ms) {
  blocked_ssrcs_[ssrc] = rtc::TimeMillis() + ignore_ms;
  for (auto it = recovery_info_list_.begin(); it != recovery_info_list_.end();) {
    if ((*it)->ssrc == ssrc && (*it)->has_ssrc) {
      RTC_LOG(LS_VERBOSE) << "DiscardOldPacketsBySSRC ssrc " << ssrc;
      it = recovery_info_list_.erase(it);
    } else {
      ++it;
    }
  }
  // All blocks of the SSRC are gone, so the count is dropped in one step. records_per_ssrc_ must
  // not be treated the same way: EraseMediaRecord counts it down below, and a decrement from a
  // fresh zero would wrap.
  blocks_per_ssrc_.erase(ssrc);
  for (auto it = received_packet_list_.begin(); it != received_packet_list_.end();) {
    auto next = std::next(it);
    if ((*it)->rtp_header.ssrc == ssrc)
      EraseMediaRecord(it);
    it = next;
  }
}

}  // namespace webrtc
