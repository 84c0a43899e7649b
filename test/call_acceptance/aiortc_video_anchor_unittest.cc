// The video acceptance's anchor: two aiortc participants make the same
// calls as our two applications (two_applications_see_each_other_unittest.cc)
// through the same room server, forwarding stand-in and impairment relays,
// each pushing the same numbered testsrc2 pictures (640x360, 30 fps) with
// aiortc's own H.264 (libx264 and ffmpeg through PyAV) and watching the
// other. Their figures are taken by the same VideoFigures and tshark counts
// as ours, case by case (clean, 5/10/20 % loss with 50 +- 50 ms, a link
// capped at 500 then 250 kbit/s and then freed), to stand beside ours in
// one table. Glass to glass is the time aiortc's sender took a frame to the
// time the viewer's decoder gave it out, both on one CLOCK_MONOTONIC.
#include <stdio.h>

#include <string>

#include "gtest/gtest.h"
#include "test/call_acceptance/aiortc_video_anchor.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/call_acceptance/video_figures.h"
#include "test/call_acceptance/video_link_figures.h"
#include "test/support/frame_number_code.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace kiv_test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// The publish calls' loss in percent and the stand-in's cap steps, as in
// the acceptance's own cases.
struct AnchorCase {
  int loss_percent = 0;
  const char* rates = "";
};

// How long the material runs: a capped link's steps need longer than 10 s.
constexpr int FramesOf(bool capped) {
  return capped ? 23 * 30 : kCallVideoFrames;
}

class AiortcVideoAnchorTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AiortcVideoAnchorTest, TwoAiortcPeersSeeEachOtherThroughTheForwarder) {
  // No code of ours takes part in the anchor's call (aiortc peers, the
  // fixtures' room server, stand-in and relays): its figures stand beside the
  // plain build's. Under a sanitizer they only measured the loaded machine
  // (twice a viewer there had decoded no picture of its partner in 60 s).
  if (kSanitizedBuild) GTEST_SKIP() << "the anchor's figures stand beside the plain build's";
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  if (!HaveVideoTools()) GTEST_SKIP() << "no ffmpeg here";
  ScopedTempDir dir("kiv_video_anchor_");
  // A failed run's files stay for a look, whichever check ended it.
  struct KeptOnFailure {
    ScopedTempDir* dir;
    ~KeptOnFailure() {
      if (::testing::Test::HasFailure()) dir->Keep();
    }
  } kept{&dir};
  const bool capped = *GetParam().rates;
  const bool clean = GetParam().loss_percent == 0 && !capped;
  std::string made;
  AiortcVideoCall call;
  call.material = MakeNumberedVideo(dir.path(), "testsrc2.yuv", "testsrc2", kWidth, kHeight,
                                    FramesOf(capped), &made);
  ASSERT_FALSE(call.material.empty()) << made;
  call.width = kWidth;
  call.height = kHeight;
  call.loss_percent = GetParam().loss_percent;
  call.rates = GetParam().rates;
  call.pcap = dir.File("standin.pcap");
  std::string why;
  const Json::Value peers = RunAiortcVideoCall(call, dir, &why);
  if (why.rfind("no namespaces here", 0) == 0) GTEST_SKIP() << why;
  ASSERT_TRUE(peers.isObject()) << why;
  for (AiortcPeer viewer : {AiortcPeer::kAlice, AiortcPeer::kBob}) {
    const char* who = viewer == AiortcPeer::kAlice ? "alice sees bob" : "bob sees alice";
    const VideoRun run = AiortcViewOf(call, dir, viewer);
    Json::Value seen = VideoFigures(run, dir, &why);
    // Through a cap aiortc's sender keeps its rate (it follows REMB, which
    // the stand-in ends, not the stand-in's transport-wide feedback): a
    // viewer may get no picture of the material that reads back at all.
    const bool none_read = !clean && (why == "no frame received" ||
                                      why == "no received frame reads back a pushed number");
    if (!none_read) {
      ASSERT_TRUE(seen.isObject() && why.empty()) << who << ": " << why;
    }
    seen["none_read"] = none_read ? why : "";
    seen["cpu_percent"] = peers[viewer == AiortcPeer::kAlice ? "alice" : "bob"]["cpu_percent"];
    printf("aiortc, loss %d %%%s, %s: %s\n", GetParam().loss_percent,
           capped ? ", capped" : "", who, seen.toStyledString().c_str());
    // aiortc's viewer hands out decoded pictures of the pushed size: every
    // pushed frame is one aiortc's sender encodes (it leaves none out and
    // never steps the size down). Through loss its decoder also hands out
    // pictures it concealed, the macroblocks of two frames together, whose
    // code can check and read as another number (out of order; one ahead of
    // its push shows a delay below 0): those figures are reported, not
    // bounded.
    if (!none_read) {
      EXPECT_EQ("decoded", seen["form"].asString()) << who;
      EXPECT_EQ(static_cast<int>(FramesOf(capped)), seen["pushed"].asInt()) << who;
    }
    if (clean) {
      EXPECT_EQ(0, seen["out_of_order"].asInt()) << who;
      EXPECT_GT(seen["delay_ms"]["min"].asDouble(), 0.0) << who;
      EXPECT_GE(seen["received_fraction"].asDouble(), 0.99) << who;
      EXPECT_EQ(0, seen["below_25db"].asInt()) << who;
      EXPECT_EQ(0, seen["unreadable"].asInt()) << who;
      EXPECT_LE(seen["delay_ms"]["median"].asDouble(), 200.0) << who;
    }
    if (capped) {
      const std::vector<RateStep> steps = RateStepsOf(AiortcStandinOutput(dir));
      ASSERT_FALSE(steps.empty()) << AiortcStandinOutput(dir);
      // Per step, what arrives (aiortc's encoder target is not logged).
      const Json::Value per_step = StepFigures(run, steps, {});
      printf("aiortc, %s, per cap step: %s\n", who, per_step.toStyledString().c_str());
    }
  }
  printf("aiortc, publishers' RTP kbit/s: %s\n", PublishedKbps(call.pcap).toStyledString().c_str());
  if (!clean) {
    const Json::Value repair = VideoRepairOnTheWire(call.pcap);
    printf("aiortc, on the wire: %s\n", repair.toStyledString().c_str());
    // aiortc repairs by NACK and RTX: its viewers ask, the stand-in passes it on.
    if (GetParam().loss_percent > 0) {
      EXPECT_GT(repair["nack_from_subscribers"].asInt(), 0);
      EXPECT_GT(repair["nack_to_publishers"].asInt(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Links, AiortcVideoAnchorTest,
                         ::testing::Values(AnchorCase{0}, AnchorCase{5}, AnchorCase{10},
                                           AnchorCase{20}, AnchorCase{0, "500:10,250:8,0:10"}),
                         [](const ::testing::TestParamInfo<AnchorCase>& info) {
                           return std::string(*info.param.rates ? "Capped" : "") +
                                  (info.param.loss_percent
                                       ? "Loss" + std::to_string(info.param.loss_percent)
                                       : (*info.param.rates ? "" : "Clean"));
                         });

}  // namespace
}  // namespace kiv_test
