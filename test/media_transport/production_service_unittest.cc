// The production service (its own media engine, no scripted channel) in the
// media transport rig: a publish to webrtcbin through coturn. The record's
// video tracks have their publish sinks, so the record passes the provider's
// check, and our offer bundles H.264 video beside the audio. webrtcbin
// answers each section with its first format alone: H.264, and for the
// audio the RED our signalling puts first for our media servers, which our
// voice channel cannot send alone ("Failed to set remote audio description
// send parameters"); these cases look at our side of the publish.

#include <stdlib.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/sdp_lines.h"
#include "test/support/test_ca.h"

namespace kiv_test {
namespace {

// The track labels of the "a=ssrc:<n> msid:<stream> <track>" lines of |sdp|.
std::multiset<std::string> MsidTracks(const std::string& sdp) {
  std::multiset<std::string> tracks;
  for (const std::string& value : SdpAttributeValues(sdp, "ssrc")) {
    std::istringstream words(value);
    std::string ssrc, msid, track;
    words >> ssrc >> msid >> track;
    if (msid.compare(0, 5, "msid:") == 0) tracks.insert(track);
  }
  return tracks;
}

// The "m=" lines of |sdp|.
std::vector<std::string> MediaLines(const std::string& sdp) {
  std::vector<std::string> lines;
  std::istringstream in(sdp);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 2, "m=") == 0) lines.push_back(line);
  }
  return lines;
}

// How many service log lines hold |text|, and the numbers that follow
// |after| on each of them.
std::vector<long> NumbersAfter(const MediaTransportRig& rig, const std::string& text,
                               const std::string& after) {
  std::vector<long> numbers;
  for (const FileText& file : rig.RunLogs()) {
    if (file.path.find("kiv_media_transport_") == std::string::npos) continue;
    std::istringstream lines(file.content);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find(after);
      if (line.find(text) != std::string::npos && at != std::string::npos)
        numbers.push_back(atol(line.c_str() + at + after.size()));
    }
  }
  return numbers;
}

class ProductionServiceTest : public ::testing::Test {
 protected:
  // Starts the rig around the production service; skips the test where the
  // rig cannot run.
  void StartRig(bool audio_only) {
    MediaTransportRig::Options options;
    options.production_media = true;
    options.capture = false;
    options.audio_only = audio_only;
    options.stand_in = MediaTransportRig::StandIn::kWebrtcbin;
    rig_ = std::make_unique<MediaTransportRig>(options);
    if (!rig_->network_ok()) GTEST_SKIP() << "no namespaces here: " << rig_->error();
    const std::string missing = rig_->MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ASSERT_TRUE(rig_->Start()) << rig_->error();
  }

  // The stream of one audio and four video tracks went out in our offer,
  // audio and H.264 video bundled (each video track names its RTX SSRC too).
  void ExpectOfferCarryingVideo() {
    const std::string offer = rig_->PublishOffer();
    EXPECT_EQ((std::multiset<std::string>{"quorix_audio", "quorix_video_camera_large",
                                          "quorix_video_camera_large", "quorix_video_camera_small",
                                          "quorix_video_camera_small", "quorix_video_screen_share",
                                          "quorix_video_screen_share", "quorix_video_camera_super",
                                          "quorix_video_camera_super"}),
              MsidTracks(offer))
        << offer;
    const std::vector<std::string> media = MediaLines(offer);
    ASSERT_EQ(2u, media.size()) << offer;
    EXPECT_EQ(0u, media[0].find("m=audio 9 ")) << media[0];
    EXPECT_EQ(0u, media[1].find("m=video 9 ")) << media[1];
    EXPECT_NE(std::string::npos, offer.find("a=rtpmap:125 H264/90000")) << offer;
    EXPECT_EQ(std::vector<std::string>{"BUNDLE audio video"}, SdpAttributeValues(offer, "group"));
    EXPECT_FALSE(rig_->ServiceLogHas("Video section video is rejected"));
    EXPECT_FALSE(rig_->ServiceLogHas("Failed to create video channel."));
    EXPECT_FALSE(rig_->ServiceLogHas("video source is null"));
  }

  void LeaveAndStop() {
    ASSERT_TRUE(rig_->Leave()) << rig_->error() << "\n" << rig_->Diagnosis();
    rig_->StopAll();
    EXPECT_EQ(std::vector<std::string>(), rig_->Leftovers());
  }

  std::unique_ptr<MediaTransportRig> rig_;
};

TEST_F(ProductionServiceTest, AudioOnlyPublishMakesItsStreamAndOffersVideo) {
  StartRig(true);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(rig_->Join()) << rig_->error() << "\n" << rig_->Diagnosis();
  ASSERT_TRUE(rig_->Publish()) << rig_->error() << "\n" << rig_->Diagnosis();
  ExpectOfferCarryingVideo();
  LeaveAndStop();
}

