#include "webrtc/video/encoder_adaptation.h"

#include <algorithm>
#include <limits>

#include "webrtc/modules/bitrate_controller_lib/adaptive_resolution_and_framerate.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video/overuse_frame_detector.h"

namespace webrtc {
namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();
// Larger inputs keep the standard path with the ladder switched on.
constexpr int kLadderMaxPixels = 2764800;
// The quality scaler's absence turns the initial frame dropping off.
constexpr int kRampupOff = 4;
using Reason = AdaptationObserverInterface::AdaptReason;
using Preference = VideoDegradationPreference;

// Sizes beyond any real frame count as the largest.
int PixelCount(int width, int height) {
  return static_cast<int>(std::min<int64_t>(int64_t{width} * height, kNoLimit));
}

int BalancedDownFramerate(int pixels) {
  if (pixels <= 76800) return 7;
  if (pixels <= 129600) return 10;
  if (pixels <= 307200) return 15;
  return kNoLimit;
}

int BalancedUpFramerate(int pixels) {
  if (pixels <= 76800) return 10;
  if (pixels <= 129600) return 15;
  return kNoLimit;
}

}  // namespace

EncoderAdaptation::EncoderAdaptation(const Clock* clock, FrameSourceProxy* source_proxy,
                                     OveruseFrameDetector* overuse_detector, SendStatisticsProxy* stats_proxy,
                                     AdaptationObserverInterface* quality_observer, const Switches& switches,
                                     const VideoEncoder::ScalingSettings& scaling, VideoCodecType codec_type)
    : clock_(clock),
      source_proxy_(source_proxy),
      overuse_detector_(overuse_detector),
      stats_proxy_(stats_proxy),
      quality_observer_(quality_observer),
      switches_(switches),
      scaling_settings_(scaling),
      codec_type_(codec_type) {}

EncoderAdaptation::~EncoderAdaptation() = default;

void EncoderAdaptation::AdaptDown(AdaptReason reason) {
  if (UsesLadder()) {
    if (reason == Reason::kCpu) return;
    if (current_bitrate_bps_ == last_adaptation_bitrate_bps_) return;
    last_adaptation_bitrate_bps_ = current_bitrate_bps_;
    source_proxy_->AdaptDownByBitrate(current_bitrate_bps_, MakeLadderInput());
    return;
  }
  const AdaptationRecord request = MakeRequest(true);
  const Preference configured = preference_;
  if (switches_.enable_quality_preference_mode && reason == Reason::kCpu) {
    preference_ = Preference::kMaintainResolution;
    RTC_LOG(LS_INFO) << " quality_preferece_mode, maintain resolution ";
  }
  const bool stepped = StepDown(reason, request);
  preference_ = configured;
  if (stepped) Finish(reason, request);
}

bool EncoderAdaptation::StepDown(AdaptReason reason, const AdaptationRecord& request) {
  const bool down_pending = last_record_ && last_record_->down;
  switch (preference_) {
    case Preference::kDisabled:
      return false;
    case Preference::kMaintainFramerate:
      if (down_pending && request.input_pixels >= last_record_->input_pixels) return false;
      break;
    case Preference::kMaintainResolution:
      if (request.input_framerate <= 0) return false;
      if (down_pending && request.input_framerate < 2) return false;
      break;
    case Preference::kBalanced:
      break;
  }
  DowngradeCounter& counter = counters_[preference_];
  if (reason == Reason::kCpu && (counter.resolution(Reason::kCpu) >= 2 || counter.framerate(Reason::kCpu) >= 4)) {
    return false;
  }
  switch (preference_) {
    case Preference::kBalanced:
      if (source_proxy_->ScaleDownFramerate(BalancedDownFramerate(request.input_pixels))) {
        counter.AddFramerateStep(reason);
        return true;
      }
      [[fallthrough]];
    case Preference::kMaintainFramerate:
      if (!source_proxy_->ScaleDownResolution(request.input_pixels)) return false;
      counter.AddResolutionStep(reason);
      return true;
    case Preference::kMaintainResolution: {
      const int wanted = request.input_framerate * 2 / 3;
      if (!source_proxy_->ScaleDownFramerate(wanted)) return false;
      SetOveruseTarget(std::min(MaxFramerateOrNoLimit(), wanted));
      counter.AddFramerateStep(reason);
      return true;
    }
    case Preference::kDisabled:
      break;
  }
  return false;
}

