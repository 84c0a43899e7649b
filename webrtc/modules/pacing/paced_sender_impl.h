#ifndef WEBRTC_MODULES_PACING_PACED_SENDER_IMPL_H_
#define WEBRTC_MODULES_PACING_PACED_SENDER_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <optional>

#include "webrtc/modules/congestion_controller/probe_cluster_pacer.h"
#include "webrtc/modules/congestion_controller/rtp/pacer_controls.h"
#include "webrtc/modules/pacing/alr_detector.h"
#include "webrtc/modules/pacing/bitrate_prober.h"
#include "webrtc/modules/pacing/byte_budget.h"
#include "webrtc/modules/pacing/pacer_packet_queue.h"
#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/system_wrappers/include/process_thread_waker.h"

namespace webrtc {

class Clock;

// The pacer: the RTP senders queue packet descriptors with InsertPacket, and
// every few milliseconds Process (on the call's "PacerThread") releases as
// many as the media budget allows, in priority order, through the packet
// sender; it also sends padding, drives probe clusters and feeds the
// application-limited region detector. With the BBR switch on, padding is
// held back while the outstanding bytes reach the congestion window. One
// lock covers all state; it is released while the packet sender sends.
// It is the probe controller's ProbeClusterPacer and the BBR controller's
// PacerControls.
class PacedSenderImpl : public PacedSender, public Module, public ProbeClusterPacer, public PacerControls {
 public:
  // Sends what the pacer releases (the packet router).
  class PacketSender {
   public:
    virtual bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                                  bool retransmission, const PacedPacketInfo& pacing_info) = 0;
    // The padding bytes sent.
    virtual size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) = 0;