// No camera device on this platform and nothing pushed: the camera opens
// over the built-in module, which captures nothing, and audio is published.
TEST_F(ProductionServiceTest, CameraOnWithoutPushedVideoPublishesAudio) {
  StartRig(false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(rig_->Join()) << rig_->error() << "\n" << rig_->Diagnosis();
  ASSERT_TRUE(rig_->Publish()) << rig_->error() << "\n" << rig_->Diagnosis();
  EXPECT_TRUE(rig_->ServiceLogHas("OpenCamera End"));
  EXPECT_FALSE(rig_->ServiceLogHas("Creat capture error"));
  ExpectOfferCarryingVideo();
  // Our publish connection's tracks: a sender observer on each, and the
  // frame observers leave its video tracks alone.
  const std::string tuple = "tuple={call_id:" + rig_->publish_call() + ", ";
  const size_t video = rig_->ServiceLogLines("RtpFrameObserverManager::RecvOnly, " + tuple).size();
  EXPECT_GE(video, 2u);
  EXPECT_EQ(video + 1, rig_->ServiceLogLines("SetRtpSenderObserver, " + tuple).size());
  EXPECT_FALSE(rig_->ServiceLogHas("RtpFrameObserver::ctor"));
  EXPECT_FALSE(rig_->ServiceLogHas("it's not found rtp sender"));
  LeaveAndStop();
}

// ffmpeg's test pattern pushed as the camera through the public library:
// every frame the service took, I420 and NV12 alike, is handed on by the
// publish sinks' adapters to the published tracks, whose video the offer
// carries.
TEST_F(ProductionServiceTest, PushedCameraFramesReachThePublishSinks) {
  if (RunCommand({"sh", "-c", "command -v ffmpeg >/dev/null"}) != 0)
    GTEST_SKIP() << "not installed: ffmpeg";
  StartRig(false);
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kFrames = 30;
  std::string frames[2];
  const char* const kPixelFormats[2] = {"yuv420p", "nv12"};
  for (int i = 0; i < 2; ++i) {
    frames[i] = rig_->dir().File(std::string("testsrc2_") + kPixelFormats[i] + ".yuv");
    std::string output;
    ASSERT_EQ(0, RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=640x360",
                             "-frames:v", std::to_string(kFrames), "-pix_fmt", kPixelFormats[i],
                             "-f", "rawvideo", "-y", frames[i]},
                            &output))
        << output;
  }
  ParticipantProcess* app = rig_->participant();
  ASSERT_TRUE(app->SetExternalVideoSource(0, true));
  ASSERT_TRUE(rig_->Join()) << rig_->error() << "\n" << rig_->Diagnosis();
  ASSERT_TRUE(rig_->Publish()) << rig_->error() << "\n" << rig_->Diagnosis();
  EXPECT_FALSE(rig_->ServiceLogHas("Creat capture error"));

  // Each burst ends with the input: disabling it waits for the frames in
  // flight, logs what the input took and detaches the publish sinks, whose
  // adapters log what they handed to the sinks' sources. The input holds
  // three frames waiting and refuses, with a log line each, what comes
  // while its delivery is behind (seen under ASan on a loaded machine while
  // the first frame set the path up): every frame pushed was taken or
  // refused so.
  const char kTaken[] = "frames taken from the camera queue";
  const char kForwarded[] = "frames forwarded";
  const char kRefused[] = "skip incoming frame";
  EXPECT_EQ(kFrames, app->PushVideoFile(frames[0], 1, 640, 360, 0));
  ASSERT_TRUE(app->SetExternalVideoSource(0, false));
  ASSERT_TRUE(rig_->WaitForServiceLog(kTaken));
  const long taken = kFrames - static_cast<long>(rig_->ServiceLogLines(kRefused).size());
  EXPECT_GT(taken, 0);
  EXPECT_EQ(std::vector<long>{taken},
            NumbersAfter(*rig_, kTaken, "SetExternalVideoSourceInternal: "));
  // The camera large and small tracks' sinks.
  ASSERT_TRUE(rig_->WaitForServiceLog(kForwarded, 2));
  EXPECT_EQ((std::vector<long>{taken, taken}),
            NumbersAfter(*rig_, kForwarded, "VideoSinkAdapter::~dtor, "));
  EXPECT_TRUE(rig_->ServiceLogHas("First Frame Receive. device_name=DataInput type Camera"));
  EXPECT_FALSE(rig_->ServiceLogHas("Failed to convert capture frame from type "));

  ASSERT_TRUE(app->SetExternalVideoSource(0, true));
  EXPECT_EQ(kFrames, app->PushVideoFile(frames[1], 3, 640, 360, 0));
  ASSERT_TRUE(app->SetExternalVideoSource(0, false));
  ASSERT_TRUE(rig_->WaitForServiceLog(kTaken, 2));
  const long taken_nv12 =
      2 * kFrames - taken - static_cast<long>(rig_->ServiceLogLines(kRefused).size());
  EXPECT_GT(taken_nv12, 0);
  EXPECT_EQ((std::vector<long>{taken, taken_nv12}),
            NumbersAfter(*rig_, kTaken, "SetExternalVideoSourceInternal: "));
  // NV12 is converted to I420 on its way to the sinks, every frame taken.
  ASSERT_TRUE(rig_->WaitForServiceLog(kForwarded, 4));
  EXPECT_EQ((std::vector<long>{taken, taken, taken_nv12, taken_nv12}),
            NumbersAfter(*rig_, kForwarded, "VideoSinkAdapter::~dtor, "));
  EXPECT_FALSE(rig_->ServiceLogHas("Failed to convert capture frame from type "));
  EXPECT_FALSE(rig_->ServiceLogHas("a stride is shorter than its row"));
  ExpectOfferCarryingVideo();
  LeaveAndStop();
}

}  // namespace
}  // namespace kiv_test
