/*
 * Translates between the six-digit H.264 parameter text and a profile and level pair, and works
 * out the text for an answer. Parsing splits the digits into three bytes, takes the level from the
 * last and looks the profile up in a pattern table. Writing uses a fixed prefix for a profile, so
 * different texts can come back as one: "58c01f" is written as "42e01f". The answer rule reads
 * both sides' parameters, picks a level and writes the local profile at that level. No state is
 * kept between calls.
 */
#include "webrtc/media/base/h264_profile_level_id.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace webrtc {

namespace H264 {

// The header's extern declarations give these two external linkage; a const at namespace scope
// would otherwise be local to this file.
const char kProfileLevelId[] = "profile-level-id";
const char kLevelAsymmetryAllowed[] = "level-asymmetry-allowed";

}  // namespace H264

namespace {

using namespace H264;  // NOLINT(build/namespaces): the profile and level names

// Bit 4 of profile_iop is constraint_set3_flag: with level_idc 11 it marks
// level 1b (RFC 6184 8.1).
constexpr uint8_t kConstraintSet3Flag = 0x10;
constexpr uint8_t kLevelIdc1b = 11;

// A profile_iop byte matches when (profile_iop & mask) == value; the first
// matching row of a profile_idc names the profile.
struct ProfilePattern {
  uint8_t profile_idc;
  uint8_t mask;
  uint8_t value;
  Profile profile;
};

// Bit 4 is outside the masks of all rows but those of 0x64, so the level 1b flag does not disturb
// the match: 0xF0 & 0x4F is 0x40, constrained baseline, just as for 0xE0. The 0x64 rows compare
// the whole byte, so "64100b" fits none and is refused.
constexpr ProfilePattern kProfilePatterns[] = {
    {0x42, 0x4F, 0x40, kProfileConstrainedBaseline},
    {0x4D, 0x8F, 0x80, kProfileConstrainedBaseline},
    {0x58, 0xCF, 0xC0, kProfileConstrainedBaseline},
    {0x42, 0x4F, 0x00, kProfileBaseline},
    {0x58, 0xCF, 0x80, kProfileBaseline},
    {0x4D, 0xAF, 0x00, kProfileMain},
    {0x64, 0xFF, 0x00, kProfileHigh},
    {0x64, 0xFF, 0x0C, kProfileConstrainedHigh},
};

// 11 is absent because ParseProfileLevelId settles it first, as 1.1 or 1b. kLevel1_b is absent
// too, so a level_idc of 0 is refused and not taken for 1b.
bool IsKnownLevel(int level) {
  switch (level) {
    case kLevel1: case kLevel1_2: case kLevel1_3:
    case kLevel2: case kLevel2_1: case kLevel2_2:
    case kLevel3: case kLevel3_1: case kLevel3_2:
    case kLevel4: case kLevel4_1: case kLevel4_2:
    case kLevel5: case kLevel5_1: case kLevel5_2:
      return true;
    default:
      return false;
  }
}

// Levels in order of level_idc, with 1b between 1 and 1.1.
bool IsLevelLower(int a, int b) {
  // 1b has the value 0, so a plain comparison would put it below level 1.
  if (a == kLevel1_b) return b != kLevel1 && b != kLevel1_b;
  if (b == kLevel1_b) return a == kLevel1;
  return a < b;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool LevelAsymmetryAllowed(const std::map<std::string, std::string>& params) {
  auto it = params.find(kLevelAsymmetryAllowed);
  return it != params.end() && it->second == "1";
}

}  // namespace

std::optional<H264ProfileLevelId> ParseProfileLevelId(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  // Every character is checked, so that "42e01g" is not read as 0x42e01.
  for (char c : text) {
    if (!IsHex(c)) return std::nullopt;
  }
  // Six digits fill at most 24 bits, so this cannot overflow; 0x42e01f splits into 0x42, 0xe0 and
  // 0x1f, which is level 31.
  const uint32_t value = strtoul(text.c_str(), nullptr, 16);
  if (value == 0) return std::nullopt;
  const uint8_t level_idc = value & 0xFF;
  const uint8_t profile_iop = (value >> 8) & 0xFF;
  const uint8_t profile_idc = (value >> 16) & 0xFF;

  int level;
  if (level_idc == kLevelIdc1b) {
    level = (profile_iop & kConstraintSet3Flag) ? kLevel1_b : kLevel1_1;
  } else if (IsKnownLevel(level_idc)) {
    level = level_idc;
  } else {
    return std::nullopt;
  }

  for (const ProfilePattern& pattern : kProfilePatterns) {
    if (pattern.profile_idc == profile_idc && (profile_iop & pattern.mask) == pattern.value) {
      return H264ProfileLevelId{pattern.profile, level};
    }
  }
  return std::nullopt;
}

std::optional<H264ProfileLevelId> H264ProfileLevelIdFromParams(
    const std::map<std::string, std::string>& params) {
  auto it = params.find(kProfileLevelId);
  if (it == params.end()) return H264ProfileLevelId{kProfileConstrainedBaseline, kLevel3_1};
  return ParseProfileLevelId(it->second);
}

std::optional<std::string> H264ProfileLevelIdToString(
    const H264ProfileLevelId& profile_level_id) {
  if (profile_level_id.level == kLevel1_b) {
    switch (profile_level_id.profile) {
      case kProfileConstrainedBaseline:
        return std::string("42f00b");
      case kProfileBaseline:
        return std::string("42100b");
      case kProfileMain:
        return std::string("4d100b");
      default:
        return std::nullopt;
    }
  }
  const char* profile_text;
  switch (profile_level_id.profile) {
    case kProfileConstrainedBaseline:
      profile_text = "42e0";
      break;
    case kProfileBaseline:
      profile_text = "4200";
      break;
    case kProfileMain:
      profile_text = "4d00";
      break;
    case kProfileConstrainedHigh:
      profile_text = "640c";
      break;
    case kProfileHigh:
      profile_text = "6400";
      break;
    default:
      return std::nullopt;
  }
  char text[16];
  // Level 31 gives "1f" and so "42e01f". Level 1.1 gives "0b" behind a prefix with bit 4 clear, so
  // it reads back as 1.1 and not as 1b.
  snprintf(text, sizeof(text), "%s%02x", profile_text,
           static_cast<unsigned>(profile_level_id.level) & 0xFF);
  return std::string(text);
}

void H264AnswerProfileLevelId(const std::map<std::string, std::string>& local_params,
                              const std::map<std::string, std::string>& remote_params,
                              std::map<std::string, std::string>* answer_params) {
  if (!local_params.count(kProfileLevelId) && !remote_params.count(kProfileLevelId)) return;
  const auto local = H264ProfileLevelIdFromParams(local_params);
  const auto remote = H264ProfileLevelIdFromParams(remote_params);
  // The codecs matched, so both read; stay silent rather than guess.
  if (!local || !remote) return;
  const bool asymmetry =
      LevelAsymmetryAllowed(local_params) && LevelAsymmetryAllowed(remote_params);
  // Without asymmetry, local "42e01f" (31) against remote "42e00d" (13) takes 13 and answers
  // "42e00d".
  const int level =
      asymmetry || IsLevelLower(local->level, remote->level) ? local->level : remote->level;
  const auto text = H264ProfileLevelIdToString(H264ProfileLevelId{local->profile, level});
  // A local high profile at a remote level of 1b has no text, and the entry then stays as it was.
  if (text) (*answer_params)[kProfileLevelId] = *text;
}

}  // namespace webrtc
