#include "webrtc/media/base/h264_profile_level_id.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace webrtc {
namespace H264 {

const char kProfileLevelId[] = "profile-level-id";
const char kLevelAsymmetryAllowed[] = "level-asymmetry-allowed";

namespace {

// Bit 4 of profile_iop is constraint_set3_flag: with level_idc 11 it marks
// level 1b in the baseline, main and extended profiles (RFC 6184 8.1).
constexpr uint8_t kConstraintSet3Flag = 0x10;
constexpr uint8_t kLevelIdc1b = 11;

// A profile_idc and the profile_iop bits that must hold ('x' is free).
struct ProfilePattern {
  uint8_t profile_idc;
  const char* iop_bits;  // most significant bit first
  Profile profile;
};

const ProfilePattern kProfilePatterns[] = {
    {0x42, "x1xx0000", kProfileConstrainedBaseline},
    {0x4D, "1xxx0000", kProfileConstrainedBaseline},
    {0x58, "11xx0000", kProfileConstrainedBaseline},
    {0x42, "x0xx0000", kProfileBaseline},
    {0x58, "10xx0000", kProfileBaseline},
    {0x4D, "0x0x0000", kProfileMain},
    {0x64, "00000000", kProfileHigh},
    {0x64, "00001100", kProfileConstrainedHigh},
};

bool IopMatches(const char* bits, uint8_t iop) {
  for (int i = 0; i < 8; ++i) {
    const bool bit = (iop >> (7 - i)) & 1;
    if (bits[i] == 'x') continue;
    if ((bits[i] == '1') != bit) return false;
  }
  return true;
}

bool IsKnownLevel(int level) {
  switch (level) {
    case kLevel1: case kLevel1_1: case kLevel1_2: case kLevel1_3:
    case kLevel2: case kLevel2_1: case kLevel2_2:
    case kLevel3: case kLevel3_1: case kLevel3_2:
    case kLevel4: case kLevel4_1: case kLevel4_2:
    case kLevel5: case kLevel5_1: case kLevel5_2:
      return true;
    default:
      return false;
  }
}

// Level 1b sits between level 1 and level 1.1.
bool IsLevelLower(Level a, Level b) {
  auto rank = [](Level level) {
    return level == kLevel1_b ? 2 * kLevel1 + 1 : 2 * static_cast<int>(level);
  };
  return rank(a) < rank(b);
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

bool LevelAsymmetryAllowed(const std::map<std::string, std::string>& params) {
  auto it = params.find(kLevelAsymmetryAllowed);
  return it != params.end() && it->second == "1";
}

}  // namespace

std::optional<ProfileLevelId> ParseProfileLevelId(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  for (char c : text) {
    if (!IsHex(c)) return std::nullopt;
  }
  const uint32_t value = strtoul(text.c_str(), nullptr, 16);
  const uint8_t profile_idc = (value >> 16) & 0xFF;
  const uint8_t profile_iop = (value >> 8) & 0xFF;
  const uint8_t level_idc = value & 0xFF;

  std::optional<Profile> profile;
  for (const ProfilePattern& pattern : kProfilePatterns) {
    if (pattern.profile_idc == profile_idc &&
        IopMatches(pattern.iop_bits, profile_iop)) {
      profile = pattern.profile;
      break;
    }
  }
  if (!profile) return std::nullopt;

  Level level;
  if (level_idc == kLevelIdc1b && (profile_iop & kConstraintSet3Flag) &&
      profile_idc != 0x64) {
    level = kLevel1_b;
  } else if (IsKnownLevel(level_idc)) {
    level = static_cast<Level>(level_idc);
  } else {
    return std::nullopt;
  }
  return ProfileLevelId{*profile, level};
}

std::optional<ProfileLevelId> ParseSdpProfileLevelId(
    const std::map<std::string, std::string>& params) {
  auto it = params.find(kProfileLevelId);
  if (it == params.end())
    return ProfileLevelId{kProfileConstrainedBaseline, kLevel3_1};
  return ParseProfileLevelId(it->second);
}

std::optional<std::string> ProfileLevelIdToString(
    const ProfileLevelId& profile_level_id) {
  if (profile_level_id.level == kLevel1_b) {
    switch (profile_level_id.profile) {
      case kProfileConstrainedBaseline: return std::string("42f00b");
      case kProfileBaseline: return std::string("42100b");
      case kProfileMain: return std::string("4d100b");
      default: return std::nullopt;
    }
  }
  const char* profile_text = nullptr;
  switch (profile_level_id.profile) {
    case kProfileConstrainedBaseline: profile_text = "42e0"; break;
    case kProfileBaseline: profile_text = "4200"; break;
    case kProfileMain: profile_text = "4d00"; break;
    case kProfileConstrainedHigh: profile_text = "640c"; break;
    case kProfileHigh: profile_text = "6400"; break;
  }
  char text[16];
  snprintf(text, sizeof(text), "%s%02x", profile_text,
           static_cast<unsigned>(profile_level_id.level));
  return std::string(text);
}

void GenerateProfileLevelIdForAnswer(
    const std::map<std::string, std::string>& local_params,
    const std::map<std::string, std::string>& offered_params,
    std::map<std::string, std::string>* answer_params) {
  if (!local_params.count(kProfileLevelId) &&
      !offered_params.count(kProfileLevelId))
    return;
  auto local = ParseSdpProfileLevelId(local_params);
  auto offered = ParseSdpProfileLevelId(offered_params);
  // The codecs matched, so both read; stay silent rather than guess.
  if (!local || !offered) return;
  const bool asymmetry = LevelAsymmetryAllowed(local_params) &&
                         LevelAsymmetryAllowed(offered_params);
  const Level level = asymmetry || IsLevelLower(local->level, offered->level)
                          ? local->level
                          : offered->level;
  auto text = ProfileLevelIdToString(ProfileLevelId{local->profile, level});
  if (text) (*answer_params)[kProfileLevelId] = *text;
}

}  // namespace H264
}  // namespace webrtc
