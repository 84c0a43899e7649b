#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_ABS_SEND_TIME_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_ABS_SEND_TIME_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_control.h"
#include "webrtc/modules/remote_bitrate_estimator/inter_arrival.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_detector.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/remote_bitrate_estimator.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/rate_statistics.h"

namespace webrtc {

class Clock;
class RemoteBitrateObserver;

// The receive-side estimator for streams that carry the absolute send time:
// one delay detector over all streams, and probe clusters at the start that
// set the estimate at once. Works per packet; the observer is called with no
// lock held. Packets must come from one thread.
class RemoteBitrateEstimatorAbsSendTime : public RemoteBitrateEstimator {
 public:
  // `observer`, `clock` and the process's `enable_audio_bw_adpt` switch
  // (null: off) are borrowed and outlive the estimator.
  RemoteBitrateEstimatorAbsSendTime(RemoteBitrateObserver* observer, const Clock* clock,
                                    const std::atomic<int>* audio_bw_adaptation);
  RemoteBitrateEstimatorAbsSendTime(const RemoteBitrateEstimatorAbsSendTime&) = delete;
  RemoteBitrateEstimatorAbsSendTime& operator=(const RemoteBitrateEstimatorAbsSendTime&) = delete;
  ~RemoteBitrateEstimatorAbsSendTime() override;

  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;
  // Drops packets without the absolute send time.
  void IncomingPacket(int64_t arrival_time_ms, size_t payload_size, const RtpHeaderInfo& header) override;
  void RemoveStream(uint32_t ssrc) override;
  bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const override;
  void SetMinBitrate(int min_bitrate_bps) override;
  // Nothing to do periodically: 1000 ms, and Process does nothing.
  int64_t TimeUntilNextProcess() override { return 1000; }
  void Process() override {}

 private:
  struct Probe {
    int64_t send_time_ms;
    int64_t recv_time_ms;
    size_t payload_size;
  };
  // Probes sent at one spacing: mean deltas, mean size and how many deltas.
  struct Cluster {
    int SendBitrateBps() const;
    int RecvBitrateBps() const;
    int ProbeBitrateBps() const;

    float send_mean_ms = 0.0f;
    float recv_mean_ms = 0.0f;
    size_t mean_size = 0;
    int count = 0;
    int num_above_min_delta = 0;
  };

  void IncomingPacketInfo(int64_t arrival_time_ms, uint32_t send_time_24bits, size_t payload_size, uint32_t ssrc);
  // Stores a probe and tries the clusters; true when they set the estimate.
  bool OnProbe(int64_t send_time_ms, int64_t arrival_time_ms, size_t payload_size, int64_t now_ms)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  std::vector<Cluster> ComputeClusters() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  const Cluster* FindBestProbe(const std::vector<Cluster>& clusters) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  bool IsBitrateImproving(int probe_bitrate_bps) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void TimeoutStreams(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  std::vector<uint32_t> Ssrcs() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  const Clock* const clock_;
  RemoteBitrateObserver* const observer_;
  // Touched on the packet thread only, before the lock is taken.
  RateStatistics incoming_bitrate_{1000, RateStatistics::kBpsScale};
  bool incoming_bitrate_initialized_ = false;
  bool first_packet_recorded_ = false;

  rtc::CriticalSection lock_;
  std::unique_ptr<InterArrival> inter_arrival_ RTC_GUARDED_BY(lock_);
  std::unique_ptr<OveruseEstimator> estimator_ RTC_GUARDED_BY(lock_);
  OveruseDetector detector_ RTC_GUARDED_BY(lock_);
  std::deque<Probe> probes_ RTC_GUARDED_BY(lock_);
  size_t total_probes_received_ RTC_GUARDED_BY(lock_) = 0;
  int64_t first_packet_time_ms_ RTC_GUARDED_BY(lock_) = -1;
  int64_t last_update_ms_ RTC_GUARDED_BY(lock_) = -1;
  std::map<uint32_t, int64_t> ssrcs_ RTC_GUARDED_BY(lock_);  // SSRC -> last packet time (ms).
  AimdRateControl remote_rate_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_ESTIMATOR_ABS_SEND_TIME_H_
