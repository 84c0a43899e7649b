// The production service (its own media engine, no scripted channel) in the
// media transport rig: an audio-only publish to webrtcbin through coturn.
// The record's video tracks have their publish sinks, so the record passes
// the provider's check; the video engine does not exist yet, so our offer
// rejects its video section and audio negotiates alone.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/media_transport/sdp_lines.h"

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

TEST(ProductionServiceTest, AudioOnlyPublishMakesItsStreamAndRejectsVideo) {
  MediaTransportRig::Options options;
  options.production_media = true;
  options.capture = false;
  // aiortc refuses any video section without a codec it knows, rejected or
  // not ("Failed to set remote video description send parameters"), and the
  // video half lists none yet.
  options.stand_in = MediaTransportRig::StandIn::kWebrtcbin;
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();
  ASSERT_TRUE(rig.Join()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.Publish()) << rig.error() << "\n" << rig.Diagnosis();

  EXPECT_FALSE(rig.ServiceLogHas("video source is null"));
  const std::string offer = rig.PublishOffer();
  EXPECT_EQ((std::multiset<std::string>{"quorix_audio", "quorix_video_camera_large",
                                        "quorix_video_camera_small", "quorix_video_screen_share",
                                        "quorix_video_camera_super"}),
            MsidTracks(offer))
      << offer;
  const std::vector<std::string> media = MediaLines(offer);
  ASSERT_EQ(2u, media.size()) << offer;
  EXPECT_EQ(0u, media[0].find("m=audio 9 ")) << media[0];
  EXPECT_EQ(0u, media[1].find("m=video 0 ")) << media[1];
  EXPECT_EQ(std::vector<std::string>{"BUNDLE audio"}, SdpAttributeValues(offer, "group"));
  EXPECT_TRUE(rig.ServiceLogHas(
      "Video section video is rejected: the video engine is not available yet"));
  EXPECT_FALSE(rig.ServiceLogHas("Failed to create video channel."));

  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

}  // namespace
}  // namespace kiv_test