bool EncoderAdaptation::AdaptUp(AdaptReason reason) {
  if (UsesLadder()) {
    if (reason == Reason::kCpu) return false;
    last_adaptation_bitrate_bps_ = current_bitrate_bps_;
    const FrameSourceProxy::LadderInput input = MakeLadderInput();
    if (reason == Reason::kQuality) {
      if (!source_proxy_->AdaptUpByBitrateCompact(current_bitrate_bps_, input)) return false;
      RTC_LOG(LS_VERBOSE) << " adaptUp rease 4";
      return true;
    }
    if (!source_proxy_->AdaptUpByBitrate(current_bitrate_bps_, input)) return false;
    int last_resolution;
    int64_t last_down_switch_ms;
    source_proxy_->GetLadderState(&last_resolution, &last_down_switch_ms);
    const int up = GetAdaptiveResolutionAndFramerate()->GetUpResolution(
        static_cast<int>(std::min<uint32_t>(current_bitrate_bps_, kNoLimit)), input.now_ms, &last_resolution,
        last_down_switch_ms);
    if (up <= 0) return true;
    const int bitrate_per_frame = std::max(
        AdaptiveResolutionAndFramerate::GetMinBitrateForResolution(std::min(up, max_resolution_cap_)), 1);
    const int limit = max_framerate_ == -1 ? source_proxy_->configured_max_framerate() : max_framerate_;
    SetOveruseTarget(static_cast<int>(std::min<int64_t>(current_bitrate_bps_ / bitrate_per_frame, limit)));
    return true;
  }
  const DowngradeCounter& counter = counters_[preference_];
  if (counter.framerate(reason) == 0 && counter.resolution(reason) == 0) return false;
  const AdaptationRecord request = MakeRequest(false);
  const Preference configured = preference_;
  if (switches_.enable_quality_preference_mode && reason == Reason::kCpu) {
    preference_ = Preference::kMaintainResolution;
    RTC_LOG(LS_INFO) << " quality_preferece_mode, maintain resolution ";
  }
  const bool stepped = StepUp(reason, request);
  preference_ = configured;
  if (stepped) Finish(reason, request);
  return stepped;
}

bool EncoderAdaptation::StepUp(AdaptReason reason, const AdaptationRecord& request) {
  const bool up_pending = last_record_ && !last_record_->down;
  if (preference_ == Preference::kDisabled) return false;
  if (preference_ == Preference::kMaintainFramerate && up_pending &&
      request.input_pixels <= last_record_->input_pixels) {
    return false;
  }
  DowngradeCounter& counter = counters_[preference_];
  switch (preference_) {
    case Preference::kBalanced: {
      const int fps = BalancedUpFramerate(request.input_pixels);
      if (source_proxy_->ScaleUpFramerate(fps)) {
        counter.RemoveFramerateStep(reason);
        if (fps == kNoLimit) {
          counter.ClearFramerate();
        } else if (counter.TotalFramerate() == 0) {
          RTC_LOG(LS_INFO) << "Removing framerate down-scaling setting.";
          source_proxy_->ScaleUpFramerate(kNoLimit);
        }
        return true;
      }
    }
      [[fallthrough]];
    case Preference::kMaintainFramerate: {
      int pixels = request.input_pixels;
      if (counter.TotalResolution() == 1) {
        RTC_LOG(LS_INFO) << "Removing resolution down-scaling setting.";
        pixels = kNoLimit;
      }
      if (!source_proxy_->ScaleUpResolution(pixels)) return false;
      counter.RemoveResolutionStep(reason);
      return true;
    }
    case Preference::kMaintainResolution: {
      int fps = request.input_framerate;
      if (counter.TotalFramerate() == 1) {
        RTC_LOG(LS_INFO) << "Removing framerate down-scaling setting.";
        fps = kNoLimit;
      }
      const int wanted = fps == kNoLimit ? kNoLimit : fps * 3 / 2;
      if (!source_proxy_->ScaleUpFramerate(wanted)) {
        SetOveruseTarget(MaxFramerateOrNoLimit());
        return false;
      }
      SetOveruseTarget(std::min(MaxFramerateOrNoLimit(), wanted));
      counter.RemoveFramerateStep(reason);
      return true;
    }
    case Preference::kDisabled:
      break;
  }
  return false;
}

void EncoderAdaptation::Finish(AdaptReason reason, const AdaptationRecord& request) {
  last_record_ = request;
  UpdateAdaptationStats(reason);
  RTC_LOG(LS_INFO) << counters_[preference_].ToString();
}

