#ifndef WEBRTC_MEDIA_BASE_VIDEOOPTIONS_H_
#define WEBRTC_MEDIA_BASE_VIDEOOPTIONS_H_

#include <optional>
#include <string>

namespace cricket {

// The optional video settings of a send stream; an unset member means "no
// opinion".
struct VideoOptions {
  // Every member set in |change| overwrites ours.
  void SetAll(const VideoOptions& change);
  bool operator==(const VideoOptions& other) const {
    return video_noise_reduction == other.video_noise_reduction &&
           screencast_min_bitrate_kbps == other.screencast_min_bitrate_kbps &&
           is_screencast == other.is_screencast;
  }
  bool operator!=(const VideoOptions& other) const { return !(*this == other); }
  // "VideoOptions {" each set member as "label: value, " "}".
  std::string ToString() const;

  std::optional<bool> video_noise_reduction;
  std::optional<int> screencast_min_bitrate_kbps;
  std::optional<bool> is_screencast;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_VIDEOOPTIONS_H_
