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
  bool operator==(const ProfileLevelId& other) const {
    return profile == other.profile && level == other.level;
  }

  Profile profile;
  Level level;
};

// The codec parameter carrying the six hexadecimal digits of RFC 6184.
extern const char kProfileLevelId[];
extern const char kLevelAsymmetryAllowed[];

// The profile and level of six hexadecimal digits; none when the text is
// not six digits, names no known profile or no known level.
std::optional<ProfileLevelId> ParseProfileLevelId(const std::string& text);

// The profile and level of a codec's parameters: constrained baseline at
// level 3.1 without "profile-level-id"; none when its value cannot be read.
std::optional<ProfileLevelId> ParseSdpProfileLevelId(
    const std::map<std::string, std::string>& params);

// Six lower-case hexadecimal digits; none for level 1b of a high profile,
// which the text form cannot express.
std::optional<std::string> ProfileLevelIdToString(
    const ProfileLevelId& profile_level_id);

// Sets the answer's "profile-level-id": nothing when neither side has one;
// else the local profile, at the local level when both sides allow level
// asymmetry, otherwise at the lower of the two levels.
void GenerateProfileLevelIdForAnswer(
    const std::map<std::string, std::string>& local_params,
    const std::map<std::string, std::string>& offered_params,
    std::map<std::string, std::string>* answer_params);

}  // namespace H264
}  // namespace webrtc

#endif  // WEBRTC_MEDIA_BASE_H264_PROFILE_LEVEL_ID_H_
