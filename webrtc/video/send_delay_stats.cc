/*
 * Measures how long packets wait between being handed to the transport and leaving the socket.
 * OnSendPacket stores a pending entry for a registered SSRC, OnSentPacket consumes it and adds the
 * difference to that SSRC's counter, and the destructor turns the counters into histogram samples
 * and log lines. AddSsrcs has to come first, because packets of an unregistered SSRC are ignored
 * without being counted as skipped.
 */
#include "webrtc/video/send_delay_stats.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// Packets pending longer than this are given up as old.
constexpr int64_t kMaxSentPacketDelayMs = 11000;
constexpr size_t kMaxPacketMapSize = 2000;
constexpr size_t kMaxSsrcsBeforeIgnoring = 50;
constexpr int kMinIntervalValuesForHistogram = 5;

}  // namespace

SendDelayStats::SendDelayStats(const Clock* clock) : clock_(clock) {}

SendDelayStats::~SendDelayStats() {
  rtc::MutexLock lock(&mutex_);
  if (num_old_packets_ > 0 || num_skipped_packets_ > 0) {
    RTC_LOG(LS_WARNING) << "Delay stats: number of old packets " << num_old_packets_
                        << ", skipped packets " << num_skipped_packets_
                        << ". Number of streams " << send_delay_counters_.size();
  }
  for (const auto& entry : send_delay_counters_) {
    const IntervalStats stats = entry.second->GetStats();
    // A stream with fewer than five interval samples gets neither a histogram entry nor a log
    // line, since its average would rest on too little data.
    if (stats.num_samples < kMinIntervalValuesForHistogram) continue;
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.SendDelayInMs", stats.average);
    RTC_LOG(LS_INFO) << "WebRTC.Video.SendDelayInMs, " << stats.ToString();
  }
}

void SendDelayStats::AddSsrcs(const std::vector<uint32_t>& ssrcs) {
  rtc::MutexLock lock(&mutex_);
  if (ssrcs_.size() > kMaxSsrcsBeforeIgnoring) return;
  ssrcs_.insert(ssrcs.begin(), ssrcs.end());
}

void SendDelayStats::OnSendPacket(uint16_t packet_id, int64_t capture_time_ms, uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  if (ssrcs_.find(ssrc) == ssrcs_.end()) return;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  RemoveOld(now_ms);
  // The size is tested before inserting, so at 2000 entries one more is still stored, and skipping
  // starts at 2001.
  if (packets_.size() > kMaxPacketMapSize) {
    ++num_skipped_packets_;
    return;
  }
  packets_.emplace(packet_id, Packet{ssrc, capture_time_ms, now_ms});
}

bool SendDelayStats::OnSentPacket(int packet_id, int64_t time_ms) {
  // Cast to 16 bits, -1 would become 65535, which is a valid packet id.
  if (packet_id == -1) return false;
  rtc::MutexLock lock(&mutex_);
  auto it = packets_.find(static_cast<uint16_t>(packet_id));
  if (it == packets_.end()) return false;
  CounterOf(it->second.ssrc)->Add(static_cast<int32_t>(time_ms - it->second.send_time_ms));
  packets_.erase(it);
  return true;
}

void SendDelayStats::RemoveOld(int64_t now_ms) {
  // The front of the map is the oldest id in wrap-around order, so the loop stops at the first
  // entry that is still young. A packet sent at 1000 ms goes from 12000 ms on.
  while (!packets_.empty() &&
         now_ms - packets_.begin()->second.send_time_ms >= kMaxSentPacketDelayMs) {
    packets_.erase(packets_.begin());
    ++num_old_packets_;
  }
}

AverageIntervalCounter* SendDelayStats::CounterOf(uint32_t ssrc) {
  std::unique_ptr<AverageIntervalCounter>& counter = send_delay_counters_[ssrc];
  if (!counter) counter = std::make_unique<AverageIntervalCounter>(clock_, nullptr, false);
  return counter.get();
}

}  // namespace webrtc
