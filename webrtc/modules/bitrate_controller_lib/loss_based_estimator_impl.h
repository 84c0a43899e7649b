#ifndef WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_LOSS_BASED_ESTIMATOR_IMPL_H_
#define WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_LOSS_BASED_ESTIMATOR_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <unordered_map>

#include "webrtc/modules/bitrate_controller_lib/loss_rate_source.h"
#include "webrtc/modules/rtp_rtcp/include/transport_feedback_observer.h"
#include "webrtc/rtc_base/mutex.h"

namespace webrtc {

// Measures the loss of the video stream from the packets handed to the
// transport and the transport sequence numbers acknowledged by feedback, at
// most every 2000 ms. A packet is its RTP sequence number and SSRC: every
// transmission under them counts once, received when any was acknowledged.
// Packets sent within the last window (500..900 ms, from the RTT) are not
// judged yet. With only audio sent the loss is 0.01. Thread-safe.
class LossBasedEstimatorImpl : public LossBasedEstimator, public LossRateSource {
 public:
  static constexpr int64_t kComputeIntervalMs = 2000;
  static constexpr int64_t kMaxLatenessAbsorbedMs = 150;
  static constexpr size_t kMinHistoryToTrim = 240;
  static constexpr int64_t kHistoryAgeMs = 2000;
  static constexpr float kAudioOnlyLossRate = 0.01f;

  LossBasedEstimatorImpl();
  ~LossBasedEstimatorImpl() override;
  LossBasedEstimatorImpl(const LossBasedEstimatorImpl&) = delete;
  LossBasedEstimatorImpl& operator=(const LossBasedEstimatorImpl&) = delete;

  // Window = (factor > 0 ? factor : 2) x (rtt + 150) ms, within [500, 900].
  void SetWindow(int64_t rtt_ms, float factor);
  int64_t window_ms() const;
  // 0; -2 for a payload below 2 bytes.
  int LossBasedEstimatorOnPacketSent(const LossBasedSentPacket& packet) override;
  // The packets newly acknowledged; computes the loss when it is due.
  int OnFeedback(const uint16_t* transport_sequence_numbers, size_t count, int64_t now_ms);
  // 0 with the loss rate when one was computed since the last call, else 1.
  int GetRate(float* rate) override;

 private:
  struct SentEntry {
    uint64_t key;
    int64_t send_time_ms;
  };
  struct HistoryEntry {
    uint16_t transport_sequence_number;
    int64_t send_time_ms;
    uint64_t key;
  };
  // What one computation found; its log line is written once the lock is
  // released, since the library's log goes to a callback.
  struct Computation {
    enum Kind { kNotDue, kNothingSent, kAudioOnly, kMeasured };
    Kind kind = kNotDue;
    float loss_rate = 0;
    int lost = 0;
    int received = 0;
    int audio_count = 0;
    int padding_count = 0;
    int fec_count = 0;
  };

  void Trim(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  Computation ComputeLoss(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  static void LogComputation(const Computation& computation);

  mutable rtc::Mutex mutex_;
  float loss_rate_ RTC_GUARDED_BY(mutex_) = 0.01f;
  bool new_rate_ RTC_GUARDED_BY(mutex_) = true;
  int64_t window_ms_ RTC_GUARDED_BY(mutex_) = 500;
  int64_t last_compute_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t last_send_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int video_count_ RTC_GUARDED_BY(mutex_) = 0;
  int fec_count_ RTC_GUARDED_BY(mutex_) = 0;
  int audio_count_ RTC_GUARDED_BY(mutex_) = 0;
  int padding_count_ RTC_GUARDED_BY(mutex_) = 0;
  std::unordered_map<uint16_t, SentEntry> sent_ RTC_GUARDED_BY(mutex_);
  // Key (RTP sequence number << 32 | SSRC) -> send time.
  std::unordered_map<uint64_t, int64_t> unacknowledged_ RTC_GUARDED_BY(mutex_);
  std::unordered_map<uint64_t, int64_t> acknowledged_ RTC_GUARDED_BY(mutex_);
  std::deque<HistoryEntry> history_ RTC_GUARDED_BY(mutex_);
};

// The process-wide estimator behind the library's functions; null before
// InitLossBasedEstimator and after DestroyLossBasedEstimator.
LossBasedEstimatorImpl* GetLossBasedEstimator();
// 0, or -1 when it cannot be created.
int InitLossBasedEstimator();
void DestroyLossBasedEstimator();
void LossBasedEstimatorSetWindow(int64_t rtt_ms, float factor);
// -1 before InitLossBasedEstimator.
int LossBasedEstimatorOnPacketSent(const LossBasedSentPacket& packet);
int LossBasedEstimatorOnFeedback(const uint16_t* transport_sequence_numbers, size_t count, int64_t now_ms);
int LossBasedEstimatorGetRate(float* rate);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_LOSS_BASED_ESTIMATOR_IMPL_H_
