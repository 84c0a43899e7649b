#ifndef WEBRTC_VIDEO_ENCODER_ADAPTATION_H_
#define WEBRTC_VIDEO_ENCODER_ADAPTATION_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>

#include "webrtc/modules/video_coding/include/video_encoder.h"
#include "webrtc/modules/video_coding/utility/quality_scaler.h"
#include "webrtc/video/degradation_preference.h"
#include "webrtc/video/downgrade_counter.h"
#include "webrtc/video/frame_source_proxy.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {

class Clock;
class OveruseFrameDetector;

// The encoder controller's adaptation: steps of resolution or frame rate by
// the degradation preference for the CPU overuse detector and the quality
// scaler, or, with the bitrate ladder switched on for inputs up to 2764800
// pixels, limits taken from the ladder for quality and bandwidth (CPU
// requests are then ignored). Runs on the controller's queue only.
class EncoderAdaptation {
 public:
  using AdaptReason = AdaptationObserverInterface::AdaptReason;

  // The switches read at the stream's creation.
  struct Switches {
    bool adapt_resolution_framerate = false;
    int video_quality_mode = 0;
    bool enable_quality_preference_mode = false;
  };

  // None owned; `overuse_detector` may be null. `quality_observer` is what
  // a quality scaler made here reports to; `scaling` is the stream's encoder's.
  EncoderAdaptation(const Clock* clock, FrameSourceProxy* source_proxy, OveruseFrameDetector* overuse_detector,
                    SendStatisticsProxy* stats_proxy, AdaptationObserverInterface* quality_observer,
                    const Switches& switches, const VideoEncoder::ScalingSettings& scaling,
                    VideoCodecType codec_type);
  ~EncoderAdaptation();
  EncoderAdaptation(const EncoderAdaptation&) = delete;
  EncoderAdaptation& operator=(const EncoderAdaptation&) = delete;

  void AdaptDown(AdaptReason reason);
  // True when it changed the source's wants.
  bool AdaptUp(AdaptReason reason);
  // The queue's half of a new source's preference.
  void SetPreference(VideoDegradationPreference preference);
  // Makes or drops the quality scaler as the preference and the encoder allow.
  void ConfigureQualityScaler();
  // A reconfiguration to the codec's frame rate; `max_resolution_cap`, the
  // highest stream's pixels, when the ladder takes a new cap.
  void OnReconfigured(int max_framerate, std::optional<int> max_resolution_cap);
  void StopQualityScaler() { quality_scaler_.reset(); }

  // -1 for a kind of step that is off for the reason.
  SendStatisticsProxy::AdaptationSteps GetActiveCounts(AdaptReason reason) const;

  void OnFrameSize(int width, int height);
  void OnBitrateUpdated(uint32_t bitrate_bps) { current_bitrate_bps_ = bitrate_bps; }

  QualityScaler* quality_scaler() const { return quality_scaler_.get(); }
  // Frames to drop at the start for a too small bitrate; 4 turns it off.
  int initial_rampup() const { return initial_rampup_; }
  void set_initial_rampup(int rampup) { initial_rampup_ = rampup; }
  VideoDegradationPreference preference() const { return preference_; }
  const DowngradeCounter& counter() { return counters_[preference_]; }

 private:
  struct AdaptationRecord {
    int input_pixels = 0;
    int input_framerate = 0;
    bool down = false;
  };

  // True when the ladder decides (and CPU requests are ignored).
  bool UsesLadder() const;
  FrameSourceProxy::LadderInput MakeLadderInput() const;
  AdaptationRecord MakeRequest(bool down) const;
  // The standard path's steps; false: nothing changed.
  bool StepDown(AdaptReason reason, const AdaptationRecord& request);
  bool StepUp(AdaptReason reason, const AdaptationRecord& request);
  void Finish(AdaptReason reason, const AdaptationRecord& request);
  void UpdateAdaptationStats(AdaptReason reason);
  void SetOveruseTarget(int fps);
  int MaxFramerateOrNoLimit() const;

  const Clock* const clock_;
  FrameSourceProxy* const source_proxy_;
  OveruseFrameDetector* const overuse_detector_;
  SendStatisticsProxy* const stats_proxy_;
  AdaptationObserverInterface* const quality_observer_;
  const Switches switches_;
  const VideoEncoder::ScalingSettings scaling_settings_;
  const VideoCodecType codec_type_;

  VideoDegradationPreference preference_ = VideoDegradationPreference::kDisabled;
  std::map<VideoDegradationPreference, DowngradeCounter> counters_;
  std::optional<AdaptationRecord> last_record_;
  std::unique_ptr<QualityScaler> quality_scaler_;
  int initial_rampup_ = 0;
  int last_width_ = 0;
  int last_height_ = 0;
  int largest_input_pixels_ = 0;
  int max_resolution_cap_ = 307200;
  // -1 until the first reconfiguration.
  int max_framerate_ = -1;
  uint32_t current_bitrate_bps_ = 0;
  uint32_t last_adaptation_bitrate_bps_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_ENCODER_ADAPTATION_H_
