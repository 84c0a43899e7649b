// Our H.264 in an independent decoder: the production service publishes
// ffmpeg's test pattern, pushed as the camera through the public library, to
// the aiortc stand-in, which answers our bundle of audio and video and
// decodes the video with ffmpeg's decoder.

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/child_process.h"
#include "test/support/poll_until.h"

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

TEST(VideoToAiortcTest, AiortcDecodesThePushedCameraOfOurPublish) {
  if (RunCommand({"sh", "-c", "command -v ffmpeg >/dev/null"}) != 0)
    GTEST_SKIP() << "not installed: ffmpeg";
  MediaTransportRig::Options options;
  options.production_media = true;
  options.capture = false;
  options.audio_only = false;
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();

  // Four seconds of the pattern, pushed at 30 frames a second.
  constexpr int kFrames = 120;
  const std::string frames = rig.dir().File("testsrc2.yuv");
  std::string output;
  ASSERT_EQ(0, RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=640x360",
                           "-frames:v", std::to_string(kFrames), "-pix_fmt", "yuv420p", "-f",
                           "rawvideo", "-y", frames},
                          &output))
      << output;
  ParticipantProcess* app = rig.participant();
  // The camera's large stream alone: aiortc takes every SSRC of a media
  // section into its one receiver, and the small stream's pictures beside
  // the large one's break its decoder's references.
  ASSERT_EQ(0, app->Call("dualstream 0"));
  ASSERT_TRUE(app->SetExternalVideoSource(0, true));
  ASSERT_TRUE(rig.JoinAndPublish()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForStandinState(rig.publish_call(), "connected", kStepMs))
      << rig.Diagnosis();
  EXPECT_EQ(std::vector<std::string>{}, rig.ServiceLogLines("Failed to set remote answer sdp"));

  EXPECT_EQ(kFrames, app->PushVideoFile(frames, 1, 640, 360, 0));
  Json::Value video;
  EXPECT_TRUE(PollUntil(
      [&] {
        video = rig.StandinStats(rig.publish_call())["video"];
        return video["frames"].asInt() >= 30;
      },
      kStepMs))
      << video.toStyledString() << rig.Diagnosis();
  printf("aiortc decoded: %s\n", video.toStyledString().c_str());
  // The size of a picture our encoder was set to: the frame path fits the
  // camera to its profile, and its quality adaptation may scale that down.
  const std::string decoded_size =
      std::to_string(video["width"].asInt()) + "x" + std::to_string(video["height"].asInt());
  EXPECT_TRUE(EncodedSizes(rig).count(decoded_size)) << decoded_size;
  // aiortc logs each frame its decoder refused, and each packet it could not
  // take.
  EXPECT_EQ(Json::Value(Json::arrayValue), rig.StandinStats(rig.publish_call())["warnings"]);
  ASSERT_TRUE(app->SetExternalVideoSource(0, false));

  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

}  // namespace
}  // namespace kiv_test
