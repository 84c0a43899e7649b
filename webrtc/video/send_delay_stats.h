#ifndef WEBRTC_VIDEO_SEND_DELAY_STATS_H_
#define WEBRTC_VIDEO_SEND_DELAY_STATS_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/video/stats_counter.h"

namespace webrtc {

class Clock;

// How long video packets take from being handed to the transport until
// they leave the socket, per SSRC; the average goes to a histogram when the
// statistics are destroyed. The video send streams give it to their RTP
// senders as send-packet observer; the call tells it when a packet left.
// Thread-safe (pacer and network threads).
class SendDelayStats : public SendPacketObserver {
 public:
  explicit SendDelayStats(const Clock* clock);
  ~SendDelayStats() override;
  SendDelayStats(const SendDelayStats&) = delete;
  SendDelayStats& operator=(const SendDelayStats&) = delete;

  // The media SSRCs of a video send stream; ignored once more than 50 are
  // known (one batch may pass 50).
  void AddSsrcs(const std::vector<uint32_t>& ssrcs);
  // A packet of a known SSRC handed to the transport.
  void OnSendPacket(uint16_t packet_id, int64_t capture_time_ms, uint32_t ssrc) override;
  // The packet left the socket at `time_ms`; false for id -1 or a packet
  // not pending.
  bool OnSentPacket(int packet_id, int64_t time_ms);

 private:
  // Transport-wide sequence numbers in wrap-around order.
  struct SequenceNumberOlderThan {
    bool operator()(uint16_t a, uint16_t b) const {
      const uint16_t distance = static_cast<uint16_t>(b - a);
      if (distance == 0x8000) return a < b;
      return distance != 0 && distance < 0x8000;
    }
  };
  struct Packet {
    uint32_t ssrc;
    int64_t capture_time_ms;
    int64_t send_time_ms;
  };

  void RemoveOld(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  AverageIntervalCounter* CounterOf(uint32_t ssrc) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const Clock* const clock_;
  rtc::Mutex mutex_;
  std::set<uint32_t> ssrcs_ RTC_GUARDED_BY(mutex_);
  std::map<uint16_t, Packet, SequenceNumberOlderThan> packets_ RTC_GUARDED_BY(mutex_);
  int64_t num_old_packets_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t num_skipped_packets_ RTC_GUARDED_BY(mutex_) = 0;
  std::map<uint32_t, std::unique_ptr<AverageIntervalCounter>> send_delay_counters_
      RTC_GUARDED_BY(mutex_);
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_SEND_DELAY_STATS_H_
