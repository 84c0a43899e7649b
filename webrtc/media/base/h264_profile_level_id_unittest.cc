/*
 * Checks the H.264 parameter reader, writer and answer rule in two ways. Three table tests run
 * fixed inputs through the functions, with false or null marking the rows that expect no result.
 * The last test has x264, ffmpeg and ffprobe make and describe real streams and compares the
 * parsed text with what the stream itself says. That one needs a shell and the three programs, and
 * it keeps its files in a temporary directory.
 */
#include "webrtc/media/base/h264_profile_level_id.h"

#include <gtest/gtest.h>

#include <regex>

#include "test/support/child_process.h"
#include "test/support/free_port.h"
#include "test/support/scoped_temp_dir.h"

namespace webrtc {
namespace {

using namespace H264;  // NOLINT(build/namespaces)

// The profile and level of a row are compared only when the text is valid, so the zeros in the
// refused rows mean nothing.
TEST(H264ProfileLevelIdTest, ParsesProfilesAndLevels) {
  struct Case {
    const char* text;
    bool valid;
    int profile;
    int level;
  } cases[] = {
      {"42e01f", true, kProfileConstrainedBaseline, kLevel3_1},
      {"42E01F", true, kProfileConstrainedBaseline, kLevel3_1},
      {"42001f", true, kProfileBaseline, kLevel3_1},
      {"4d001f", true, kProfileMain, kLevel3_1},
      {"640c1f", true, kProfileConstrainedHigh, kLevel3_1},
      {"64001f", true, kProfileHigh, kLevel3_1},
      {"640032", true, kProfileHigh, kLevel5},
      {"42f00b", true, kProfileConstrainedBaseline, kLevel1_b},
      {"42e00b", true, kProfileConstrainedBaseline, kLevel1_1},
      {"4d100b", true, kProfileMain, kLevel1_b},
      {"58c01f", true, kProfileConstrainedBaseline, kLevel3_1},
      {"58801f", true, kProfileBaseline, kLevel3_1},
      {"42e01", false, 0, 0},   // 5 characters
      {"000000", false, 0, 0},
      {"42e035", false, 0, 0},  // level 5.3 does not exist
      {"43e01f", false, 0, 0},  // profile_idc 0x43 is in no pattern
      {"42e01g", false, 0, 0},
      {"42e0ff", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto parsed = ParseProfileLevelId(c.text);
    ASSERT_EQ(c.valid, parsed.has_value()) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(c.profile, parsed->profile) << c.text;
    EXPECT_EQ(c.level, parsed->level) << c.text;
    auto text = H264ProfileLevelIdToString(*parsed);
    ASSERT_TRUE(text.has_value());
    // Compares values and not texts, because writing normalises: "58c01f" comes back as "42e01f",
    // and "42E01F" in lower case.
    EXPECT_EQ(*parsed, *ParseProfileLevelId(*text)) << c.text;
  }
  EXPECT_EQ((H264ProfileLevelId{kProfileConstrainedBaseline, kLevel3_1}),
            *H264ProfileLevelIdFromParams({}));
  // The default is for a missing key only; a value that cannot be read gives none.
  EXPECT_FALSE(H264ProfileLevelIdFromParams({{"profile-level-id", "x"}}));
}

// Covers pairs that parsing does not produce, such as level 1b with a high profile, or profile 5,
// one past the last enumerator. Level 42 is written as "2a", and 10 as "0a" with its leading zero.
TEST(H264ProfileLevelIdTest, ToStringTable) {
  struct Case {
    H264ProfileLevelId id;
    const char* text;  // null: none
  } cases[] = {
      {{kProfileConstrainedBaseline, kLevel1_b}, "42f00b"},
      {{kProfileBaseline, kLevel1_b}, "42100b"},
      {{kProfileMain, kLevel1_b}, "4d100b"},
      {{kProfileHigh, kLevel1_b}, nullptr},
      {{kProfileConstrainedHigh, kLevel1_b}, nullptr},
      {{kProfileConstrainedHigh, kLevel4_2}, "640c2a"},
      {{kProfileBaseline, kLevel1}, "42000a"},
      {{5, kLevel3_1}, nullptr},
  };
  for (const Case& c : cases) {
    const auto text = H264ProfileLevelIdToString(c.id);
    if (c.text == nullptr) {
      EXPECT_FALSE(text.has_value()) << c.id.profile << "/" << c.id.level;
    } else {
      // value_or turns a missing text into a failed comparison and avoids reading an empty
      // optional.
      EXPECT_EQ(c.text, text.value_or("none"));
    }
  }
}

// The last byte is the level: 0x1f is 31 and 0x0d is 13, so the first row answers with 13. The
// second keeps the local 31 because both sides allow asymmetry; in the third only one side does,
// and the lower level wins again.
TEST(H264ProfileLevelIdTest, AnswerTable) {
  using Params = std::map<std::string, std::string>;
  struct Case {
    Params local;
    Params remote;
    const char* answer;  // null: left alone
  } cases[] = {
      {{{"profile-level-id", "42e01f"}}, {{"profile-level-id", "42e00d"}}, "42e00d"},
      {{{"profile-level-id", "42e01f"}, {"level-asymmetry-allowed", "1"}},
       {{"profile-level-id", "42e00d"}, {"level-asymmetry-allowed", "1"}},
       "42e01f"},
      {{{"profile-level-id", "42e01f"}, {"level-asymmetry-allowed", "1"}},
       {{"profile-level-id", "42e00d"}},
       "42e00d"},
      // 1b is not lower than 1.0: the answer takes level 1.0.
      {{{"profile-level-id", "42f00b"}}, {{"profile-level-id", "42e00a"}}, "42e00a"},
      {{{"profile-level-id", "42e00a"}}, {{"profile-level-id", "42f00b"}}, "42e00a"},
      {{{"profile-level-id", "42f00b"}}, {{"profile-level-id", "42e00c"}}, "42f00b"},
      // The local profile with the remote's level when they are equal.
      {{{"profile-level-id", "4d001f"}}, {{"profile-level-id", "42e01f"}}, "4d001f"},
      // A missing side counts as constrained baseline 3.1.
      {{{"profile-level-id", "640c28"}}, {}, "640c1f"},
      {{}, {}, nullptr},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so an entry from an earlier row cannot pass for a result of this
    // one.
    Params answer;
    H264AnswerProfileLevelId(c.local, c.remote, &answer);
    if (c.answer == nullptr) {
      EXPECT_TRUE(answer.empty());
    } else {
      // operator[] adds an empty string when the key is missing, which then fails the comparison.
      EXPECT_EQ(c.answer, answer["profile-level-id"]);
    }
  }
}


// The standard output of a shell command, read until it ends (60 s at most).
std::string RunCommand(const std::string& command) {
  // The shell is needed for the redirections in the commands. The exit status is not looked at, so
  // a failing tool shows only through output that is missing later.
  kiv_test::ChildProcess tool({"sh", "-c", command});
  return tool.ReadAll(60000);
}

int ProfileNamed(const std::string& ffprobe_name) {
  if (ffprobe_name == "Constrained Baseline") return H264::kProfileConstrainedBaseline;
  if (ffprobe_name == "Baseline") return H264::kProfileBaseline;
  if (ffprobe_name == "Main") return H264::kProfileMain;
  if (ffprobe_name == "High") return H264::kProfileHigh;
  // Equals no profile, so an unexpected name fails the comparison.
  return -1;
}

// x264 encodes a stream, ffmpeg packs it as RTP and writes its SDP; the
// SDP's profile-level-id must parse to what ffprobe reads from the stream.
TEST(H264ProfileLevelIdToolsTest, SdpOfX264StreamsParsesToTheStreamsProfileAndLevel) {
  kiv_test::ScopedTempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string source = dir.File("source.y4m");
  // The five frames are made once and then encoded six times, for three profiles at two levels.
  RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=15 -frames:v 5 "
             "-pix_fmt yuv420p " + source + " 2>/dev/null");
  for (const char* profile : {"baseline", "main", "high"}) {
    for (const char* level : {"3.1", "4.0"}) {
      const std::string stream = dir.File(std::string(profile) + level + ".264");
      const std::string sdp = dir.File(std::string(profile) + level + ".sdp");
      RunCommand("x264 --quiet --profile " + std::string(profile) + " --level " + level +
                 " -o " + stream + " " + source + " 2>/dev/null");
      // Nothing in the test receives the packets; the run is there for the SDP file.
      RunCommand("ffmpeg -v error -f h264 -i " + stream + " -c copy -f rtp -sdp_file " + sdp +
          " rtp://127.0.0.1:" + std::to_string(kiv_test::FreeLoopbackPort()) + " 2>/dev/null");
      std::smatch match;
      const std::string sdp_text = kiv_test::ScopedTempDir::ReadFile(sdp);
      ASSERT_TRUE(std::regex_search(sdp_text, match, std::regex("profile-level-id=([0-9A-Fa-f]+)")))
          << profile << " " << level << ": " << sdp_text;
      const auto parsed = ParseProfileLevelId(match[1].str());
      ASSERT_TRUE(parsed.has_value()) << match[1].str();

      // Kept in a named string because the match results hold iterators into it.
      const std::string probe = RunCommand("ffprobe -v error -show_streams " + stream);
      std::smatch probe_profile;
      std::smatch probe_level;
      // The leading newline ties the match to the start of a line, so a longer key with the same
      // ending is not taken.
      ASSERT_TRUE(std::regex_search(probe, probe_profile, std::regex("\nprofile=([^\n]+)")));
      ASSERT_TRUE(std::regex_search(probe, probe_level, std::regex("\nlevel=([0-9]+)")));
      EXPECT_EQ(ProfileNamed(probe_profile[1].str()), parsed->profile)
          << match[1].str() << " vs " << probe_profile[1].str();
      // The numbers compare directly because both sides use level_idc, 31 for 3.1 and 40 for 4.0.
      // Level 1b, which is 0 in the enum, is not among the levels tried.
      EXPECT_EQ(std::stoi(probe_level[1].str()), parsed->level) << match[1].str();
    }
  }
}

}  // namespace
}  // namespace webrtc
