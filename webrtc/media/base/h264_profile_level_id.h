#ifndef WEBRTC_MEDIA_BASE_H264_PROFILE_LEVEL_ID_H_
#define WEBRTC_MEDIA_BASE_H264_PROFILE_LEVEL_ID_H_

#include <map>
#include <optional>
#include <string>

namespace webrtc {
namespace H264 {

enum Profile {
  kProfileConstrainedBaseline,
  kProfileBaseline,
  kProfileMain,
  kProfileConstrainedHigh,
  kProfileHigh,
};

enum Level {
  kLevel1_b = 0,
  kLevel1 = 10,
  kLevel1_1 = 11,
  kLevel1_2 = 12,
  kLevel1_3 = 13,
  kLevel2 = 20,
  kLevel2_1 = 21,
  kLevel2_2 = 22,
  kLevel3 = 30,
  kLevel3_1 = 31,
  kLevel3_2 = 32,
  kLevel4 = 40,
  kLevel4_1 = 41,
  kLevel4_2 = 42,
  kLevel5 = 50,
  kLevel5_1 = 51,
  kLevel5_2 = 52,
};

struct ProfileLevelId {
  Profile profile;
  Level level;
};

// The profile and level of a codec's "profile-level-id"; none when it cannot
// be read. The H.264 helpers belong to the voice engine and audio device
// layer, which is not built yet: until then every call logs and gives none,
// so that no two H.264 codecs are taken for equal.
std::optional<ProfileLevelId> ParseSdpProfileLevelId(
    const std::map<std::string, std::string>& params);

}  // namespace H264
}  // namespace webrtc

#endif  // WEBRTC_MEDIA_BASE_H264_PROFILE_LEVEL_ID_H_
