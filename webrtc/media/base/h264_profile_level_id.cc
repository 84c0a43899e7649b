#include "webrtc/media/base/h264_profile_level_id.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace H264 {

std::optional<ProfileLevelId> ParseSdpProfileLevelId(
    const std::map<std::string, std::string>&) {
  RTC_LOG(LS_ERROR) << "H264 profile-level-id parsing is not available yet";
  return std::nullopt;
}

}  // namespace H264
}  // namespace webrtc
