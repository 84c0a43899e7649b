// Two applications of the engine library (production services, host
// candidates) through the forwarding stand-in: alice's publication with the
// small camera stream beside the large one (SetDualStream) and without it,
// as the stand-in saw her packets; bob's subscription switched by the
// stand-in to her small stream and back; and her screen track, pushed
// frames as the screen source, received by bob at the screen profile's size
// and frame rate.
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/call_acceptance/video_figures.h"
#include "test/support/files_below.h"
#include "test/support/frame_number_code.h"
#include "test/support/room_server_process.h"
#include "test/support/sanitizer_profile.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sdp_lines.h"
#include "test/support/test_ca.h"
#include "test/support/tshark_reader.h"

namespace kiv_test {
namespace {

using Name = TwoApplicationCall::Name;
constexpr Name kAlice = TwoApplicationCall::kAlice;
constexpr Name kBob = TwoApplicationCall::kBob;
constexpr int kStepMs = 60000;

// The SSRC of each video track label in a session description
// ("quorix_video_camera_large" ...), the media SSRC of its FID group.
std::map<std::string, uint32_t> TrackSsrcs(const std::string& sdp) {
  std::map<std::string, uint32_t> ssrcs;
  for (const std::string& value : SdpAttributeValues(sdp, "ssrc")) {
    const size_t at = value.find(" label:");
    if (at == std::string::npos) continue;
    // The first SSRC of a label is its media stream, the second its RTX.
    ssrcs.emplace(value.substr(at + 7), static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10)));
  }
  return ssrcs;
}

// Packets and payload bytes per SSRC of the RTP the stand-in took and sent,
// and the pictures they carried (RTP timestamps) with the capture times of
// the first and the last packet.
struct Carried {
  long packets = 0;
  long bytes = 0;
  std::set<uint32_t> pictures;
  double first_s = 0;
  double last_s = 0;
  // Pictures a second over the packets' span.
  double fps() const {
    return last_s > first_s ? (pictures.size() - 1) / (last_s - first_s) : 0;
  }
};
std::map<uint32_t, Carried> RtpBySsrc(const std::string& pcap) {
  std::map<uint32_t, Carried> by_ssrc;
  for (const std::vector<std::string>& row :
       TsharkFieldTable(pcap, "rtp",
                        {"rtp.ssrc", "udp.length", "rtp.timestamp", "frame.time_epoch"},
                        {"udp.port==5004,rtp"})) {
    if (row.size() < 4) continue;
    Carried& carried = by_ssrc[static_cast<uint32_t>(strtoul(row[0].c_str(), nullptr, 0))];
    ++carried.packets;
    carried.bytes += atol(row[1].c_str());
    carried.pictures.insert(static_cast<uint32_t>(strtoul(row[2].c_str(), nullptr, 10)));
    const double at = atof(row[3].c_str());
    if (carried.packets == 1) carried.first_s = at;
    carried.last_s = at;
  }
  return by_ssrc;
}

// How many video frames of each track of |user| |app| received.
std::map<int, int> TracksSeen(ParticipantProcess* app, const std::string& user) {
  std::map<int, int> tracks;
  const std::string prefix = "video:" + user + ":";
  app->CountEvents(prefix);  // reads what is there
  for (const std::string& event : app->events()) {
    if (event.compare(0, prefix.size(), prefix) == 0)
      ++tracks[atoi(event.c_str() + prefix.size())];
  }
  return tracks;
}

class DualStreamTest : public ::testing::TestWithParam<bool> {};