   protected:
    virtual ~PacketSender() = default;
  };

  // The process-wide switches read here, borrowed from their owner; null
  // means 0. Read relaxed at every use.
  struct Switches {
    const std::atomic<int>* enable_bbr = nullptr;
    const std::atomic<int>* enable_audio_bw_adpt = nullptr;
  };

  static constexpr float kDefaultPaceMultiplier = 2.5f;
  static constexpr int64_t kMaxQueueLengthMs = 2000;
  static constexpr int64_t kMaxIntervalTimeMs = 30;
  static constexpr int64_t kMinPacketLimitMs = 5;
  static constexpr int64_t kPausedProcessIntervalMs = 3600000;
  // With nothing queued, no probe and no padding wanted the pacer has nothing
  // to do every 5 ms: it looks in as often as a pass can credit its budgets
  // (so a debt is paid off as before), and a packet, a probe cluster or a
  // padding rate wakes it at once. Once the application-limited region
  // detector has settled too (2 s without bytes sent) those looks change
  // nothing: the pacer sleeps until something wakes it, and the first pass
  // after makes up the looks it skipped (their samples of the detector and
  // the budgets' last credit), so that it leaves the state they would have.
  static constexpr int64_t kIdleProcessIntervalMs = kMaxIntervalTimeMs;
  // With nothing queued and padding wanted but its budget in debt (a frame
  // just went out), the 5 ms passes until the debt is paid off only credit
  // the budgets and sample the detector: the pacer waits for the first pass
  // that can pad, and that pass (or one a packet or a rate wakes) makes up
  // the passes skipped. At most a budget window's worth of passes.
  static constexpr int64_t kMaxDebtPasses = ByteBudget::kWindowMs / kMinPacketLimitMs;
  static constexpr int64_t kAsleepProcessIntervalMs = 3600000;
  static constexpr int64_t kLongQueueMs = 250;
  static constexpr size_t kLongQueuePackets = 250;
  static constexpr int kMinPaddingRequestBytes = 200;

  PacedSenderImpl(const Clock* clock, PacketSender* packet_sender, const Switches& switches);
  ~PacedSenderImpl() override;
  PacedSenderImpl(const PacedSenderImpl&) = delete;
  PacedSenderImpl& operator=(const PacedSenderImpl&) = delete;

  // Module, on the process thread.
  int64_t TimeUntilNextProcess() override;
  void Process() override;
  void ProcessThreadAttached(ProcessThread* process_thread) override;

  void CreateProbeCluster(int bitrate_bps) override;
  void Pause();
  void Resume();
  void SetEstimatedBitrate(uint32_t bitrate_bps);
  void SetSendBitrateLimits(int min_send_bitrate_bps, int max_padding_bitrate_bps);
  // The BBR controller's rates; a pacing rate of 0 keeps the old one.
  void SetPacingRates(uint32_t pacing_rate_bps, uint32_t padding_rate_bps) override;
  // -1 clears the window; other sizes are scaled by the pacing factor.
  void SetCongestionWindow(int64_t congestion_window_bytes) override;
  void UpdateOutstandingData(int64_t outstanding_bytes) override;
  // A window is set and the outstanding bytes reach it.
  bool Congested() const;
  void SetPacingFactor(float pacing_factor);
  void SetQueueTimeLimit(int64_t limit_ms);

  // PacedSender; a negative capture time is now.
  void InsertPacket(int priority, uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                    size_t bytes, bool retransmission) override;

  // The oldest packet waited more than 250 ms, or more than 250 are queued.
  bool QueueInMs() const;
  int64_t OldestPacketWaitTimeMs() const;
  size_t QueueSizePackets() const;
  // -1 before the first packet is sent.
  int64_t FirstSentPacketTimeMs() const;
  // The time the queued bytes take at the pacing rate; 0 without a rate.
  int64_t ExpectedQueueTimeMs() const;
  // Both readers first make up the passes skipped until now.
  std::optional<int64_t> GetApplicationLimitedRegionStartTime() override;
  int64_t AverageQueueTimeMs();
  float GetExceedSentRatio();
  int64_t outstanding_bytes() const;
  int64_t congestion_window_bytes() const;

 private:
  int SwitchValue(const std::atomic<int>* value) const {
    return value ? value->load(std::memory_order_relaxed) : 0;
  }
  void UpdateBudgetWithElapsedTime(int64_t delta_time_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void UpdateBudgetWithBytesSent(size_t bytes) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void SetPacingBitrateFromEstimate() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  bool SendPacket(const PacerPacketQueue::Packet& packet, const PacedPacketInfo& pacing_info)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  size_t SendPadding(size_t padding_bytes, const PacedPacketInfo& pacing_info) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  bool CongestedLocked() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Nothing queued, no probe running, no padding wanted, and a process
  // thread that a packet or a rate can wake.
  bool IdleLocked() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // An asleep pacer's idle looks before `now_us`, each kIdleProcessIntervalMs
  // after the one before: the detector's samples of those within its window
  // (and the one before it, whose expected bytes then leave the window), and
  // the time of the last as the last budget update.
  void MakeUpIdleLooksLocked(int64_t now_us) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // The 5 ms passes that would leave the padding budget in debt, after the
  // last pass; 0 when the next pass may have work.
  int64_t DebtPassesLocked() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // The skipped debt passes before `now_us`, each kMinPacketLimitMs after the
  // one before: their credit of the budgets and their samples of the detector.
  // Those after stay owed.
  void MakeUpDebtPassesLocked(int64_t now_us) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Makes up what the passes skipped so far did, before something they
  // read changes; true when the pacer waits out a debt and is to be woken
  // to take its next interval again.
  bool MakeUpSkippedPassesLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  const Clock* const clock_;
  PacketSender* const packet_sender_;
  const Switches switches_;
  // Has the process thread ask for the next interval now.
  ProcessThreadWaker waker_;
  rtc::CriticalSection lock_;
  AlrDetector alr_detector_ RTC_GUARDED_BY(lock_);
  BitrateProber prober_ RTC_GUARDED_BY(lock_);
  bool paused_ RTC_GUARDED_BY(lock_) = false;
  ByteBudget media_budget_ RTC_GUARDED_BY(lock_){0};
  ByteBudget padding_budget_ RTC_GUARDED_BY(lock_){0};
  bool probing_send_failure_ RTC_GUARDED_BY(lock_) = false;
  uint32_t estimated_bitrate_bps_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t min_send_bitrate_kbps_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t max_padding_bitrate_kbps_ RTC_GUARDED_BY(lock_) = 0;
  int pacing_bitrate_kbps_ RTC_GUARDED_BY(lock_) = 0;
  int64_t time_last_update_us_ RTC_GUARDED_BY(lock_);
  int64_t first_sent_packet_ms_ RTC_GUARDED_BY(lock_) = -1;
  PacerPacketQueue packets_ RTC_GUARDED_BY(lock_);
  uint64_t packet_counter_ RTC_GUARDED_BY(lock_) = 0;
  float pacing_factor_ RTC_GUARDED_BY(lock_) = kDefaultPaceMultiplier;
  int64_t queue_time_limit_ms_ RTC_GUARDED_BY(lock_) = kMaxQueueLengthMs;
  int64_t congestion_window_bytes_ RTC_GUARDED_BY(lock_) = -1;
  int64_t outstanding_bytes_ RTC_GUARDED_BY(lock_) = 0;
  int accumulated_padding_bytes_ RTC_GUARDED_BY(lock_) = 0;
  // The last padding request sent nothing; cleared by the next packet.
  bool padding_refused_ RTC_GUARDED_BY(lock_) = false;
  // The process thread was told kAsleepProcessIntervalMs since the last pass.
  bool asleep_ RTC_GUARDED_BY(lock_) = false;
  // The debt passes the process thread was told to skip since the last pass
  // and not made up yet, and whether it was told to.
  int64_t debt_passes_ RTC_GUARDED_BY(lock_) = 0;
  bool debt_wait_ RTC_GUARDED_BY(lock_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_PACING_PACED_SENDER_IMPL_H_
