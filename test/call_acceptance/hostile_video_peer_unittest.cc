// Two applications of the engine library (production services, host
// candidates) through a forwarding stand-in that turns hostile toward bob:
// for its first seconds his subscription to alice's camera gets her H.264
// RTP truncated, bit-flipped, duplicated and reordered, its SPS claiming
// 16384x16384 and other sizes, a new size every frame (hostile_rtp.py);
// then her packets as they come. Bob's service never ends or hangs, its
// resident memory stays bounded, it asks for a key frame, and once the
// stream is sound again bob sees alice again; alice sees bob throughout.
//
// The hostile stretch here is 8 s; KIV_HOSTILE_SECONDS sets another (the
// 60 s run: KIV_HOSTILE_SECONDS=60, reported in the notes).
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/files_below.h"
#include "test/support/frame_number_code.h"
#include "test/support/process_gone.h"
#include "test/support/process_memory.h"
#include "test/support/room_server_process.h"
#include "test/support/sanitizer_profile.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "test/support/tshark_reader.h"

namespace kiv_test {
namespace {

constexpr TwoApplicationCall::Name kAlice = TwoApplicationCall::kAlice;
constexpr TwoApplicationCall::Name kBob = TwoApplicationCall::kBob;
constexpr int kStepMs = 60000;
// The growth of bob's service's resident memory the hostile stretch may
// cause: a decoder that sized pictures by the oversize SPS (16384x16384
// is 384 MiB of I420) or kept every broken frame would pass it. A
// sanitized build's allocator keeps freed blocks resident besides
// (AddressSanitizer's quarantine holds up to 256 MiB; 140 MiB of growth seen).
constexpr long kRssGrowthKib = (kSanitizedBuild ? 64 + 256 : 64) * 1024;

double HostileSeconds() {
  const char* text = getenv("KIV_HOSTILE_SECONDS");
  return text && atof(text) > 0 ? atof(text) : 8.0;
}

TEST(HostileVideoPeerTest, ReceiverSurvivesMangledVideoAndRecovers) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  const double hostile_s = HostileSeconds();
  // The push outlasts the hostile stretch by 10 s.
  const int frames = static_cast<int>((hostile_s + 14) * 30);
  ScopedTempDir material("kiv_hostile_material_");
  std::string why;
  const std::string video = MakeNumberedVideo(material.path(), "testsrc2.yuv", "testsrc2", 640,
                                              360, frames, &why);
  ASSERT_FALSE(video.empty()) << why;
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.video = true;
  options.hostile_video_seconds = hostile_s;
  options.standin_pcap = material.File("standin.pcap");
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ParticipantProcess* alice = call.app(kAlice);
  ParticipantProcess* bob = call.app(kBob);
  const pid_t bob_service = bob->service_pid();
  ASSERT_GT(bob_service, 0);
  const std::string bob_received = call.dir().File("bob.received.264");
  ASSERT_EQ(0, bob->Call("recordvideo " + bob_received + " " + call.dir().File("bob.received.txt")));
  for (ParticipantProcess* app : {alice, bob}) {
    ASSERT_EQ(0, app->Call("streamvideo " + video + " 1 640 360 0 " +
                           call.dir().File(std::to_string(app->pid()) + ".pushed.txt")));
  }
  // The hostile stretch starts with the subscription's first packet.
  ASSERT_FALSE(alice->WaitForEventPrefix("video:bob:", 1, kStepMs).empty());
  const auto start = std::chrono::steady_clock::now();
  auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  long rss_first = -1, rss_max = -1;
  size_t bob_saw_at_end = 0;
  while (since() < hostile_s + 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(ProcessGone(bob_service, 0)) << "bob's service ended at " << since() << " s";
    const long rss = ResidentKib(bob_service);
    if (since() > 2 && rss_first < 0) rss_first = rss;
    rss_max = std::max(rss_max, rss);
  }
  bob_saw_at_end = bob->CountEvents("video:alice:");
  const size_t alice_saw_at_end = alice->CountEvents("video:bob:");
  // Once alice's stream is sound again bob sees her again.
  EXPECT_FALSE(bob->WaitForEventPrefix("video:alice:", bob_saw_at_end + 30, kStepMs).empty())
      << "bob saw " << bob->CountEvents("video:alice:") << " pictures of alice, " << bob_saw_at_end
      << " by the hostile stretch's end";
  EXPECT_FALSE(alice->WaitForEventPrefix("video:bob:", alice_saw_at_end + 30, kStepMs).empty());
  for (ParticipantProcess* app : {alice, bob})
    ASSERT_FALSE(app->WaitForEventPrefix("video-pushed:", 1, kStepMs).empty());
  rss_max = std::max(rss_max, ResidentKib(bob_service));
  EXPECT_GT(bob->Call("stoprecordvideo"), 0);

  // What the stand-in did to bob's subscription, and the feedback he sent.
  Json::Value mangled;
  uint32_t bob_sees_alice_ssrc = 0;
  for (const RoomServerProcess::Request& request : call.room()->Requests("subscribe")) {
    const Json::Value stats = ParseJson(call.room()->Control(
        "POST", "standin", R"({"op": "stats", "id": ")" + request.params.at("callid") + "\"}"));
    if (!stats.isMember("hostile")) continue;
    mangled = stats["hostile"];
    for (const Json::Value& mapping : stats["forwarding"]) {
      if (mapping["rtx_ssrc"].isNull()) continue;  // the audio
      bob_sees_alice_ssrc = mapping["out_media_ssrc"].asUInt();
    }
  }
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());

  printf("hostile %.0f s: mangled %s", hostile_s, mangled.toStyledString().c_str());
  printf("bob's service resident memory: %ld KiB 2 s in, at most %ld KiB\n", rss_first, rss_max);
  ASSERT_TRUE(mangled.isObject());
  for (const char* what : {"truncated", "flipped", "duplicated", "reordered", "frames_resized"})
    EXPECT_GT(mangled[what].asInt(), 0) << what;
  EXPECT_GT(rss_first, 0);
  EXPECT_LE(rss_max - rss_first, kRssGrowthKib);
  // Packets with a PLI or FIR about alice's stream as bob receives it (a
  // compound's values of a field come separated by commas).
  size_t key_requests = 0;
  for (const std::string& media_ssrcs :
       TsharkFields(options.standin_pcap, "rtcp.psfb.fmt == 1 || rtcp.psfb.fmt == 4",
                    {"rtcp.mediassrc"}, {"udp.port==5005,rtcp"})) {
    for (size_t at = 0; at < media_ssrcs.size(); at = media_ssrcs.find(',', at) + 1) {
      if (strtoul(media_ssrcs.c_str() + at, nullptr, 0) == bob_sees_alice_ssrc) {
        ++key_requests;
        break;
      }
      if (media_ssrcs.find(',', at) == std::string::npos) break;
    }
  }
  printf("bob's PLI/FIR for alice's video: %zu\n", key_requests);
  EXPECT_GT(key_requests, 0u);
  // What bob's observer got (the access units as they were assembled)
  // through our decoder, as the receiver runs it: it may refuse parts
  // (status 1), never crash, and it decodes pictures.
  const std::string pictures = bob_received + ".yuv";
  const int status = RunCommand({KIV_H264_DECODE, bob_received, pictures});
  printf("our decoder on what bob received: status %d, %ld bytes of pictures\n", status,
         FileSize(pictures));
  EXPECT_TRUE(status == 0 || status == 1) << status;
  EXPECT_GT(FileSize(pictures), 0);
}

}  // namespace
}  // namespace kiv_test