// Alice pushes her camera with the small stream on or off; bob watches.
TEST_P(DualStreamTest, SmallStreamGoesBesideTheLargeOneWhenSet) {
  const bool dual = GetParam();
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_dual_material_");
  std::string why;
  const std::string video =
      MakeNumberedVideo(material.path(), "testsrc2.yuv", "testsrc2", 640, 360, 180, &why);
  ASSERT_FALSE(video.empty()) << why;
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.video = true;
  options.standin_pcap = material.File("standin.pcap");
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_EQ(0, call.app(kAlice)->Call(dual ? "dualstream 1" : "dualstream 0"));
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ASSERT_EQ(0, call.app(kAlice)->Call("streamvideo " + video + " 1 640 360 0 " +
                                      call.dir().File("alice.pushed.txt")));
  ASSERT_FALSE(call.app(kAlice)->WaitForEventPrefix("video-pushed:", 1, kStepMs).empty());
  ASSERT_FALSE(call.app(kBob)->WaitForEventPrefix("video:alice:", 10, kStepMs).empty());
  const std::map<int, int> tracks = TracksSeen(call.app(kBob), "alice");

  const std::string alice_offer = call.PublishOffer(kAlice);
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());

  const std::map<std::string, uint32_t> ssrcs = TrackSsrcs(alice_offer);
  ASSERT_EQ(1u, ssrcs.count("quorix_video_camera_large")) << alice_offer;
  ASSERT_EQ(1u, ssrcs.count("quorix_video_camera_small")) << alice_offer;
  std::map<uint32_t, Carried> carried = RtpBySsrc(options.standin_pcap);
  const Carried large = carried[ssrcs.at("quorix_video_camera_large")];
  const Carried small = carried[ssrcs.at("quorix_video_camera_small")];
  printf("dual stream %d: large %ld packets %ld bytes %zu pictures %.1f fps, small %ld packets "
         "%ld bytes %zu pictures %.1f fps\n",
         dual, large.packets, large.bytes, large.pictures.size(), large.fps(), small.packets,
         small.bytes, small.pictures.size(), small.fps());
  EXPECT_GT(large.packets, 100);
  if (dual) {
    // 160x90 for the 6 s of the push, each picture a packet or more, at
    // the small stream's encoder rate, 10 fps (its profile text says 15; the
    // encoder configuration holds a small stream to 10), a tenth above for
    // jitter.
    EXPECT_GT(small.packets, 45);
    EXPECT_LT(small.bytes, large.bytes / 2);
    EXPECT_LE(small.fps(), 11.0);
  } else {
    EXPECT_EQ(0, small.packets);
  }
  // Bob's subscription asks for the large stream where both are published.
  EXPECT_GT(tracks.count(0) ? tracks.at(0) : 0, 10);
  EXPECT_EQ(0u, tracks.count(1));
}

INSTANTIATE_TEST_SUITE_P(Switch, DualStreamTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "DualStreamOn" : "DualStreamOff");
                         });

// The bytes of each picture ffmpeg decodes of an H.264 elementary stream
// (its framemd5 lines), in order: a picture's size tells its stream.
std::vector<long> PictureBytes(const std::string& path) {
  std::string output;
  RunCommand({"ffmpeg", "-nostdin", "-v", "quiet", "-f", "h264", "-i", path, "-autoscale", "0",
              "-fps_mode", "passthrough", "-f", "framemd5", "-"},
             &output);
  std::vector<long> sizes;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    long stream = 0, dts = 0, pts = 0, duration = 0, bytes = 0;
    if (line.empty() || line[0] == '#') continue;
    if (sscanf(line.c_str(), "%ld, %ld, %ld, %ld, %ld", &stream, &dts, &pts, &duration, &bytes) ==
        5)
      sizes.push_back(bytes);
  }
  return sizes;
}

