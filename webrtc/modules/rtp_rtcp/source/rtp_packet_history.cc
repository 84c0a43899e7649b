/*
 * Keeps the packets of a stream in a vector used as a ring, with all state guarded by one lock.
 * PutRtpPacket writes at prev_index_, the slot to fill next, and moves it on. A request by
 * sequence number goes through FindSeqNum, then RefusesResend, which also updates the slot, and
 * ends in a copy whose slot is marked as sent. That mark tells PutRtpPacket that the slot may be
 * overwritten instead of growing the ring. While the ring has slots, prev_index_ stays below its
 * size.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_history.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "webrtc/modules/rtp_rtcp/include/uplink_low_bandwidth_flag.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// A NACK for a packet stored longer ago than this is a late request.
constexpr int64_t kLateNackMs = 700;
// From this resend on, a low-bandwidth uplink gets no more resends.
constexpr int kMaxResendsOnLowBandwidth = 3;

}  // namespace

RtpPacketHistory::RtpPacketHistory(Clock* clock) : clock_(clock) {}

RtpPacketHistory::~RtpPacketHistory() = default;

void RtpPacketHistory::SetStorePacketsStatus(bool enable, uint16_t number_to_store) {
  rtc::CritScope lock(&critsect_);
  if (enable) {
    if (store_) {
      RTC_LOG(LS_WARNING) << "Purging packet history in order to re-set status.";
      Free();
    }
    Allocate(number_to_store);
  } else if (store_) {
    Free();
  }
}

// Runs on an empty vector, so every slot starts blank. A request for 65535 slots gets 9600. A
// request for 0 leaves storing on without a slot, which PutRtpPacket and FindSeqNum check for.
void RtpPacketHistory::Allocate(size_t number_to_store) {
  store_ = true;
  stored_packets_.resize(std::min(number_to_store, kMaxCapacity));
}

void RtpPacketHistory::Free() {
  stored_packets_.clear();
  store_ = false;
  // The next ring may be smaller, so the old position could lie outside it.
  prev_index_ = 0;
}

bool RtpPacketHistory::StorePackets() const {
  rtc::CritScope lock(&critsect_);
  return store_;
}

size_t RtpPacketHistory::Capacity() const {
  rtc::CritScope lock(&critsect_);
  return stored_packets_.size();
}

void RtpPacketHistory::PutRtpPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage_type,
                                    bool sent) {
  rtc::CritScope lock(&critsect_);
  if (!store_ || stored_packets_.empty()) return;
  const int64_t now_ms = clock_->TimeInMilliseconds();

  // The slot to fill still waits in the pacer: grow rather than lose it.
  const size_t size = stored_packets_.size();
  // Once the ring has gone round, this slot holds its oldest entry. Growing keeps it in place and
  // goes on in the first new slot: with 10 slots the new size is 15 and the packet goes to slot
  // 10. The size + 1 matters for a single slot, where 1 * 3 / 2 is still 1.
  if (stored_packets_[prev_index_].packet && stored_packets_[prev_index_].send_time_ms == 0 &&
      size < kMaxCapacity) {
    const size_t grown = std::min(std::max(size * 3 / 2, size + 1), kMaxCapacity);
    stored_packets_.resize(grown);
    prev_index_ = size;
  }

  if (packet->capture_time_ms() <= 0) packet->set_capture_time_ms(now_ms);
  StoredPacket& slot = stored_packets_[prev_index_];
  // The slot is reused, so every field is set anew, and the packet is read before it is moved
  // away.
  slot.sequence_number = packet->SequenceNumber();
  slot.send_time_ms = sent ? now_ms : 0;
  slot.storage_type = storage_type;
  slot.has_been_retransmitted = false;
  slot.packet = std::move(packet);
  slot.resend_count = 0;
  slot.stored_at_ms = now_ms;
  // The first stored packet sets the reference to its own time, so it is not later than the
  // reference and cannot raise the flag itself.
  if (nack_reference_ms_ == 0) nack_reference_ms_ = now_ms;

  ++prev_index_;
  if (prev_index_ >= stored_packets_.size()) prev_index_ = 0;
}

std::unique_ptr<rtp::PacketToSend> RtpPacketHistory::GetPacketAndSetSendTime(
    uint16_t sequence_number, int64_t min_elapsed_time_ms, bool retransmit) {
  rtc::CritScope lock(&critsect_);
  if (!store_) return nullptr;
  size_t index = 0;
  if (!FindSeqNum(sequence_number, &index)) {
    RTC_LOG(LS_VERBOSE) << "ResendPacket No match for getting seqNum " << sequence_number
                        << " min_elapsed " << min_elapsed_time_ms << " is_retrx " << retransmit;
    return nullptr;
  }
  StoredPacket& slot = stored_packets_[index];
  // A refusal leaves the send time alone, but the flags and the resend count of the slot may have
  // changed.
  if (RefusesResend(&slot, sequence_number, min_elapsed_time_ms, retransmit,
                    clock_->TimeInMilliseconds())) {
    return nullptr;
  }
  // Ends the waiting state and restarts the minimum time between resends, for pacer requests as
  // well.
  slot.send_time_ms = clock_->TimeInMilliseconds();
  return std::unique_ptr<rtp::PacketToSend>(new rtp::PacketToSend(*slot.packet));
}

// The order matters: the late check comes first, so even a refused NACK can raise the flag, and a
// request refused for spacing or storage type is not counted as a resend. With a minimum time of 0
// just the storage type can refuse.
bool RtpPacketHistory::RefusesResend(StoredPacket* slot, uint16_t sequence_number,
                                     int64_t min_elapsed_time_ms, bool retransmit,
                                     int64_t now_ms) {
  if (min_elapsed_time_ms > 0) {
    // Only packets stored after the last late request may raise it again.
    if (nack_reference_ms_ != 0 && slot->stored_at_ms > nack_reference_ms_ &&
        now_ms - slot->stored_at_ms > kLateNackMs) {
      // With the reference at 1000 and a packet stored at 1800, a NACK at 2501 is 701 ms late and
      // raises the flag. The reference becomes 2501, so packets stored up to then cannot raise it
      // again.
      nack_response_timed_out_ = true;
      nack_reference_ms_ = now_ms;
    }
    // The first retransmission passes however recent the original send was. After it, with a
    // minimum of 45 ms, a request 44 ms after the last send is refused and one at 45 ms passes.
    if (retransmit && slot->has_been_retransmitted &&
        now_ms - slot->send_time_ms < min_elapsed_time_ms) {
      RTC_LOG(LS_VERBOSE) << "ResendPacket retrun  min_elapsed_time_ms" << min_elapsed_time_ms;
      return true;
    }
  }
  if (retransmit) {
    if (slot->storage_type == 0) return true;
    slot->has_been_retransmitted = true;
  }
  if (min_elapsed_time_ms != 0) {
    // Counted before the test, so the third request reads 3 and is refused. Refused ones count
    // too, and later requests stay refused while the uplink is low-bandwidth.
    ++slot->resend_count;
    RTC_LOG(LS_VERBOSE) << "#arq_res ResendPkt sn " << sequence_number << " cnt  "
                        << slot->resend_count << " handle_p " << this;
    if (slot->resend_count >= kMaxResendsOnLowBandwidth &&
        g_uplink_net_is_low_bw.load(std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<rtp::PacketToSend> RtpPacketHistory::GetBestFittingPacket(
    size_t packet_length) const {
  rtc::CritScope lock(&critsect_);
  // Slots fill from the first: with that one empty nothing was stored yet
  // (a started stream before its first frame, asked at every padding request).
  if (!store_ || packet_length < kMinPacketRequestBytes || stored_packets_.empty() ||
      !stored_packets_.front().packet) {
    return nullptr;
  }
  const StoredPacket* best = nullptr;
  size_t best_distance = 0;
  for (const StoredPacket& slot : stored_packets_) {
    if (!slot.packet) continue;
    const size_t size = slot.packet->Size();
    // The sizes are unsigned, so the smaller is taken from the larger: 100 against 250 gives 150
    // rather than a huge number.
    const size_t distance = size > packet_length ? size - packet_length : packet_length - size;
    if (best == nullptr || distance < best_distance) {
      best = &slot;
      best_distance = distance;
    }
  }
  if (best == nullptr) return nullptr;
  return std::unique_ptr<rtp::PacketToSend>(new rtp::PacketToSend(*best->packet));
}

bool RtpPacketHistory::NackResponseTimedOut() {
  rtc::CritScope lock(&critsect_);
  const bool timed_out = nack_response_timed_out_;
  nack_response_timed_out_ = false;
  return timed_out;
}

// Starts from the newest slot and steps by the difference in numbers: with 105 in slot 5, number
// 103 is expected in slot 5 + 103 - 105 = 3. The guess is checked against the stored number, so a
// wrong one costs a scan and not a wrong packet.
bool RtpPacketHistory::FindSeqNum(uint16_t sequence_number, size_t* index) const {
  if (stored_packets_.empty()) return false;
  // prev_index_ is the next slot to fill, so the newest lies just before it, or at the end when it
  // is 0.
  const size_t newest = prev_index_ == 0 ? stored_packets_.size() - 1 : prev_index_ - 1;
  // In an unbroken ring the distance of sequence numbers is the distance of
  // slots; after a wrap or a growth only a scan finds it.
  const int64_t jump = static_cast<int64_t>(newest) + static_cast<int64_t>(sequence_number) -
                       static_cast<int64_t>(stored_packets_[newest].sequence_number);
  size_t found = newest;
  if (jump >= 0 && jump < static_cast<int64_t>(stored_packets_.size())) {
    found = static_cast<size_t>(jump);
  }
  if (stored_packets_[found].sequence_number != sequence_number &&
      !ScanForSeqNum(sequence_number, &found)) {
    return false;
  }
  // A request for number 0 can land on a blank slot, and the caller dereferences the packet.
  if (!stored_packets_[found].packet) return false;
  *index = found;
  return true;
}

bool RtpPacketHistory::ScanForSeqNum(uint16_t sequence_number, size_t* index) const {
  for (size_t i = 0; i < stored_packets_.size(); ++i) {
    // Empty slots read as number 0: only a slot with a packet answers.
    if (stored_packets_[i].sequence_number == sequence_number && stored_packets_[i].packet) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace webrtc
