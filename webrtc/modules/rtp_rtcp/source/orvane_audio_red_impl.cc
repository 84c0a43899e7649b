#include "webrtc/modules/rtp_rtcp/source/orvane_audio_red_impl.h"

#include <string.h>

#include <algorithm>
#include <sstream>

#include "webrtc/modules/rtp_rtcp/source/audio_red_format.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"

namespace webrtc {

namespace {

constexpr int64_t kStatisticsPeriodMs = 10000;
// Room a RED packet keeps free besides its primary and the blocks so far.
constexpr size_t kBudgetMargin = 300;

std::vector<int> DistanceList(bool h5_compatible, bool enable_audio_25k_3red_nack) {
  if (h5_compatible) return {};
  if (enable_audio_25k_3red_nack) return {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15, 17, 18, 19, 20};
  return {3, 6, 9, 12, 15};
}

uint32_t Ratio(uint32_t a, uint32_t b) { return b == 0 ? 0 : a / b; }

}  // namespace

OrvaneAudioRedImpl::OrvaneAudioRedImpl(bool h5_compatible, bool enable_audio_25k_3red_nack,
                                       const RedLevelSource* red_level, Clock* clock)
    : distances_(DistanceList(h5_compatible, enable_audio_25k_3red_nack)),
      red_level_(red_level),
      clock_(clock != nullptr ? clock : Clock::GetRealTimeClock()) {}

OrvaneAudioRedImpl::~OrvaneAudioRedImpl() = default;

int OrvaneAudioRedImpl::RedLevel() const {
  return red_level_ != nullptr ? red_level_->GetRedLevel() : 0;
}

void OrvaneAudioRedImpl::UpdateSendStatistics(const rtp::PacketToSend& packet) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (!stats_.started || now_ms - stats_.period_start_ms > kStatisticsPeriodMs) {
    if (stats_.started) {
      RTC_LOG(LS_INFO) << "Audio Red Sent States, seq begin:" << stats_.first_sequence
                       << ", seq end:" << stats_.last_sequence
                       << ", ts duration:" << (stats_.last_timestamp - stats_.first_timestamp)
                       << ", avg size(avg primary size):"
                       << Ratio(stats_.red_bytes, stats_.red_packets) << "("
                       << Ratio(stats_.red_bytes, stats_.packets_given) << ")"
                       << ", packets sent(primary packets sent):" << stats_.red_packets << "("
                       << stats_.packets_given << ")";
    }
    stats_ = SendStats();
    stats_.started = true;
    stats_.period_start_ms = now_ms;
    stats_.first_sequence = packet.SequenceNumber();
    stats_.first_timestamp = packet.Timestamp();
  }
  stats_.last_sequence = packet.SequenceNumber();
  stats_.last_timestamp = packet.Timestamp();
  ++stats_.packets_given;
}

OrvaneAudioRedImpl::BlockResult OrvaneAudioRedImpl::BuildRedundantBlock(const Slot& older,
                                                                        const Slot& primary,
                                                                        uint8_t* buffer,
                                                                        size_t* used) const {
  const size_t header_size = audio_red::RtpHeaderLength(older.bytes, older.stored_length);
  // Plain comparisons: across a wrap the older packet is not packed.
  if (primary.timestamp < older.timestamp || header_size == 0 ||
      older.stored_length < header_size || primary.sequence_number < older.sequence_number) {
    return BlockResult::kRefused;
  }
  // Only 14 bits of the offset travel: a larger one would give the
  // receiver a wrong timestamp (RFC 2198 forbids it too).
  const uint32_t timestamp_offset = primary.timestamp - older.timestamp;
  if (timestamp_offset >= audio_red::kTimestampOffsetLimit) return BlockResult::kRefused;
  if (primary.payload_size + older.stored_length + *used + kBudgetMargin >
      audio_red::kMaxPacketSize) {
    return BlockResult::kOverBudget;
  }
  const size_t block_length = older.stored_length - header_size;
  if (block_length > audio_red::kMaxBlockLength) {
    RTC_LOG(LS_WARNING) << "Audio Red payload size warning!";
    return BlockResult::kRefused;
  }
  audio_red::WriteRedundantHeader(
      older.payload_type, timestamp_offset, block_length,
      static_cast<uint8_t>(primary.sequence_number - older.sequence_number), buffer + *used);
  memcpy(buffer + *used + audio_red::kRedundantHeaderSize, older.bytes + header_size,
         block_length);
  *used += audio_red::kRedundantHeaderSize + block_length;
  return BlockResult::kBuilt;
}

void OrvaneAudioRedImpl::AppendPrimaryBlock(uint8_t payload_type, const uint8_t* payload,
                                            size_t size, uint8_t* buffer, size_t* used) {
  buffer[(*used)++] = static_cast<uint8_t>(payload_type & 0x7f);
  memcpy(buffer + *used, payload, size);
  *used += size;
}

bool OrvaneAudioRedImpl::SetRedPayload(rtp::PacketToSend* packet, const uint8_t* buffer,
                                       size_t size) {
  // The padding bytes are inside the primary block now.
  if (packet->PaddingSize() > 0) packet->SetPadding(0, nullptr);
  uint8_t* payload = packet->AllocatePayload(size);
  if (payload == nullptr) {
    RTC_LOG(LS_ERROR) << "Audio Red error, allocated too large payload size " << size;
    return false;
  }
  packet->SetPayloadType(audio_red::kRedPayloadType);
  memcpy(payload, buffer, size);
  return true;
}