// Bob watches alice's camera (both streams published); the stand-in
// switches his subscription to her small stream and back, as a media server
// switches a subscriber down and up. Bob's receiver takes each switch (the
// same SSRC, the numbering continued, a new size from a key frame) and goes
// on showing her.
TEST(SubscriberStreamSwitchTest, SubscriberFollowsTheSwitchToTheSmallStreamAndBack) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_switch_material_");
  std::string why;
  const std::string video =
      MakeNumberedVideo(material.path(), "testsrc2.yuv", "testsrc2", 640, 360, 450, &why);
  ASSERT_FALSE(video.empty()) << why;
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.video = true;
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_EQ(0, call.app(kAlice)->Call("dualstream 1"));
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ParticipantProcess* bob = call.app(kBob);
  const std::string received = call.dir().File("bob.received.264");
  ASSERT_EQ(0, bob->Call("recordvideo " + received + " " + call.dir().File("bob.received.txt")));
  ASSERT_EQ(0, call.app(kAlice)->Call("streamvideo " + video + " 1 640 360 0 " +
                                      call.dir().File("alice.pushed.txt")));
  // Bob's subscription to alice: the one whose forwarding carries her video.
  std::string subscription;
  const std::map<std::string, uint32_t> alice_ssrcs = TrackSsrcs(call.PublishOffer(kAlice));
  ASSERT_EQ(1u, alice_ssrcs.count("quorix_video_camera_large"));
  for (const RoomServerProcess::Request& request : call.room()->Requests("subscribe")) {
    const Json::Value stats = ParseJson(call.room()->Control(
        "POST", "standin", R"({"op": "stats", "id": ")" + request.params.at("callid") + "\"}"));
    for (const Json::Value& mapping : stats["forwarding"]) {
      if (mapping["media_ssrc"].asUInt() == alice_ssrcs.at("quorix_video_camera_large"))
        subscription = request.params.at("callid");
    }
  }
  ASSERT_FALSE(subscription.empty());
  size_t seen = 20;
  for (const char* track : {"quorix_video_camera_small", "quorix_video_camera_large"}) {
    ASSERT_FALSE(bob->WaitForEventPrefix("video:alice:", seen, kStepMs).empty())
        << track << ": " << call.room()->Control("POST", "standin",
                                                 R"({"op": "stats", "id": ")" + subscription + "\"}");
    const Json::Value switched = ParseJson(call.room()->Control(
        "POST", "standin",
        R"({"op": "switch", "id": ")" + subscription + R"(", "video": ")" + track + "\"}"));
    ASSERT_EQ(alice_ssrcs.at(track), switched["media_ssrc"].asUInt()) << switched;
    seen = bob->CountEvents("video:alice:") + 40;
  }
  ASSERT_FALSE(bob->WaitForEventPrefix("video:alice:", seen, kStepMs).empty());
  ASSERT_FALSE(call.app(kAlice)->WaitForEventPrefix("video-pushed:", 1, kStepMs).empty());
  EXPECT_GT(bob->Call("stoprecordvideo"), 0);
  const bool switch_seen =
      TextBelow(bob->log_path()).find("big and small switching was detected") != std::string::npos;
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());

  // Large pictures (640x480 at the default profile, or the encoder's
  // steps down), then small ones (a quarter each way: 160x120), then large
  // ones again.
  const long small_bytes = 160 * 120 * 3 / 2;
  const std::vector<long> sizes = PictureBytes(received);
  std::vector<bool> runs;  // small or not, one entry per run of pictures
  for (long bytes : sizes) {
    if (runs.empty() || runs.back() != (bytes == small_bytes)) runs.push_back(bytes == small_bytes);
  }
  printf("bob's pictures of alice: %zu, runs large/small: %zu, receiver saw the switch: %d\n",
         sizes.size(), runs.size(), switch_seen);
  EXPECT_EQ(std::vector<bool>({false, true, false}), runs);
  // Its frame buffer told each switch by the stream index the pictures carry.
  EXPECT_TRUE(switch_seen);
}

// A screen profile and the size and rate bob should get of alice's
// screen (PushedScreenSize) pushed at 30 fps: the profile's (0 x 0 the pushed size;
// profile 0 publishes a pushed screen at 30 fps, profile 7 at 15).
struct ScreenCase {
  int profile;
  int width;
  int height;
  int fps;
};

class ScreenTrackTest : public ::testing::TestWithParam<ScreenCase> {};

