#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_MEDIA_OPTIMIZER_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_MEDIA_OPTIMIZER_H_

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <memory>
#include <vector>

#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/utility/frame_dropper.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The video sender's rate keeper: measures the input frame rate of the
// frames offered for encoding and the sent bitrate and frame rate of the
// encoded output, caps the encoder's target at the codec maximum and asks
// its frame dropper which input frames to skip. Every operation locks.
class VCMMediaOptimizer {
 public:
  static constexpr size_t kFrameCountHistorySize = 90;

  explicit VCMMediaOptimizer(Clock* clock);
  // With the frame dropper to ask (tests script one).
  VCMMediaOptimizer(Clock* clock, std::unique_ptr<FrameDropper> frame_dropper);
  ~VCMMediaOptimizer();
  VCMMediaOptimizer(const VCMMediaOptimizer&) = delete;
  VCMMediaOptimizer& operator=(const VCMMediaOptimizer&) = delete;

  void Reset();
  // A new send codec: the dropper starts over at its start bitrate and
  // maximum frame rate. Size, layers and payload size are not used here.
  void SetEncodingData(int32_t max_bit_rate_bps, uint32_t target_bitrate_bps, uint16_t width,
                       uint16_t height, uint32_t frame_rate, int num_temporal_layers,
                       int32_t mtu);
  // The encoder's target: `target_bitrate_bps`, capped at the maximum.
  uint32_t SetTargetRates(uint32_t target_bitrate_bps);
  void EnableFrameDropper(bool enable);
  // Counts an offered input frame; whether it is to be dropped.
  bool DropFrame();
  uint32_t InputFrameRate();
  uint32_t SentFrameRate();
  uint32_t SentBitRate();
  // Layers of one input frame (one RTP timestamp) count as one frame.
  int32_t UpdateWithEncodedData(const EncodedVideoImage& image);

 private:
  struct EncodedFrameSample {
    size_t size_bytes;
    uint32_t timestamp;
    int64_t time_complete_ms;
  };

  void UpdateIncomingFrameRate() RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  void ProcessIncomingFrameRate(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  void PurgeOldFrameSamples(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  void UpdateSentBitrate(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  void UpdateSentFramerate() RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);
  uint32_t InputFrameRateInternal() RTC_EXCLUSIVE_LOCKS_REQUIRED(crit_);

  Clock* const clock_;
  rtc::CriticalSection crit_;
  int32_t max_bit_rate_ RTC_GUARDED_BY(crit_) = 0;
  float user_frame_rate_ RTC_GUARDED_BY(crit_) = 0.0f;
  uint32_t video_target_bitrate_ RTC_GUARDED_BY(crit_) = 0;
  const std::unique_ptr<FrameDropper> frame_dropper_;
  std::array<int64_t, kFrameCountHistorySize> incoming_frame_times_ RTC_GUARDED_BY(crit_);
  float incoming_frame_rate_ RTC_GUARDED_BY(crit_) = 0.0f;
  // At most one second of samples, oldest first; the storage stays once it
  // has grown to a second's worth.
  std::vector<EncodedFrameSample> encoded_frame_samples_ RTC_GUARDED_BY(crit_);
  uint32_t avg_sent_bit_rate_bps_ RTC_GUARDED_BY(crit_) = 0;
  uint32_t avg_sent_framerate_ RTC_GUARDED_BY(crit_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_MEDIA_OPTIMIZER_H_