bool OrvaneAudioRedImpl::SendAudioRed(rtp::PacketToSend* packet) {
  const bool verbose = rtc::LogMessage::Loggable(rtc::LS_VERBOSE);
  std::ostringstream text;
  rtc::CritScope lock(&lock_);
  UpdateSendStatistics(*packet);

  const size_t payload_size = packet->PayloadSize() + packet->PaddingSize();
  const uint8_t* payload = packet->Data() + packet->HeadersSize();
  Slot& slot = history_[write_index_];
  slot.payload_type = packet->PayloadType();
  slot.header_size = packet->HeadersSize();
  slot.payload_size = payload_size;
  slot.sequence_number = packet->SequenceNumber();
  slot.timestamp = packet->Timestamp();
  if (packet->Size() <= kSlotSize) {
    memcpy(slot.bytes, packet->Data(), packet->Size());
    slot.stored_length = packet->Size();
  } else {
    // Sent, but not kept: no later packet carries a cut copy of it.
    slot.stored_length = 0;
  }
  const Slot& primary = slot;
  write_index_ = (write_index_ + 1) % kHistorySize;

  if (verbose) {
    text << "SendAudioRed: " << static_cast<int>(primary.payload_type) << ":" << primary.timestamp
         << ":" << primary.sequence_number << ":" << payload_size << ", ";
  }
  size_t used = 0;
  int blocks = 0;
  // A level of -1 reads as no limit.
  const uint16_t level = static_cast<uint16_t>(RedLevel());
  for (size_t i = 0; i < level && i < distances_.size(); ++i) {
    const int distance = distances_[i];
    const Slot& older = history_[(write_index_ + kHistorySize - 1 - distance) % kHistorySize];
    if (older.stored_length == 0) break;
    if (BuildRedundantBlock(older, primary, red_buffer_, &used) != BlockResult::kBuilt) {
      RTC_LOG(LS_WARNING) << "Fail to pack the red, and skip the rest! curSeq="
                          << older.sequence_number << ", primSeq=" << primary.sequence_number;
      break;
    }
    ++blocks;
    if (verbose) {
      text << static_cast<int>(older.payload_type) << ":" << older.timestamp << ":"
           << older.sequence_number << ":" << (older.stored_length - older.header_size) << ", "
           << distance << ", ";
    }
  }
  AppendPrimaryBlock(primary.payload_type, payload, payload_size, red_buffer_, &used);

  packet->set_redundancy_count(blocks);
  if (!SetRedPayload(packet, red_buffer_, used)) return false;
  if (verbose) {
    RTC_LOG(LS_VERBOSE) << text.str() << "total size " << packet->Size() << ", red=" << blocks;
  }
  stats_.red_bytes += static_cast<uint32_t>(packet->Size());
  ++stats_.red_packets;
  return true;
}

const OrvaneAudioRedImpl::Slot* OrvaneAudioRedImpl::FindSlot(uint16_t sequence_number) const {
  size_t index = write_index_;
  for (size_t n = 0; n < kHistorySize; ++n) {
    index = (index + kHistorySize - 1) % kHistorySize;
    const Slot& slot = history_[index];
    if (slot.stored_length == 0) return nullptr;
    if (slot.sequence_number == sequence_number) return &slot;
  }
  return nullptr;
}

std::vector<std::unique_ptr<rtp::PacketToSend>> OrvaneAudioRedImpl::RepackForResend(
    std::vector<std::unique_ptr<rtp::PacketToSend>> packets) {
  // Newest first, so that the older packets of a NACK can ride as
  // redundancy of a newer one (a redundant block is always older).
  std::stable_sort(packets.begin(), packets.end(),
                   [](const std::unique_ptr<rtp::PacketToSend>& a,
                      const std::unique_ptr<rtp::PacketToSend>& b) {
                     return IsNewerSequenceNumber(a->SequenceNumber(), b->SequenceNumber());
                   });
  const bool verbose = rtc::LogMessage::Loggable(rtc::LS_VERBOSE);
  std::ostringstream text;
  std::vector<std::unique_ptr<rtp::PacketToSend>> repacked;
  rtc::CritScope lock(&lock_);
  size_t next = 0;
  while (next < packets.size()) {
    std::unique_ptr<rtp::PacketToSend> packet = std::move(packets[next++]);
    const Slot* primary = FindSlot(packet->SequenceNumber());
    if (primary == nullptr) continue;
    if (verbose) text << " Pseq=" << primary->sequence_number << "[";
    size_t used = 0;
    while (next < packets.size()) {
      const uint16_t sequence_number = packets[next]->SequenceNumber();
      const Slot* older = FindSlot(sequence_number);
      if (older == nullptr || sequence_number == primary->sequence_number) {
        ++next;
        continue;
      }
      const BlockResult result = BuildRedundantBlock(*older, *primary, red_buffer_, &used);
      if (result == BlockResult::kBuilt) {
        if (verbose) text << sequence_number << ",";
        ++next;
        continue;
      }
      // Not lost: it leads the next RED packet instead.
      if (result == BlockResult::kRefused) {
        RTC_LOG(LS_WARNING) << "Resend NACK, Pack Audio Red Error! seq=" << sequence_number;
      }
      break;
    }
    AppendPrimaryBlock(primary->payload_type, primary->bytes + primary->header_size,
                       primary->stored_length - primary->header_size, red_buffer_, &used);
    if (!SetRedPayload(packet.get(), red_buffer_, used)) break;
    if (verbose) text << "]";
    repacked.push_back(std::move(packet));
  }
  if (verbose && !repacked.empty()) {
    RTC_LOG(LS_VERBOSE) << "Repack Resend Audio Packet: " << text.str();
  }
  return repacked;
}

}  // namespace webrtc
