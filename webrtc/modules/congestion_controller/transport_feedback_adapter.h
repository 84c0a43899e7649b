#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_TRANSPORT_FEEDBACK_ADAPTER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_TRANSPORT_FEEDBACK_ADAPTER_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/congestion_controller/loss_differentiation.h"
#include "webrtc/modules/congestion_controller/send_time_history.h"
#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"
#include "webrtc/modules/congestion_controller/twcc_packet_loss_tracker.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

class Clock;
namespace rtcp {
class TransportFeedback;
}

// Told of every packet registered with the adapter and of every feedback's records.
class PacketFeedbackObserver {
 public:
  virtual void OnPacketAdded(uint32_t ssrc, uint16_t sequence_number) = 0;
  virtual void OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) = 0;

 protected:
  virtual ~PacketFeedbackObserver() = default;
};

// Records packets as the pacer takes them, stamps them when they leave and
// matches transport-wide feedback against them; keeps the loss rates and the
// congestion/background split of the losses. Thread-safe.
class TransportFeedbackAdapter {
 public:
  // The long tracker covers 3000 ms, the short one 1000 ms; either may be
  // null where no tracker is available, leaving its loss rate at 0.
  TransportFeedbackAdapter(const Clock* clock, bool enable_new_gcc,
                           std::unique_ptr<TwccPacketLossTracker> long_tracker,
                           std::unique_ptr<TwccPacketLossTracker> short_tracker);
  TransportFeedbackAdapter(const TransportFeedbackAdapter&) = delete;
  TransportFeedbackAdapter& operator=(const TransportFeedbackAdapter&) = delete;

  void AddPacket(uint32_t ssrc, uint16_t sequence_number, size_t length, const PacedPacketInfo& pacing_info);
  void OnSentPacket(uint16_t sequence_number, int64_t send_time_ms);
  void SetTransportOverhead(int transport_overhead_bytes);
  void SetNetworkIds(uint16_t local_id, uint16_t remote_id);

  void RegisterPacketFeedbackObserver(PacketFeedbackObserver* observer);
  // Removes the first registration of `observer`; unknown observers change nothing.
  void DeRegisterPacketFeedbackObserver(PacketFeedbackObserver* observer);

  void OnTransportFeedback(const rtcp::TransportFeedback& feedback);
  // The records of the latest feedback, in transport sequence order.
  std::vector<SentPacketFeedback> TakeFeedbackRecords() const;

  float congestion_loss_ratio() const;
  float background_loss_ratio() const;
  int32_t congested() const;
  float loss_rate() const;
  float short_loss_rate() const;
  float average_loss_rate() const;

  // Forgets the time base and the loss split (the loss rates are kept); for a
  // new feedback sender.
  void ResetLossState();

  // The step from one feedback base time to the next, taking the shorter way
  // around the 24-bit wrap of the 64 ms ticks.
  static int64_t BaseTimeStepUs(int64_t timestamp_us, int64_t last_timestamp_us);

 private:
  std::vector<SentPacketFeedback> GetPacketFeedbackVector(const rtcp::TransportFeedback& feedback);
  void UpdateLossRates(const std::vector<SentPacketFeedback>& records) RTC_EXCLUSIVE_LOCKS_REQUIRED(observers_lock_);

  const Clock* const clock_;
  const bool send_side_bwe_with_overhead_;
  const bool enable_new_gcc_;

  rtc::CriticalSection lock_;
  int transport_overhead_bytes_ RTC_GUARDED_BY(lock_) = 0;
  SendTimeHistory send_time_history_ RTC_GUARDED_BY(lock_);
  int64_t current_offset_ms_ RTC_GUARDED_BY(lock_) = -1;
  int64_t last_timestamp_us_ RTC_GUARDED_BY(lock_) = -1;
  std::vector<SentPacketFeedback> last_packet_feedback_vector_ RTC_GUARDED_BY(lock_);
  uint16_t local_net_id_ RTC_GUARDED_BY(lock_) = 0;
  uint16_t remote_net_id_ RTC_GUARDED_BY(lock_) = 0;
  LossDifferentiation loss_differentiation_ RTC_GUARDED_BY(lock_);

  rtc::CriticalSection observers_lock_;
  std::vector<PacketFeedbackObserver*> observers_ RTC_GUARDED_BY(observers_lock_);
  const std::unique_ptr<TwccPacketLossTracker> long_tracker_;
  const std::unique_ptr<TwccPacketLossTracker> short_tracker_;
  float loss_rate_ RTC_GUARDED_BY(observers_lock_) = 0.0f;
  float short_loss_rate_ RTC_GUARDED_BY(observers_lock_) = 0.0f;
  float average_loss_rate_ RTC_GUARDED_BY(observers_lock_) = 0.0f;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_TRANSPORT_FEEDBACK_ADAPTER_H_
