#ifndef UA_API_SDK_IMPL_MODULES_VIDEO_PROFILE_INFO_H_
#define UA_API_SDK_IMPL_MODULES_VIDEO_PROFILE_INFO_H_

#include <stdint.h>

#include <string>

// Video track types of the SDK's streams (the type slots of a stream).
enum SdkVideoSourceType : uint32_t {
  kSdkVideoSourceCameraLarge = 0,
  kSdkVideoSourceCameraSmall = 1,
  kSdkVideoSourceScreenShare = 2,
  kSdkVideoSourceCameraSuper = 3,
  kSdkVideoSourceLocalPreview = 4,
};
constexpr uint32_t kSdkVideoSourceTypeCount = 5;

// What the peer connection is to send for one video track of a profile
// (landscape sizes, bit rates in bits per second).
struct VideoProfileInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  int32_t max_bitrate_bps = 0;
};

// The provider-side profile table; the screen-share type differs in
// profiles 0 (no size, 5 fps) and 14 (a higher bit rate). A profile outside
// the table gives 640 x 360 at 15 fps and 512000 bps.
VideoProfileInfo VideoProfileToVideoInfo(int32_t profile, SdkVideoSourceType type);

// The size of the small camera track for a camera size: 160 on the long
// side (the camera's orientation kept) and 90 on the short side when the
// long side is more than 1.5 times the short one, else 120; 160 x 120 when
// either side is 0.
void SmallTrackSize(int32_t camera_width, int32_t camera_height, int32_t* width,
                    int32_t* height);

// "UD_<width>_<height>P_<fps>".
std::string GenerateVideoProfile(int32_t width, int32_t height, int32_t fps);

#endif  // UA_API_SDK_IMPL_MODULES_VIDEO_PROFILE_INFO_H_
