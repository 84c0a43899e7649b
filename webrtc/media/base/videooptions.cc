#include "webrtc/media/base/videooptions.h"

#include "webrtc/media/base/audiooptions.h"

namespace cricket {

void VideoOptions::SetAll(const VideoOptions& change) {
  SetFrom(&video_noise_reduction, change.video_noise_reduction);
  SetFrom(&screencast_min_bitrate_kbps, change.screencast_min_bitrate_kbps);
  SetFrom(&is_screencast, change.is_screencast);
}

std::string VideoOptions::ToString() const {
  // The blank in "is_screencast " is what log readers have always seen.
  return "VideoOptions {" + ToStringIfSet("noise reduction", video_noise_reduction) +
         ToStringIfSet("screencast min bitrate kbps", screencast_min_bitrate_kbps) +
         ToStringIfSet("is_screencast ", is_screencast) + "}";
}

}  // namespace cricket
