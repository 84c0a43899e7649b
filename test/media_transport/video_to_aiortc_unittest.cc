// Our H.264 in independent decoders: the production service publishes
// ffmpeg's test pattern, pushed as the camera through the public library, to
// the aiortc stand-in, which answers our bundle of audio and video and
// decodes the video with ffmpeg's decoder, and to GStreamer's webrtcbin,
// which decodes it with GStreamer's avdec_h264 (FFmpeg).

#include <stdio.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/child_process.h"
#include "test/support/poll_until.h"
#include "test/support/sanitizer_profile.h"

namespace kiv_test {
namespace {

constexpr int kStepMs = 60000;

// Every picture size ("640x480") our H.264 encoders were made with or set
// to, from the service's logs.
std::set<std::string> EncodedSizes(const MediaTransportRig& rig) {
  std::set<std::string> sizes;
  for (const std::string& line : rig.ServiceLogLines("create openh264 encoder: w=")) {
    int width = 0, height = 0;
    if (sscanf(line.c_str() + line.find(" w="), " w=%d, h=%d", &width, &height) == 2)
      sizes.insert(std::to_string(width) + "x" + std::to_string(height));
  }
  for (const std::string& line : rig.ServiceLogLines("openh264 SetResolution, ")) {
    int width = 0, height = 0;
    if (sscanf(line.c_str() + line.find(" newW="), " newW=%d newH=%d", &width, &height) == 2)
      sizes.insert(std::to_string(width) + "x" + std::to_string(height));
  }
  return sizes;
}

// The first payload type of |sdp|'s audio section.
std::string FirstAudioFormat(const std::string& sdp) {
  const size_t line = sdp.find("m=audio ");
  if (line == std::string::npos) return "";
  std::istringstream words(sdp.substr(line, sdp.find('\r', line) - line));
  std::string media, port, protocol, format;
  words >> media >> port >> protocol >> format;
  return format;
}

// Publishes the pattern to |stand_in| (the camera's small stream too unless
// |dual_stream| is off), checks that it decoded 30 pictures of a size our
// encoder made, and gives its stats after that in |stats|.
void PublishPatternTo(MediaTransportRig::StandIn stand_in, bool dual_stream, Json::Value* stats) {
  if (RunCommand({"sh", "-c", "command -v ffmpeg >/dev/null"}) != 0)
    GTEST_SKIP() << "not installed: ffmpeg";
  MediaTransportRig::Options options;
  options.production_media = true;
  options.capture = false;
  options.audio_only = false;
  options.stand_in = stand_in;
  options.standin_decodes_video = true;
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();

  // Four seconds of the pattern, pushed at 30 frames a second; eight in a
  // sanitized build, where our encoder under ThreadSanitizer coded 27
  // pictures of the four seconds, short of the 30 the stand-in is to decode
  // (63-75 of the eight).
  constexpr int kFrames = kiv_test::kSanitizedBuild ? 240 : 120;
  const std::string frames = rig.dir().File("testsrc2.yuv");
  std::string output;
  ASSERT_EQ(0, RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=640x360",
                           "-frames:v", std::to_string(kFrames), "-pix_fmt", "yuv420p", "-f",
                           "rawvideo", "-y", frames},
                          &output))
      << output;
  ParticipantProcess* app = rig.participant();
  if (!dual_stream) ASSERT_EQ(0, app->Call("dualstream 0"));
  ASSERT_TRUE(app->SetExternalVideoSource(0, true));
  ASSERT_TRUE(rig.JoinAndPublish()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForStandinState(rig.publish_call(), "connected", kStepMs))
      << rig.Diagnosis();
  EXPECT_EQ(std::vector<std::string>{}, rig.ServiceLogLines("Failed to set remote answer sdp"));
  // Our offer lists RED first for our media servers; both peers answer the
  // audio with Opus, which our voice channel sends.
  const std::string answer = rig.PublishAnswer();
  EXPECT_EQ("111", FirstAudioFormat(answer)) << answer;
  EXPECT_EQ(std::vector<std::string>{},
            rig.ServiceLogLines("Failed to set remote audio description send parameters"));

  EXPECT_EQ(kFrames, app->PushVideoFile(frames, 1, 640, 360, 0));
  EXPECT_TRUE(PollUntil(
      [&] {
        *stats = rig.StandinStats(rig.publish_call());
        return (*stats)["video"]["frames"].asInt() >= 30;
      },
      kStepMs))
      << stats->toStyledString() << rig.Diagnosis();
  const Json::Value video = (*stats)["video"];
  printf("the stand-in decoded: %s\n", video.toStyledString().c_str());
  // The size of a picture our encoder was set to: the frame path fits the
  // camera to its profile, and its quality adaptation may scale that down.
  const std::string decoded_size =
      std::to_string(video["width"].asInt()) + "x" + std::to_string(video["height"].asInt());
  EXPECT_TRUE(EncodedSizes(rig).count(decoded_size)) << decoded_size;
  // aiortc logs each frame its decoder refused and each packet it could not
  // take; GStreamer posts its decoders' errors and warnings.
  *stats = rig.StandinStats(rig.publish_call());
  EXPECT_EQ(Json::Value(Json::arrayValue), (*stats)["warnings"]);
  ASSERT_TRUE(app->SetExternalVideoSource(0, false));

  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

// The camera's large stream alone: aiortc takes every SSRC of a media
// section into its one receiver, and the small stream's pictures beside the
// large one's break its decoder's references.
TEST(VideoToAiortcTest, AiortcDecodesThePushedCameraOfOurPublish) {
  Json::Value stats;
  PublishPatternTo(MediaTransportRig::StandIn::kAiortc, false, &stats);
}

// webrtcbin, answering with the formats it takes, gets Opus for the audio
// and H.264 for the video; it demultiplexes the SSRCs, so the camera's large
// and small streams are decoded apart.
TEST(VideoToWebrtcbinTest, WebrtcbinDecodesBothCameraStreamsOfOurPublish) {
  Json::Value stats;
  PublishPatternTo(MediaTransportRig::StandIn::kWebrtcbin, true, &stats);
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  const Json::Value& ssrcs = stats["video_ssrcs"];
  printf("pictures per SSRC: %s\n", ssrcs.toStyledString().c_str());
  EXPECT_EQ(2u, ssrcs.size()) << stats.toStyledString();
  for (const std::string& ssrc : ssrcs.getMemberNames())
    EXPECT_GT(ssrcs[ssrc].asInt(), 0) << ssrc;
}

}  // namespace
}  // namespace kiv_test
