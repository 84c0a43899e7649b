#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_ESTIMATOR_PROXY_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_ESTIMATOR_PROXY_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/sequence_number_unwrapper.h"
#include "webrtc/modules/rtp_rtcp/include/remote_bitrate_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/transport_feedback_sender_interface.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/process_thread_waker.h"

namespace webrtc {

class Clock;
namespace rtcp {
class TransportFeedback;
}

// The receive side of transport-wide congestion control: records when each
// transport-wide numbered packet arrived and sends the arrivals back as
// feedback, every 250 ms at low bitrates down to every 50 ms. Until the
// first such packet arrives (a call that only sends) a pass would build
// nothing: Process then waits, and that packet wakes its thread (after the
// lock). Thread-safe; feedback is sent with no lock held.
class RemoteEstimatorProxy : public RemoteBitrateEstimator {
 public:
  RemoteEstimatorProxy(const Clock* clock, TransportFeedbackSenderInterface* feedback_sender);
  RemoteEstimatorProxy(const RemoteEstimatorProxy&) = delete;
  RemoteEstimatorProxy& operator=(const RemoteEstimatorProxy&) = delete;
  ~RemoteEstimatorProxy() override = default;

  // Records the packet's arrival when it carries a transport sequence number.
  void IncomingPacket(int64_t arrival_time_ms, size_t payload_size, const RtpHeaderInfo& header) override;
  // Sets the feedback interval for the available `bitrate_bps` (50 to 250 ms).
  void OnBitrateChanged(int bitrate_bps);

  // The estimator operations that have nothing to do here: the sender estimates.
  void OnRttUpdate(int64_t /*avg_rtt_ms*/, int64_t /*max_rtt_ms*/) override {}
  void RemoveStream(uint32_t /*ssrc*/) override {}
  void SetMinBitrate(int /*min_bitrate_bps*/) override {}
  bool LatestEstimate(std::vector<uint32_t>* /*ssrcs*/, uint32_t* /*bitrate_bps*/) const override { return false; }

  // The wait of a pass before the first packet (the packet wakes it sooner).
  static constexpr int64_t kNoPacketWaitMs = 60000;

  int64_t TimeUntilNextProcess() override;
  // Sends feedback for everything recorded since the last feedback.
  void Process() override;
  void ProcessThreadAttached(ProcessThread* process_thread) override;

  int64_t send_interval_ms() const;

 private:
  void OnPacketArrival(uint16_t sequence_number, int64_t arrival_time_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  bool BuildFeedbackPacket(rtcp::TransportFeedback* feedback);

  const Clock* const clock_;
  TransportFeedbackSenderInterface* const feedback_sender_;
  int64_t last_process_time_ms_ = -1;

  rtc::CriticalSection lock_;
  uint32_t media_ssrc_ RTC_GUARDED_BY(lock_) = 0;
  uint8_t feedback_sequence_ RTC_GUARDED_BY(lock_) = 0;
  SequenceNumberUnwrapper unwrapper_ RTC_GUARDED_BY(lock_);
  int64_t window_start_seq_ RTC_GUARDED_BY(lock_) = -1;
  std::map<int64_t, int64_t> packet_arrival_times_ RTC_GUARDED_BY(lock_);
  int64_t send_interval_ms_ RTC_GUARDED_BY(lock_) = 100;
  // The process thread was told kNoPacketWaitMs: nothing had arrived.
  bool waits_for_packet_ RTC_GUARDED_BY(lock_) = false;

  // Woken after lock_ is released.
  ProcessThreadWaker waker_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_ESTIMATOR_PROXY_H_
