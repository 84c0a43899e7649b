/*
 * Records which RTP packets arrived, were covered by recovery and were decoded, and logs loss
 * statistics in blocks of 64 sequence numbers. OnPacketReceived and OnPacketDecoded set bits in
 * maps from block to 64-bit mask, all guarded by mutex_. OnPacketDecoded also triggers Report once
 * the interval has passed; Report compares the masks of the oldest blocks, logs the differences
 * and drops those blocks. The received, covered and rank-flagged maps gain, trim and lose blocks
 * together, which lets Report pair up their first entries.
 */
#include "webrtc/modules/audio_coding/neteq/audio_packet_tracking.h"

#include <stdio.h>

#include <bitset>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"

namespace webrtc {

namespace {

// Clears the low 6 bits: sequence number 130 belongs to block 128, at bit 2.
constexpr uint16_t kBlockMask = 0xFFC0;
constexpr int kBlockSize = 64;

int PopCount(uint64_t mask) {
  return static_cast<int>(std::bitset<64>(mask).count());
}

std::string Ratio(uint32_t part, uint32_t total) {
  char text[32];
  snprintf(text, sizeof(text), "%f",
           total == 0 ? 0.0 : static_cast<double>(static_cast<float>(part) / total));
  return text;
}

}  // namespace

AudioPacketTracking::AudioPacketTracking(uint32_t ssrc, Clock* clock)
    : ssrc_(ssrc), clock_(clock) {}

AudioPacketTracking::~AudioPacketTracking() {
  // A lag of 0 lets out blocks that report_lag_ was still holding back.
  Report(0);
}

size_t AudioPacketTracking::received_blocks() const {
  rtc::MutexLock lock(&mutex_);
  return received_.size();
}

// Extends a 16-bit block number to a key that keeps rising across wraparound, so that keys sort by
// age. If the newest block is 65472 with key 65472, block 0 is 64 ahead and gets key 65536. Call
// with mutex_ held.
int64_t AudioPacketTracking::UnwrapBlock(uint16_t block) const {
  if (IsNewerSequenceNumber(block, newest_block_))
    return newest_block_key_ + static_cast<uint16_t>(block - newest_block_);
  return newest_block_key_ - static_cast<uint16_t>(newest_block_ - block);
}

void AudioPacketTracking::MarkBlock(int64_t block_key, uint64_t mask, BlockMap* map) {
  (*map)[block_key] |= mask;
}

// A bit_value of 0 sets nothing but still creates the block if it is absent.
void AudioPacketTracking::Mark(uint16_t sequence_number, uint64_t bit_value, BlockMap* map) {
  MarkBlock(UnwrapBlock(sequence_number & kBlockMask), bit_value << (sequence_number & 0x3F), map);
}

void AudioPacketTracking::Trim(BlockMap* map) {
  while (map->size() > kMaxBlocks) map->erase(map->begin());
}

void AudioPacketTracking::OnPacketReceived(const RtpHeaderInfo& header, bool recovered) {
  const uint16_t sequence_number = header.sequence_number;
  const uint16_t block = sequence_number & kBlockMask;
  rtc::MutexLock lock(&mutex_);
  if (received_.empty()) {
    newest_block_ = block;
    newest_block_key_ = block;
  } else {
    // The blocks in between exist, empty.
    const int64_t block_key = UnwrapBlock(block);
    // With newest block 128 and a packet in block 320, blocks 192 and 256 are created empty and
    // later count as 64 losses each. The lower bound limits a large jump to kMaxBlocks blocks. A
    // packet from an older block skips the loop.
    for (int64_t off = std::max(newest_block_key_, block_key - int64_t{kMaxBlocks} * kBlockSize);
         off < block_key; off += kBlockSize) {
      MarkBlock(off, 0, &received_);
      MarkBlock(off, 0, &covered_);
      MarkBlock(off, 0, &rank_flagged_);
    }
    if (block_key > newest_block_key_) {
      newest_block_ = block;
      newest_block_key_ = block_key;
    }
  }

  // Numbers before the first packet in its block are marked as received and decoded, so they do
  // not count as lost. Starting at 130 marks 128 and 129.
  if (first_packet_) {
    for (uint16_t i = block; i != sequence_number; ++i) {
      Mark(i, 1, &received_);
      Mark(i, 1, &covered_);
      Mark(i, 1, &decoded_);
      Mark(i, 0, &rank_flagged_);
    }
    first_packet_ = false;
    RTC_LOG(LS_INFO) << "AudioPacketTracking recv first packet [" << ssrc_
                     << "], seq:" << sequence_number << ", base:" << block;
  }

  Mark(sequence_number, 1, &received_);
  Mark(sequence_number, 1, &covered_);
  Mark(sequence_number, header.has_audio_ranking_level && header.audio_ranking_flag ? 1 : 0,
       &rank_flagged_);
  // Must follow the marking above, which ensures that the block exists in covered_.
  if (recovered) FillCoveredBefore(sequence_number);

  Trim(&received_);
  Trim(&covered_);
  Trim(&rank_flagged_);
}

// Walks back from a recovered packet and covers the gap up to the nearest number already covered,
// going at most one block further back. If 130 is covered and 134 arrives recovered, 133, 132 and
// 131 are filled. received_ is untouched, so WriteBlock can count these as the difference.
void AudioPacketTracking::FillCoveredBefore(uint16_t sequence_number) {
  const int64_t block_key = UnwrapBlock(sequence_number & kBlockMask);
  auto it = covered_.find(block_key);
  if (it == covered_.end()) return;
  for (int bit = (sequence_number & 0x3F) - 1; bit >= 0; --bit) {
    const uint64_t mask = uint64_t{1} << bit;
    if (it->second & mask) return;
    it->second |= mask;
  }
  it = covered_.find(block_key - kBlockSize);
  if (it == covered_.end()) return;
  for (int bit = kBlockSize - 1; bit >= 0; --bit) {
    const uint64_t mask = uint64_t{1} << bit;
    if (it->second & mask) return;
    it->second |= mask;
  }
}

void AudioPacketTracking::OnPacketDecoded(uint16_t sequence_number) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  {
    rtc::MutexLock lock(&mutex_);
    Mark(sequence_number, 1, &decoded_);
    Trim(&decoded_);
    last_decoded_seq_ = sequence_number;
    // Zero means no interval is running yet, so the first decoded packet starts one.
    if (report_start_ms_ == 0) report_start_ms_ = now_ms;
    if (now_ms - report_start_ms_ <= report_interval_ms_) return;
    report_start_ms_ = now_ms;
  }
  // Called outside the scope above because Report locks mutex_ itself.
  Report(report_lag_);
}

