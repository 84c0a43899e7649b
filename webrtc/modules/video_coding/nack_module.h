#ifndef WEBRTC_MODULES_VIDEO_CODING_NACK_MODULE_H_
#define WEBRTC_MODULES_VIDEO_CODING_NACK_MODULE_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <set>
#include <vector>

#include "webrtc/modules/video_coding/received_video_packet.h"
#include "webrtc/modules/video_coding/seq_gap_histogram.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/system_wrappers/include/process_thread_waker.h"

namespace webrtc {

// Sends the sequence numbers to retransmit, oldest first.
class NackListSender {
 public:
  virtual void SendNackList(const std::vector<uint16_t>& sequence_numbers) = 0;

 protected:
  ~NackListSender() = default;
};

// Asks the sender for a key frame or a long-term-reference recovery, and
// tells the decoder's IDR number and last correctly decoded frame number.
class KeyFrameRequester {
 public:
  virtual void RequestKeyFrame() = 0;
  virtual void SendLtrRecoveryRequest(uint64_t rpsi_nat_str) = 0;
  virtual int IdrNumber() = 0;
  // -1 before the first correctly decoded frame.
  virtual int LastCorrectFrameNumber() = 0;

 protected:
  ~KeyFrameRequester() = default;
};

// Decides which sequence numbers of a received video stream are missing,
// asks for them (NACK) and again every rtt / 3 (50 to 100 ms), gives a
// packet up after 15 NACKs or when it is older than 10000 numbers, and asks
// for a key frame when the list would pass 1000 entries or a packet stays
// missing more than 500 ms (at most once per RTT, clamped to 300 to
// 1000 ms). With long-term references on and the peer's "nack rpsi", a
// recovery request replaces that key-frame request.
//
// One lock guards the lists. The packet path sends its NACKs and key-frame
// requests with the lock held; the process run sends after it. The process
// run has work only while a number is missing: with an empty list it waits
// until a received packet leaves a gap, which wakes its thread (after the
// lock), and while something is missing it keeps its 20 ms grid.
class NackModule final : public Module {
 public:
  // The process-wide switches, borrowed from their owners; null reads 0.
  struct Switches {
    const std::atomic<int>* openh264_ltr_switch = nullptr;
    const std::atomic<bool>* remote_nack_rpsi = nullptr;
  };
  static constexpr int kMaxNackPackets = 1000;
  static constexpr uint16_t kMaxPacketAge = 10000;
  static constexpr int kMaxNackRetries = 15;
  static constexpr int64_t kMaxFirstNackDelayMs = 1000;
  static constexpr int64_t kMinRetransmitIntervalMs = 50;
  static constexpr int64_t kMaxRetransmitIntervalMs = 100;
  static constexpr int64_t kMissingKeyFrameRequestMs = 500;
  static constexpr int64_t kMinKeyFrameRequestIntervalMs = 300;
  static constexpr int64_t kMaxKeyFrameRequestIntervalMs = 1000;
  static constexpr int64_t kProcessIntervalMs = 20;
  // The wait of a process run with nothing missing (a gap wakes it sooner).
  static constexpr int64_t kIdleWaitMs = 60000;

  NackModule(Clock* clock, NackListSender* nack_sender, KeyFrameRequester* keyframe_requester,
             const Switches& switches);
  NackModule(const NackModule&) = delete;
  NackModule& operator=(const NackModule&) = delete;

  // The NACKs sent for this packet when it arrives late, else 0.
  int OnPacketReceived(const ReceivedVideoPacket& packet) RTC_LOCKS_EXCLUDED(mutex_);
  // Forgets the missing packets and recovery frames older than `seq_num`.
  void ForgetBefore(uint16_t seq_num) RTC_LOCKS_EXCLUDED(mutex_);
  void SetRtt(int64_t rtt_ms) RTC_LOCKS_EXCLUDED(mutex_);

  // Module, on the process thread.
  int64_t TimeUntilNextProcess() override RTC_LOCKS_EXCLUDED(mutex_);
  void Process() override RTC_LOCKS_EXCLUDED(mutex_);
  void ProcessThreadAttached(ProcessThread* process_thread) override;

 private:
  struct NackEntry {
    uint16_t seq_num = 0;
    // The first NACK is due once the newest number reaches this one.
    uint16_t send_at_seq_num = 0;
    int64_t sent_at_ms = -1;
    int retries = 0;
    int64_t created_at_ms = 0;
  };
  enum class BatchMode { kSeqNum, kTime };

  bool LtrMode() const;
  // OnPacketReceived under the lock; *wake when the thread must be woken.
  int HandlePacket(const ReceivedVideoPacket& packet, bool* wake) RTC_LOCKS_EXCLUDED(mutex_);
  void AddMissingPackets(uint16_t start, uint16_t end) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  bool RemoveUntilKeyFrame() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  std::vector<uint16_t> CollectNackBatch(BatchMode mode) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The reordering wait before a missing packet's first NACK.
  int WaitNumberOfPackets() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Whether the process thread waits for a gap and must be woken for the
  // list's first entry; clears the wait.
  bool TakeWaitForGap() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // Constant after construction.
  Clock* const clock_;
  NackListSender* const nack_sender_;
  KeyFrameRequester* const keyframe_requester_;
  const Switches switches_;

  rtc::Mutex mutex_;
  std::map<uint16_t, NackEntry, OlderSequenceNumberFirst> nack_list_ RTC_GUARDED_BY(mutex_);
  // First packets of frames a recovery can start from.
  std::set<uint16_t, OlderSequenceNumberFirst> keyframe_list_ RTC_GUARDED_BY(mutex_);
  // Never fed: the reordering wait stays 0.
  SeqGapHistogram reordering_histogram_ RTC_GUARDED_BY(mutex_){10, 128};
  bool started_ RTC_GUARDED_BY(mutex_) = false;
  int64_t rtt_ms_ RTC_GUARDED_BY(mutex_) = 50;
  uint16_t newest_seq_num_ RTC_GUARDED_BY(mutex_) = 0;
  int64_t next_process_time_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t last_key_frame_request_ms_ RTC_GUARDED_BY(mutex_) = 0;
  // The process thread was told to wait kIdleWaitMs: nothing was missing.
  bool waits_for_gap_ RTC_GUARDED_BY(mutex_) = false;

  // Woken after mutex_ is released.
  ProcessThreadWaker waker_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_NACK_MODULE_H_