// The pushed screen's size: 1280x720, but 320x180 in a sanitized build where
// the profile publishes the pushed size (profile 0, at 30 fps): under
// ThreadSanitizer our encoder coded the 720p screen at 3.7 fps, under half
// the profile's rate, and 320x180 at 28-30 fps. The same checks on a
// sixteenth of the pixels.
void PushedScreenSize(const ScreenCase& wanted, int* width, int* height) {
  const bool lighter = kSanitizedBuild && wanted.width == 0;
  *width = lighter ? 320 : 1280;
  *height = lighter ? 180 : 720;
}

TEST_P(ScreenTrackTest, ScreenPublishesAtItsProfile) {
  const ScreenCase wanted = GetParam();
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_screen_material_");
  std::string why;
  TwoApplicationCall::PushedVideo pushed;
  PushedScreenSize(wanted, &pushed.width, &pushed.height);
  pushed.raw = MakeNumberedVideo(material.path(), "screen.yuv", "testsrc2", pushed.width,
                                 pushed.height, 180, &why);
  ASSERT_FALSE(pushed.raw.empty()) << why;
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.video = true;
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ParticipantProcess* alice = call.app(kAlice);
  ASSERT_EQ(0, alice->Call("tracks 0 1"));
  ASSERT_EQ(0, alice->Call("extvideo 1 1"));
  ASSERT_EQ(0, alice->Call("videoprofile " + std::to_string(wanted.profile) + " 2"));
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  VideoRun run;
  run.name = "bob";
  run.pushed_raw = pushed.raw;
  run.width = pushed.width;
  run.height = pushed.height;
  run.push_times = call.dir().File("alice.pushed.txt");
  run.received_raw = call.dir().File("bob.received.yuv");
  run.received_index = call.dir().File("bob.received.txt");
  ASSERT_EQ(0, call.app(kBob)->Call("recordvideo " + run.received_raw + " " + run.received_index));
  ASSERT_EQ(0, alice->Call("streamvideo " + pushed.raw + " 1 " + std::to_string(pushed.width) +
                           " " + std::to_string(pushed.height) + " 1 " + run.push_times));
  ASSERT_FALSE(alice->WaitForEventPrefix("video-pushed:", 1, kStepMs).empty());
  ASSERT_FALSE(call.app(kBob)->WaitForEventPrefix("video:alice:3:", 5, kStepMs).empty());
  EXPECT_GE(call.app(kBob)->Call("stoprecordvideo"), 5);
  const std::map<int, int> tracks = TracksSeen(call.app(kBob), "alice");
  const Json::Value seen = VideoFigures(run, call.dir(), &why);
  printf("screen profile %d: %s\n", wanted.profile, seen.toStyledString().c_str());
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());

  ASSERT_TRUE(seen.isObject() && why.empty()) << why;
  // Only the screen track (3) arrives: alice publishes no camera.
  EXPECT_EQ(1u, tracks.size());
  EXPECT_EQ(1u, tracks.count(3));
  const int width = wanted.width ? wanted.width : pushed.width;
  const int height = wanted.height ? wanted.height : pushed.height;
  EXPECT_EQ(width, seen["width"].asInt());
  EXPECT_EQ(height, seen["height"].asInt());
  EXPECT_EQ(Json::Value(seen["received"].asInt()),
            seen["sizes"].get(std::to_string(width) + "x" + std::to_string(height), 0));
  // The capturer's frame-rate gate holds the screen to the profile's rate
  // (it went out at the push rate, 30 fps, at profile 7); a tenth above
  // covers the gate's and the network's jitter over the 6 s. Below it the
  // sender's frame dropper may leave a few out; half the rate catches a
  // road that stalls.
  EXPECT_LE(seen["fps"].asDouble(), wanted.fps * 1.1);
  EXPECT_GE(seen["fps"].asDouble(), wanted.fps * 0.5);
  EXPECT_EQ(0, seen["out_of_order"].asInt());
  EXPECT_EQ(0, seen["below_25db"].asInt());
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenTrackTest,
                         ::testing::Values(ScreenCase{0, 0, 0, 30}, ScreenCase{7, 640, 360, 15}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                           return "Profile" + std::to_string(info.param.profile);
                         });

}  // namespace
}  // namespace kiv_test