void AudioPacketTracking::WriteBlock(uint16_t block, uint64_t received, uint64_t covered,
                                     uint64_t rank_flagged, uint64_t decoded, std::string* text) {
  // Covered includes every received bit, so the first XOR counts numbers filled by recovery alone.
  // The second counts packets received but not decoded, or the reverse. A block with 61 packets
  // received and decoded, none flagged or recovered, gives ", 128:3:0:0:0" for block 128.
  const int loss = kBlockSize - PopCount(covered);
  const int rank = PopCount(covered ^ received);
  const int discard = PopCount(decoded ^ received);
  const int flagged = PopCount(rank_flagged);
  total_ += kBlockSize;
  loss_ += loss;
  rank_ += rank;
  discard_ += discard;
  // Blocks without differences write no text but are already in total_, so the ratios cover them
  // too.
  if (loss == 0 && rank == 0 && discard == 0) return;
  *text += ", " + std::to_string(block) + ":" + std::to_string(loss) + ":" + std::to_string(rank) +
           ":" + std::to_string(discard) + ":" + std::to_string(flagged);
}

void AudioPacketTracking::Report(uint32_t lag) {
  std::string text;
  {
    rtc::MutexLock lock(&mutex_);
    while (!decoded_.empty() && !received_.empty()) {
      const auto decoded_it = decoded_.begin();
      const uint16_t d = static_cast<uint16_t>(decoded_it->first);
      // Stops at a block until decoding has moved more than lag past its start, leaving time for
      // late packets.
      if (!IsNewerSequenceNumber(last_decoded_seq_, static_cast<uint16_t>(d + lag))) break;
      const uint16_t r = static_cast<uint16_t>(received_.begin()->first);
      const uint64_t covered = covered_.empty() ? 0 : covered_.begin()->second;
      const uint64_t rank_flagged = rank_flagged_.empty() ? 0 : rank_flagged_.begin()->second;
      // The block numbers compare as plain 16-bit values, as the operators'
      // tools read the lines.
      if (r <= d) {
        // A received block older than the first decoded one had nothing decoded, so all its
        // packets count as discarded.
        const uint64_t decoded = r == d ? decoded_it->second : 0;
        WriteBlock(r, received_.begin()->second, covered, rank_flagged, decoded, &text);
        received_.erase(received_.begin());
        if (!covered_.empty()) covered_.erase(covered_.begin());
        if (!rank_flagged_.empty()) rank_flagged_.erase(rank_flagged_.begin());
        if (r == d) decoded_.erase(decoded_it);
      } else {
        // No received block matches this one, so it is dropped without being counted.
        decoded_.erase(decoded_it);
      }
    }
    if (loss_ || rank_ || discard_) {
      text += ", loss " + Ratio(loss_, total_) + ", rank " + Ratio(rank_, total_) + ", discard " +
              Ratio(discard_, total_);
    }
    // The ratios describe one report only, so the counters start again.
    total_ = loss_ = rank_ = discard_ = 0;
  }
  if (!text.empty()) RTC_LOG(LS_INFO) << "AudioPacketTracking [" << ssrc_ << "]" << text;
}

}  // namespace webrtc
