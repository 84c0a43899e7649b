#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVED_PACKET_TRACKER_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVED_PACKET_TRACKER_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <utility>

#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// A summary of what happened to the sequence numbers since the last one.
struct PacketTrackerSummary {
  float kind_fraction[4] = {};       // With an event of kind 1, 2, 3, 4.
  float without_kind1 = 0;           // Never arrived.
  float without_kind1_or_2 = 0;      // Arrived by neither path.
  float without_kind1_2_or_4 = 0;    // Neither arrived nor recovered.
  int32_t longest_kind1_interval_ms = 0;
  int32_t shortest_kind1_interval_ms = -1;
  uint16_t span = 0;                 // Sequence numbers covered.
  float frame_loss = 0;              // Mode 2: picture ids missing.
  int decoded_frames = 0;            // Mode 2.
};

// A per-stream tally of the events of each sequence number: 1 arrived,
// 2 arrived by a second path, 3 protection packet, 4 recovered. Entries are
// summarised once 3 s old. Mode 1 (audio) or 2 (video, adds decoded frames).
class ReceivedPacketTracker {
 public:
  static constexpr int kArrived = 1;
  static constexpr int kArrivedOtherPath = 2;
  static constexpr int kProtection = 3;
  static constexpr int kRecovered = 4;

  // `now_ms` gives the time in ms; by default rtc::SystemTimeMillis.
  explicit ReceivedPacketTracker(std::function<int64_t()> now_ms = {});
  ReceivedPacketTracker(const ReceivedPacketTracker&) = delete;
  ReceivedPacketTracker& operator=(const ReceivedPacketTracker&) = delete;

  void SetMode(int mode);
  // Ignored while more than 5000 sequence numbers are pending.
  void RecordPacket(uint16_t sequence_number, int kind);
  void RecordFrame(uint16_t picture_id, int value);
  // 0 when `summary` was written, -1 when nothing had matured.
  int Summarize(PacketTrackerSummary* summary);

 private:
  struct Entry {
    uint32_t counts[4] = {};
    int64_t time_ms = 0;
  };

  void SummarizeFrames(PacketTrackerSummary* summary) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  const std::function<int64_t()> now_ms_;
  rtc::CriticalSection lock_;
  std::map<uint16_t, Entry> sequence_table_ RTC_GUARDED_BY(lock_);
  std::map<uint16_t, int> frame_table_ RTC_GUARDED_BY(lock_);
  int mode_ RTC_GUARDED_BY(lock_) = 0;
  int32_t longest_kind1_interval_ms_ RTC_GUARDED_BY(lock_) = 0;
  int32_t shortest_kind1_interval_ms_ RTC_GUARDED_BY(lock_) = -1;
  int64_t last_kind1_time_ms_ RTC_GUARDED_BY(lock_) = 0;
  uint16_t last_summarised_ RTC_GUARDED_BY(lock_) = 0;
  bool has_summarised_ RTC_GUARDED_BY(lock_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RECEIVED_PACKET_TRACKER_H_
