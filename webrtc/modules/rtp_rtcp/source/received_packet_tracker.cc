/*
 * Tallies events per sequence number and turns them into loss fractions once the entries are old
 * enough. RecordPacket() and RecordFrame() fill two maps under one lock, and Summarize() consumes
 * them, so what one summary has covered is gone for the next. The maps are sorted numerically
 * while sequence numbers wrap, so oldest and newest are found with IsNewerSequenceNumber() rather
 * than by position. The last summarised number carries over, which lets the next summary count a
 * gap at its very start.
 */
#include "webrtc/modules/rtp_rtcp/source/received_packet_tracker.h"

#include <algorithm>
#include <vector>

#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

constexpr size_t kMaxPendingSequenceNumbers = 5000;
constexpr int64_t kMatureAfterMs = 3000;

}  // namespace

// An empty function selects the system clock, so now_ms_ can be called without a check.
ReceivedPacketTracker::ReceivedPacketTracker(std::function<int64_t()> now_ms)
    : now_ms_(now_ms ? std::move(now_ms) : std::function<int64_t()>(&rtc::SystemTimeMillis)) {}

void ReceivedPacketTracker::SetMode(int mode) {
  rtc::CritScope lock(&lock_);
  mode_ = mode;
}

void ReceivedPacketTracker::RecordPacket(uint16_t sequence_number, int kind) {
  // Read before the lock is taken, so the supplied clock function does not run under lock_.
  const int64_t now_ms = now_ms_();
  rtc::CritScope lock(&lock_);
  // Tested before the insertion, so the map can reach 5001 entries. Beyond that, events of numbers
  // already present are dropped too.
  if (sequence_table_.size() > kMaxPendingSequenceNumbers) return;
  Entry& entry = sequence_table_[sequence_number];
  if (kind == kArrived) {
    ++entry.counts[0];
    // Zero means no arrival so far: the first one only sets the starting point for the next
    // interval.
    if (last_kind1_time_ms_ != 0) {
      const int32_t interval = static_cast<int32_t>(now_ms - last_kind1_time_ms_);
      longest_kind1_interval_ms_ = std::max(longest_kind1_interval_ms_, interval);
      // -1 means that no interval has been measured since the last reset, so the first one is
      // taken whatever its length.
      if (shortest_kind1_interval_ms_ == -1 || shortest_kind1_interval_ms_ > interval)
        shortest_kind1_interval_ms_ = interval;
    }
    last_kind1_time_ms_ = now_ms;
  } else if (kind >= kArrivedOtherPath && kind <= kRecovered) {
    ++entry.counts[kind - 1];
  }
  // Each event renews the time, so a number matures 3 s after its latest event, not its first.
  entry.time_ms = now_ms;
}

void ReceivedPacketTracker::RecordFrame(uint16_t picture_id, int value) {
  rtc::CritScope lock(&lock_);
  frame_table_[picture_id] = value;
}

void ReceivedPacketTracker::SummarizeFrames(PacketTrackerSummary* summary) {
  if (frame_table_.empty()) return;
  // For 65534, 65535, 1 and 2 the map begins at 1, but the search ends with oldest 65534 and
  // newest 2: span 5, 4 decoded, loss 0.2.
  uint16_t newest = frame_table_.begin()->first;
  uint16_t oldest = newest;
  for (const auto& frame : frame_table_) {
    if (IsNewerSequenceNumber(frame.first, newest)) newest = frame.first;
    if (IsNewerSequenceNumber(oldest, frame.first)) oldest = frame.first;
  }
  const uint16_t span = static_cast<uint16_t>(newest - oldest + 1);
  const int decoded = static_cast<int>(frame_table_.size());
  // A range of all 65536 ids makes the 16-bit span 0, which must not be divided by.
  if (span != 0) summary->frame_loss = static_cast<float>(span - decoded) / span;
  summary->decoded_frames = decoded;
  frame_table_.clear();
}

int ReceivedPacketTracker::Summarize(PacketTrackerSummary* summary) {
  const int64_t now_ms = now_ms_();
  rtc::CritScope lock(&lock_);
  if (mode_ == 1 || mode_ == 2) {
    if (mode_ == 2) SummarizeFrames(summary);
    // Entries are taken in numeric order up to the first young one that is
    // newer than the last summary; older leftovers are dropped.
    std::vector<std::pair<uint16_t, Entry>> collected;
    auto it = sequence_table_.begin();
    while (it != sequence_table_.end()) {
      // Before any summary every number counts as newer: a first summary of
      // numbers above 32768 must not drop them as old.
      const bool newer = !has_summarised_ || IsNewerSequenceNumber(it->first, last_summarised_);
      if (newer) {
        // An entry exactly 3000 ms old still waits. Stopping here, not skipping, also leaves the
        // higher numbers for a later summary.
        if (it->second.time_ms + kMatureAfterMs >= now_ms) break;
        collected.push_back(*it);
      }
      it = sequence_table_.erase(it);
    }
    // The arrival intervals are not reset on this path and go on into the next summary.
    if (collected.empty()) return -1;

    // After a summary up to 19, a lone 22 gives start 20 and span 3, so 20 and 21 count as lost
    // although they have no entries.
    const uint16_t start =
        has_summarised_ ? static_cast<uint16_t>(last_summarised_ + 1) : collected.front().first;
    uint16_t newest = collected.front().first;
    uint16_t oldest = start;
    uint32_t kind_counts[4] = {};
    uint32_t kind1_or_2 = 0;
    uint32_t kind1_2_or_4 = 0;
    for (const auto& item : collected) {
      if (IsNewerSequenceNumber(item.first, newest)) newest = item.first;
      // In a first summary across the wrap, start is the numerically lowest entry, say 0, and
      // 65534 then moves oldest back.
      if (IsNewerSequenceNumber(oldest, item.first)) oldest = item.first;
      const uint32_t* counts = item.second.counts;
      // Adds one per number, however many events of that kind it had, so duplicates cannot push a
      // fraction above 1.
      for (int kind = 0; kind < 4; ++kind) kind_counts[kind] += counts[kind] != 0;
      kind1_or_2 += counts[0] != 0 || counts[1] != 0;
      kind1_2_or_4 += counts[0] != 0 || counts[1] != 0 || counts[3] != 0;
    }
    last_summarised_ = newest;
    has_summarised_ = true;
    const uint16_t span = static_cast<uint16_t>(newest - oldest + 1);
    if (span == 0) return -1;
    for (int kind = 0; kind < 4; ++kind)
      summary->kind_fraction[kind] = static_cast<float>(kind_counts[kind] & 0xFFFF) / span;
    summary->without_kind1 = static_cast<float>(span - (kind_counts[0] & 0xFFFF)) / span;
    summary->without_kind1_or_2 = static_cast<float>(span - (kind1_or_2 & 0xFFFF)) / span;
    summary->without_kind1_2_or_4 = static_cast<float>(span - (kind1_2_or_4 & 0xFFFF)) / span;
    summary->span = span;
  }
  // Reached in the other modes as well, which report intervals alone.
  summary->longest_kind1_interval_ms = longest_kind1_interval_ms_;
  summary->shortest_kind1_interval_ms = shortest_kind1_interval_ms_;
  longest_kind1_interval_ms_ = 0;
  shortest_kind1_interval_ms_ = -1;
  return 0;
}

}  // namespace webrtc
