#ifndef WEBRTC_MEDIA_BASE_H264_PROFILE_LEVEL_ID_H_
#define WEBRTC_MEDIA_BASE_H264_PROFILE_LEVEL_ID_H_

#include <map>
#include <optional>
#include <string>

namespace webrtc {

namespace H264 {

enum Profile {
  kProfileConstrainedBaseline = 0,
  kProfileBaseline = 1,
  kProfileMain = 2,
  kProfileConstrainedHigh = 3,
  kProfileHigh = 4,
};

// The level_idc values; level 1b has none of its own.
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

// The codec parameters carrying the six hexadecimal digits of RFC 6184 and
// the level-asymmetry switch.
extern const char kProfileLevelId[];
extern const char kLevelAsymmetryAllowed[];

}  // namespace H264

// An H.264 profile (H264::Profile) and level (H264::Level).
struct H264ProfileLevelId {
  bool operator==(const H264ProfileLevelId& other) const {
    return profile == other.profile && level == other.level;
  }

  int profile;
  int level;
};

// The profile and level of six hexadecimal digits (profile_idc, profile_iop,
// level_idc); none when the text is not six digits or names no known
// profile or level.
std::optional<H264ProfileLevelId> ParseProfileLevelId(const std::string& text);

// The profile and level of a codec's parameters: constrained baseline at
// level 3.1 without "profile-level-id"; none when its value cannot be read.
std::optional<H264ProfileLevelId> H264ProfileLevelIdFromParams(
    const std::map<std::string, std::string>& params);

// Six lower-case hexadecimal digits; none for level 1b of a high profile,
// which the text form cannot express, or for an unknown profile.
std::optional<std::string> H264ProfileLevelIdToString(const H264ProfileLevelId& profile_level_id);

// Sets the answer's "profile-level-id": nothing when neither side has one;
// else the local profile, at the local level when both sides allow level
// asymmetry, otherwise at the lower of the two levels (the remote one when
// they are equal).
void H264AnswerProfileLevelId(const std::map<std::string, std::string>& local_params,
                              const std::map<std::string, std::string>& remote_params,
                              std::map<std::string, std::string>* answer_params);

}  // namespace webrtc

#endif  // WEBRTC_MEDIA_BASE_H264_PROFILE_LEVEL_ID_H_