void EncoderAdaptation::SetPreference(VideoDegradationPreference preference) {
  if (preference != preference_) {
    last_record_.reset();
    if (preference == Preference::kBalanced || preference_ == Preference::kBalanced) {
      source_proxy_->ResetPixelFpsCount();
      counters_.clear();
    }
  }
  preference_ = preference;
  initial_rampup_ = IsResolutionScalingEnabled(preference) ? 0 : kRampupOff;
  ConfigureQualityScaler();
  if (!IsFramerateScalingEnabled(preference) && max_framerate_ != -1) SetOveruseTarget(max_framerate_);
}

void EncoderAdaptation::ConfigureQualityScaler() {
  const bool allowed = IsResolutionScalingEnabled(preference_) && scaling_settings_.enabled;
  if (!allowed) {
    quality_scaler_.reset();
    initial_rampup_ = kRampupOff;
  } else if (!quality_scaler_) {
    if (scaling_settings_.thresholds) {
      quality_scaler_ = std::make_unique<QualityScaler>(
          quality_observer_,
          QualityScaler::QpThresholds{scaling_settings_.thresholds->low, scaling_settings_.thresholds->high});
    } else {
      quality_scaler_ = std::make_unique<QualityScaler>(quality_observer_, codec_type_);
    }
  }
  stats_proxy_->SetAdaptationStats(GetActiveCounts(Reason::kCpu), GetActiveCounts(Reason::kQuality));
}

void EncoderAdaptation::OnReconfigured(int max_framerate, std::optional<int> max_resolution_cap) {
  max_framerate_ = max_framerate;
  source_proxy_->SetConfiguredMaxFramerate(max_framerate);
  if (max_resolution_cap) {
    max_resolution_cap_ = *max_resolution_cap;
    source_proxy_->SetMaxResolutionCap(*max_resolution_cap);
  }
  SetOveruseTarget(std::min(max_framerate, source_proxy_->GetActiveSinkWants().max_framerate_fps));
  ConfigureQualityScaler();
}

SendStatisticsProxy::AdaptationSteps EncoderAdaptation::GetActiveCounts(AdaptReason reason) const {
  SendStatisticsProxy::AdaptationSteps steps;
  auto it = counters_.find(preference_);
  const DowngradeCounter counter = it == counters_.end() ? DowngradeCounter() : it->second;
  steps.resolution = counter.resolution(reason);
  steps.framerate = counter.framerate(reason);
  if (reason == Reason::kBandwidth) return steps;
  const bool scaler_present = reason == Reason::kCpu || quality_scaler_ != nullptr;
  if (!scaler_present || !IsResolutionScalingEnabled(preference_)) steps.resolution = -1;
  if (!scaler_present || !IsFramerateScalingEnabled(preference_)) steps.framerate = -1;
  return steps;
}

void EncoderAdaptation::OnFrameSize(int width, int height) {
  last_width_ = width;
  last_height_ = height;
  const int pixels = PixelCount(width, height);
  largest_input_pixels_ = std::max(largest_input_pixels_, pixels);
  if (switches_.adapt_resolution_framerate) source_proxy_->SetLastResolution(pixels);
}

bool EncoderAdaptation::UsesLadder() const {
  return switches_.adapt_resolution_framerate && largest_input_pixels_ <= kLadderMaxPixels;
}

FrameSourceProxy::LadderInput EncoderAdaptation::MakeLadderInput() const {
  FrameSourceProxy::LadderInput input;
  input.now_ms = clock_->TimeInMilliseconds();
  input.codec_max_framerate = max_framerate_;
  input.video_quality_mode = switches_.video_quality_mode;
  return input;
}

EncoderAdaptation::AdaptationRecord EncoderAdaptation::MakeRequest(bool down) const {
  AdaptationRecord request;
  request.input_pixels = PixelCount(last_width_, last_height_);
  request.input_framerate = stats_proxy_->GetStats().input_fps;
  request.down = down;
  return request;
}

void EncoderAdaptation::UpdateAdaptationStats(AdaptReason reason) {
  if (reason == Reason::kQuality) {
    stats_proxy_->OnQualityAdaptationChanged(GetActiveCounts(Reason::kCpu), GetActiveCounts(Reason::kQuality));
  } else if (reason == Reason::kCpu) {
    stats_proxy_->OnCpuAdaptationChanged(GetActiveCounts(Reason::kCpu), GetActiveCounts(Reason::kQuality));
  }
}

void EncoderAdaptation::SetOveruseTarget(int fps) {
  if (overuse_detector_ != nullptr) overuse_detector_->SetTargetFramerate(fps);
}

int EncoderAdaptation::MaxFramerateOrNoLimit() const { return max_framerate_ < 0 ? kNoLimit : max_framerate_; }

}  // namespace webrtc
