/*
 * Sorts lost sequence numbers into two ordered sets, one for numbers before the 16-bit wrap and
 * one for those after it, so that walking the first set and then the second visits them oldest
 * first. The getters recount the runs on every call, starting from the historic counts. When the
 * sets grow too large or the wrapped numbers get too high, whole runs leave from the old end and
 * become counts. One lock guards all of this state.
 */
#include "webrtc/modules/rtp_rtcp/source/packet_loss_stats.h"

#include <utility>

namespace webrtc {
namespace {

// Beyond this many numbers the oldest run is folded into the counts.
constexpr size_t kBufferSize = 100;
// A number this far below the newest one comes from after the wrap.
constexpr int kWrapDistance = 0x8000;
// Once the wrapped numbers pass this, the numbers before the wrap are old.
constexpr uint16_t kWrappedQuarter = 0x4000;

}  // namespace

PacketLossStats::PacketLossStats() = default;

PacketLossStats::~PacketLossStats() = default;

void PacketLossStats::AddLostPacket(uint16_t sequence_number) {
  rtc::CritScope lock(&lock_);
  // With 65535 stored, 0 lies 65535 below it and goes to the wrapped set. With 20 stored, 12 lies
  // only 8 below and is merely late.
  if (!lost_packets_buffer_.empty() &&
      static_cast<int>(*lost_packets_buffer_.rbegin()) - static_cast<int>(sequence_number) >
          kWrapDistance) {
    lost_packets_wrapped_buffer_.insert(sequence_number);
  } else {
    lost_packets_buffer_.insert(sequence_number);
  }
  if (lost_packets_buffer_.size() + lost_packets_wrapped_buffer_.size() > kBufferSize ||
      WrappedSetPassedQuarter()) {
    PruneBuffer();
  }
}

int PacketLossStats::GetSingleLossCount() const {
  rtc::CritScope lock(&lock_);
  return ComputeCounts().single_losses;
}

int PacketLossStats::GetMultipleLossEventCount() const {
  rtc::CritScope lock(&lock_);
  return ComputeCounts().multiple_loss_events;
}

int PacketLossStats::GetMultipleLossPacketCount() const {
  rtc::CritScope lock(&lock_);
  return ComputeCounts().multiple_loss_packets;
}

PacketLossStats::Counts PacketLossStats::ComputeCounts() const {
  Counts counts = historic_;
  int run = 0;
  uint16_t last = 0;
  auto count_run = [&counts](int length) {
    if (length == 1) {
      ++counts.single_losses;
    } else if (length > 1) {
      ++counts.multiple_loss_events;
      counts.multiple_loss_packets += length;
    }
  };
  for (const std::set<uint16_t>* set : {&lost_packets_buffer_, &lost_packets_wrapped_buffer_}) {
    for (uint16_t number : *set) {
      // The cast turns 65535 + 1 into 0, so a run goes on from the first set into the second.
      if (run > 0 && number == static_cast<uint16_t>(last + 1)) {
        ++run;
      } else {
        count_run(run);
        run = 1;
      }
      last = number;
    }
  }
  // A run is counted when the next one starts, so the last run must be counted here.
  count_run(run);
  return counts;
}

bool PacketLossStats::WrappedSetPassedQuarter() const {
  return !lost_packets_wrapped_buffer_.empty() &&
         *lost_packets_wrapped_buffer_.rbegin() > kWrappedQuarter;
}

// One run goes even if only the size limit was hit. Once the older set is used up, the swap in
// TakeOldest() empties the wrapped set and ends the loop.
void PacketLossStats::PruneBuffer() {
  do {
    RemoveOldestRun();
  } while (WrappedSetPassedQuarter());
}

// The set before the wrap must not be empty when this is called.
uint16_t PacketLossStats::TakeOldest() {
  const uint16_t oldest = *lost_packets_buffer_.begin();
  lost_packets_buffer_.erase(lost_packets_buffer_.begin());
  // A run continues across the wrap.
  if (lost_packets_buffer_.empty()) std::swap(lost_packets_buffer_, lost_packets_wrapped_buffer_);
  return oldest;
}

void PacketLossStats::RemoveOldestRun() {
  if (lost_packets_buffer_.empty()) std::swap(lost_packets_buffer_, lost_packets_wrapped_buffer_);
  if (lost_packets_buffer_.empty()) return;
  uint16_t last = TakeOldest();
  int run = 1;
  while (!lost_packets_buffer_.empty() &&
         *lost_packets_buffer_.begin() == static_cast<uint16_t>(last + 1)) {
    last = TakeOldest();
    ++run;
  }
  if (run == 1) {
    ++historic_.single_losses;
  } else {
    ++historic_.multiple_loss_events;
    historic_.multiple_loss_packets += run;
  }
}

}  // namespace webrtc
