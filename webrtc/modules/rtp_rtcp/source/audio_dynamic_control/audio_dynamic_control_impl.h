#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_DYNAMIC_CONTROL_AUDIO_DYNAMIC_CONTROL_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_DYNAMIC_CONTROL_AUDIO_DYNAMIC_CONTROL_IMPL_H_

#include <stdint.h>

#include <atomic>
#include <deque>
#include <set>
#include <string>

#include "webrtc/modules/audio_coding/codecs/opus/audio_dynamic_control.h"
#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/congestion_controller/bbr/windowed_max_filter.h"
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/modules/rtp_rtcp/include/audio_bandwidth_control.h"
#include "webrtc/modules/rtp_rtcp/include/red_level_source.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;

// Decides, from the loss the two congestion controllers see, the RTT and the
// bandwidth the call grants audio: the audio encoder's bitrate, the RED
// level (older packets per RED packet, -1: no limit) and the bandwidth audio
// needs with that redundancy. One process-wide object.
//
// Threads: loss arrives on the feedback and process threads, the share and
// RTT on the call's worker, the getters on the encoder thread. Single values
// are relaxed atomics; the loss history, the two windowed filters and the
// times they go with are kept under one short lock, since they change
// together.
class AudioDynamicControlImpl : public AudioDynamicControl,
                                public AudioBandwidthControl,
                                public RedLevelSource,
                                public BitrateControllerImpl::ReportedLossSink,
                                public GccSendSideController::CongestionLossSink {
 public:
  // The process-wide values read here, borrowed from their owner and read
  // relaxed at every use; null means 0.
  struct Switches {
    const std::atomic<int>* enable_audio_bw_adpt = nullptr;
    const std::atomic<int>* enable_bw_alloc_adjust = nullptr;
    const std::atomic<int>* engine_mode = nullptr;
  };

  static constexpr int kHighQualityMode = 16;
  static constexpr int kStereoHighQualityMode = 17;
  static constexpr int kDefaultBandwidthBps = 114400;
  static constexpr int kFixedBitrateBps = 24576;
  static constexpr int64_t kLossWindowMs = 20000;
  static constexpr int64_t kRttWindowMs = 5000;
  static constexpr int64_t kSmoothingIntervalMs = 500;
  static constexpr int64_t kStaleLossMs = 5000;
  static constexpr int64_t kUpdateIntervalMs = 500;
  static constexpr int64_t kRttIntervalMs = 100;
  static constexpr int64_t kLogIntervalMs = 10000;

  AudioDynamicControlImpl(const Clock* clock, const Switches& switches);
  ~AudioDynamicControlImpl() override;
  AudioDynamicControlImpl(const AudioDynamicControlImpl&) = delete;
  AudioDynamicControlImpl& operator=(const AudioDynamicControlImpl&) = delete;

  // Back to the reset values (an audio send stream stopped); the filters and
  // the total available bandwidth are kept.
  void Reset();
  // The GCC controller's short-window transport loss (0..1).
  void OnCongestionControllerLoss(float loss) override;
  // The bitrate controller's receiver-report loss (0..1).
  void OnBitrateControllerLoss(float loss) override;
  // AudioBandwidthControl. UpdateRtt takes at most one RTT per 100 ms;
  // AudioShare changes nothing for a bandwidth of 0 or less.
  void UpdateRtt(int64_t rtt_ms) override;
  int AudioShare(int bandwidth_bps) override;
  void SetPaddingLimit(int padding_limit_bps) override { padding_limit_bps_.store(padding_limit_bps, kRelaxed); }
  void SetAllAvailable(int all_available_bps) override { all_available_bps_.store(all_available_bps, kRelaxed); }
  // The sets of users that subscribe to our video and to our audio, kept
  // for the media provider (cleared by Reset).
  void SetVideoSubscriber(const std::string& user_id, bool subscribed);
  void SetAudioSubscriber(const std::string& user_id, bool subscribed);
  std::set<std::string> video_subscribers() const;
  std::set<std::string> audio_subscribers() const;

  // RedLevelSource: -1 until the first update.
  int GetRedLevel() const override { return red_level_.load(kRelaxed); }
  // AudioDynamicControl and AudioBandwidthControl: the encoder's bitrate, -1
  // until the first update.
  int GetAudioBitrate() const override { return bitrate_bps_.load(kRelaxed); }

  // The smoothed figures, for logs and tests.
  float congestion_loss() const { return congestion_loss_.load(kRelaxed); }
  float bitrate_controller_loss() const { return bitrate_controller_loss_.load(kRelaxed); }
  float combined_loss() const { return combined_loss_.load(kRelaxed); }
  int bandwidth_bps() const { return bandwidth_bps_.load(kRelaxed); }
  int needed_bandwidth_bps() const { return needed_bandwidth_bps_.load(kRelaxed); }

 private:
  static constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

  int Switch(const std::atomic<int>* value) const { return value ? value->load(kRelaxed) : 0; }
  bool HighQualityMode() const;
  float SmoothLossRate(float smoothed, float loss) const;
  int LevelFromLoss() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  int ValidateBandwidthRange(int bandwidth_bps) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void UpdateAudioBitrate() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  int AllowOverUseRed(int* level) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void ResetLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  const Clock* const clock_;
  const Switches switches_;

  std::atomic<float> congestion_loss_{-1.0f};        // ul
  std::atomic<float> bitrate_controller_loss_{0.0f};  // dl
  std::atomic<float> combined_loss_{-1.0f};           // cl
  std::atomic<int64_t> rtt_ms_{0};
  std::atomic<int> bandwidth_bps_{kDefaultBandwidthBps};  // bw
  std::atomic<int> dynamic_level_{0};
  std::atomic<int> bitrate_bps_{-1};
  std::atomic<int> red_level_{-1};
  std::atomic<int> needed_bandwidth_bps_{-1};  // fbw
  std::atomic<int> padding_limit_bps_{0};
  std::atomic<int> all_available_bps_{0};

  rtc::CriticalSection lock_;
  int last_reported_needed_bps_ RTC_GUARDED_BY(lock_) = -1;
  int64_t last_smoothing_ms_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_bitrate_log_ms_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_update_ms_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_rtt_update_ms_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_overuse_log_ms_ RTC_GUARDED_BY(lock_) = 0;
  std::deque<float> loss_history_ RTC_GUARDED_BY(lock_);
  WindowedMaxFilter<float> max_loss_ RTC_GUARDED_BY(lock_);
  WindowedMaxFilter<int64_t> max_rtt_ RTC_GUARDED_BY(lock_);

  // No rule reads them.
  rtc::CriticalSection subscribers_lock_;
  std::set<std::string> video_subscribers_ RTC_GUARDED_BY(subscribers_lock_);
  std::set<std::string> audio_subscribers_ RTC_GUARDED_BY(subscribers_lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_DYNAMIC_CONTROL_AUDIO_DYNAMIC_CONTROL_IMPL_H_
