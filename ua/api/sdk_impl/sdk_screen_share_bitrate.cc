// The application's cap on the published screen-share track's bitrate and
// frame rate, lowered first by the image-filter profile's rate control.

#include <algorithm>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/api/sdk_impl/server_feature_switches.h"

namespace {

// The application's source type for a screen share, separate from the source manager's own
// numbering, where the screen is type 1.
constexpr int kScreenShareSource = 2;

// The rate control of one image-filter profile for a requested frame rate.
struct PxfRateControl {
  // Both threshold and floor: a request at or below it passes unchanged, frame rate included, and
  // a reduced one is raised back to it.
  int min_bitrate_bps;
  // The fraction taken off the bitrate, so 0.4 keeps 60 percent.
  float reduction;
  int framerate_cap;
};

// Profiles 1 and 4 return the requested frame rate as the cap, which leaves it as it is. Negative
// and unlisted profiles take the default; the caller keeps 0 away.
PxfRateControl RateControlFor(int profile, int frame_rate) {
  switch (profile) {
    case 1: return {1024000, 0.2f, frame_rate};
    case 2: return {1024000, 0.4f, 20};
    case 3: return {1024000, 0.6f, 15};
    case 4: return {1024000, 0.6f, frame_rate};
    case 5:
      return frame_rate < 18 ? PxfRateControl{700000, 0.7f, 18}
                             : PxfRateControl{850000, 0.65f, 18};
    default:
      return frame_rate < 15 ? PxfRateControl{500000, 0.8f, 15}
                             : PxfRateControl{700000, 0.7f, 15};
  }
}

}  // namespace

int KivSDKInterfaceImpl::UpdateBitrateInfo(int source_type, int max_bitrate_bps,
                                           int max_frame_rate) {
  SDK_LOG(LS_INFO) << "UpdateBitrateInfo---sourceType=" << source_type
                   << ",maxBitrate_bps=" << max_bitrate_bps << ",maxFramerate=" << max_frame_rate;
  std::shared_ptr<SdkPublishStream> stream =
      stream_manager_ ? stream_manager_->GetPublishStream() : nullptr;
  if (!stream) return -1;
  // One message covers all these refusals, so it can appear although the profile is 0.
  if (source_type != kScreenShareSource || stream->GetTrackVideoProfile(kScreenShareSource) != 0 ||
      max_bitrate_bps == 0 || max_frame_rate == 0) {
    SDK_LOG(LS_ERROR) << "UpdateBitrateInfo---videoprofile is not defalt. video_profile="
                      << stream->GetTrackVideoProfile(static_cast<uint32_t>(source_type));
    return -1;
  }
  int bitrate = max_bitrate_bps, frame_rate = max_frame_rate;
  const int profile = GetServerFeatureSwitches().pxf_params_profile;
  if (profile != 0) {
    const PxfRateControl control = RateControlFor(profile, max_frame_rate);
    // For profile 2, 2000000 at 30 becomes 1200000 at 20. For profile 4 the same bitrate drops to
    // 800000 and is raised to 1024000.
    if (bitrate > control.min_bitrate_bps) {
      frame_rate = std::min(frame_rate, control.framerate_cap);
      const float kept = 1.0f - control.reduction;
      const int reduced = static_cast<int>(static_cast<float>(bitrate) * kept);
      bitrate = std::max(reduced, control.min_bitrate_bps);
    }
    SDK_LOG(LS_INFO) << "update_rate_control" << ": pxf adjust fps[ " << max_frame_rate << " -> "
                     << frame_rate << " ], target bitrate[ " << max_bitrate_bps << " -> "
                     << bitrate << " ], @profile level[ " << profile << " ]";
  }
  // Checked after the adjustment, so the rate-control line can be logged even when the call ends
  // in -1.
  if (!media_provider_) {
    SDK_LOG(LS_ERROR) << "UpdateBitrateInfo---the SDK core has no media provider";
    return -1;
  }
  media_provider_->SetMaxBitrateBpsandMaxFramerate("quorix_stream", "quorix_video_screen_share",
                                                   bitrate, frame_rate);
  return 0;
}
