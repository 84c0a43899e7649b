#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_CHAIN_STATS_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_CHAIN_STATS_IMPL_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/audio_chain_stats.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The process-wide audio delay statistics: the uplink delay from an
// encoded frame to its packet's send, and per SSRC the downlink delay from
// a packet's arrival to the jitter buffer. Each side sums one second of
// samples into a summary, logged every 5 s; the first call of each side
// only notes the time. Uplink and downlink have a lock each.
class AudioChainStatsImpl : public AudioChainStats {
 public:
  // The one instance of the process, on the real-time clock.
  static AudioChainStatsImpl* Global();

  explicit AudioChainStatsImpl(Clock* clock);
  ~AudioChainStatsImpl() override;
  AudioChainStatsImpl(const AudioChainStatsImpl&) = delete;
  AudioChainStatsImpl& operator=(const AudioChainStatsImpl&) = delete;

  // An encoded frame with payload left the coding module at `time_ms`.
  void RecordEncodedFrame(uint32_t rtp_timestamp, uint32_t time_ms);
  // An encoded frame without payload; counted without the lock.
  void CountEmptyFrame();
  // The RTP sender added its random offset: the frame's time follows its
  // key to `timestamp_offset` + `capture_timestamp`.
  void RebaseTimestamp(uint32_t timestamp_offset, uint32_t capture_timestamp) override;
  void AudioUplinkDelayMS(uint32_t rtp_timestamp, int64_t send_time_ms, uint32_t ssrc) override;
  void GetUplinkSummary(int32_t* min_ms, int32_t* average_ms, int32_t* max_ms,
                        uint32_t* ssrc) const;
  // Back to the state at start.
  void ResetUplink();
  // How many encoded frames wait for their packet's send.
  size_t PendingFrames() const;

  void AudioDownlinkDelayMS(int32_t delay_ms, uint32_t ssrc);
  // False, writing nothing, when `ssrc` has no record.
  bool GetDownlinkSummary(uint32_t ssrc, int32_t* max_ms, int32_t* min_ms,
                          int32_t* average_ms) const;
  // Forgets `ssrc`; with no record left the downlink timers restart.
  void RemoveDownlink(uint32_t ssrc);

 private:
  static constexpr int64_t kSummaryIntervalMs = 999;
  static constexpr int64_t kLogIntervalMs = 4999;
  static constexpr size_t kMaxPendingFrames = 2;

  struct UplinkSummary {
    uint32_t ssrc = 0;
    int32_t min_ms = 0;
    int32_t max_ms = 0;
    int32_t average_ms = -1;
  };
  struct DownlinkRecord {
    int32_t sum_ms = 0;
    int32_t count = 0;
    int32_t max_ms = 0;
    int32_t min_ms = -1;
    int32_t reported_max_ms = 0;
    int32_t reported_average_ms = 0;
    int32_t reported_min_ms = -1;
  };

  Clock* const clock_;
  std::atomic<uint32_t> empty_frames_{0};

  rtc::CriticalSection uplink_lock_;
  std::map<uint32_t, uint32_t> pending_frames_ RTC_GUARDED_BY(uplink_lock_);
  std::vector<int32_t> samples_ RTC_GUARDED_BY(uplink_lock_);
  UplinkSummary uplink_ RTC_GUARDED_BY(uplink_lock_);
  int64_t uplink_summary_ms_ RTC_GUARDED_BY(uplink_lock_) = 0;
  int64_t uplink_log_ms_ RTC_GUARDED_BY(uplink_lock_) = 0;

  rtc::CriticalSection downlink_lock_;
  std::map<uint32_t, DownlinkRecord> downlink_ RTC_GUARDED_BY(downlink_lock_);
  int64_t downlink_summary_ms_ RTC_GUARDED_BY(downlink_lock_) = 0;
  int64_t downlink_log_ms_ RTC_GUARDED_BY(downlink_lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_CHAIN_STATS_IMPL_H_
