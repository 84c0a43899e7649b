// Two applications of the engine library (production services, the
// library's defaults) through the forwarding stand-in, with host candidates
// or through coturn, on a clean link or at 10 % loss: each pushes a tone
// (bob 1 kHz, alice 1.5 kHz) switched on for the first half of every second
// beside its numbered camera pictures (frame 30k pushed as burst k starts),
// and each hears and sees the other. The sync figure is the offset between
// the delay of the pictures (push call to the other's video observer) and
// the delay of the tone bursts (push to the other's audio observer) over the
// same seconds: printed over the call's first half, while the synchroniser
// moves the pictures' delay toward the sound's, and asserted over its second
// half.
#include <stdio.h>

#include <cmath>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/call_acceptance/video_figures.h"
#include "test/support/frame_number_code.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"

namespace kiv_test {
namespace {

// The call's length. The synchroniser moves the pictures' delay once a
// second by a filtered step (15-25 ms every one to three rounds) and counts
// the sender reports' clocks only once two reports of each stream came (5-8
// s in): from 40 ms to the sound's 150-220 ms takes it 10-15 s.
constexpr int kSyncCallSeconds = kSanitizedBuild ? kCallMaterialSeconds : 40;
// The measured seconds: the call's second half.
constexpr int kSettledFromSecond = kSyncCallSeconds / 2;
// Before them the offset is measured over windows of this many seconds.
constexpr int kStartWindowSeconds = 2;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median delay of the pictures numbered [first_second, last_second) x 30.
double PictureDelayMs(const Json::Value& frames, int first_second, int last_second) {
  std::vector<double> delays;
  for (const Json::Value& frame : frames) {
    const long number = static_cast<long>(frame["number"].asInt64());
    if (number >= first_second * 30 && number < last_second * 30)
      delays.push_back(frame["delay_ms"].asDouble());
  }
  return Median(delays);
}

// The median delay of the bursts [first_second, last_second) (burst k
// starts at second k). The bursts repeat every second, so a sound heard from
// a later burst on (a subscription that came up after bob's first bursts)
// reads the same as one late by whole seconds: its delay is known modulo
// the period.
double BurstDelayMs(const Json::Value& heard, int first_second, int last_second) {
  std::vector<double> delays;
  const Json::Value& bursts = heard["utterance_delays_ms"];
  for (int k = first_second; k < last_second && k < static_cast<int>(bursts.size()); ++k)
    delays.push_back(std::fmod(bursts[k].asDouble(), 1000.0));
  return Median(delays);
}

// One sync call: how the applications connect, the loss of each publish
// call's link (with 50 +- 50 ms of jitter) and the bound on the offset there.
struct SyncCase {
  const char* name;
  int connect_mode;
  int loss_percent;
  double bound_ms;
};

class AudioVideoSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(AudioVideoSyncTest, PicturesAndToneBurstsArriveTogether) {
  const SyncCase& sync = GetParam();
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_sync_material_");
  // Each pushes bursts of its own tone: the same tone from both, played out
  // on one side as the other's capture takes it, is what an echo canceller
  // takes off as echo.
  const int bob_hz = 1000, alice_hz = 1500;
  const std::string bob_bursts = material.File("bob_bursts.wav");
  const std::string alice_bursts = material.File("alice_bursts.wav");
  for (const auto& [path, hz] : {std::pair<std::string, int>{bob_bursts, bob_hz},
                                 std::pair<std::string, int>{alice_bursts, alice_hz}}) {
    ASSERT_EQ(0, RunCommand({"sox", "-V1", "-n", "-r", "48000", "-c", "1", "-b", "16", path,
                             "synth", "0.5", "sine", std::to_string(hz), "vol", "0.5", "pad", "0",
                             "0.5", "repeat", std::to_string(kSyncCallSeconds - 1)}));
  }
  std::string made;
  TwoApplicationCall::PushedVideo video;
  video.width = 640;
  video.height = 360;
  video.raw = MakeNumberedVideo(material.path(), "testsrc2.yuv", "testsrc2", video.width,
                                video.height, kSyncCallSeconds * 30, &made);
  ASSERT_FALSE(video.raw.empty()) << made;
  TwoApplicationCall::Options options;
  options.connect_mode = sync.connect_mode;
  options.publish_loss_percent = sync.loss_percent;
  options.video = true;
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  // Both push the bursts with their pictures: each direction is measured.
  ASSERT_TRUE(call.PushAndRecord(alice_bursts, bob_bursts, &video)) << call.error();
  struct Direction {
    TwoApplicationCall::Name listener;
    const char* text;
    int heard_hz;
    std::string why;
    Json::Value frames, seen, heard;
  } directions[] = {{TwoApplicationCall::kAlice, "alice of bob", bob_hz},
                    {TwoApplicationCall::kBob, "bob of alice", alice_hz}};
  for (Direction& d : directions) {
    d.seen = VideoFigures(call.VideoRunOf(d.listener), call.dir(), &d.why, &d.frames);
    d.heard = call.Figures(d.listener, d.heard_hz);
  }
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());

  for (const Direction& d : directions) {
    SCOPED_TRACE(d.text);
    ASSERT_TRUE(d.seen.isObject() && d.why.empty()) << d.why;
    ASSERT_TRUE(d.heard.isObject()) << call.error();
    EXPECT_GT(d.heard["tone_present"].asDouble(), 0.3);
    EXPECT_GT(d.seen["received"].asInt(), 0);
    const double first_video_ms = PictureDelayMs(d.frames, 0, kSettledFromSecond);
    const double first_audio_ms = BurstDelayMs(d.heard, 0, kSettledFromSecond);
    const double video_ms = PictureDelayMs(d.frames, kSettledFromSecond, kSyncCallSeconds);
    const double audio_ms = BurstDelayMs(d.heard, kSettledFromSecond, kSyncCallSeconds);
    printf("%s, %s, seconds 0-%d: pictures %.0f ms, tone bursts %.0f ms: offset %.0f ms\n",
           sync.name, d.text, kSettledFromSecond, first_video_ms, first_audio_ms,
           first_video_ms - first_audio_ms);
    printf("%s, %s, seconds %d-%d: pictures %.0f ms, tone bursts %.0f ms: offset %.0f ms\n",
           sync.name, d.text, kSettledFromSecond, kSyncCallSeconds, video_ms, audio_ms,
           video_ms - audio_ms);
    // The offset through the call's start, two seconds at a time. The first
    // pictures come 105-136 ms ahead of their sound: what the sender's sound
    // spent before its packets left (its queues, its processing, the
    // encoder's 20 ms) beside the jitter buffer's delay. Within 150 ms from
    // the fifth second on is asserted on the clean links. The synchroniser closes the rest at
    // its own pace: once a second it averages the difference into a filter
    // (three quarters the old value), moves only when the average reaches
    // 30 ms, by half of it, and then starts the average again from 0, so a
    // 100 ms gap closes some 25 ms every one to two rounds, and the sender
    // reports' clocks come in only once two reports of each stream have
    // (5-8 s in). Within 80 ms from the fifteenth second is printed: one
    // way of one run through coturn read -83 ms at 14-16 s (-106 to -123 ms
    // up to 14 s, as the pace gives from a 120 ms start). At 10 % loss the
    // jitter buffer's delay grows through the first seconds (one way read
    // -135 ms at 0-2 s, -163 ms at 4-6 s, -100 ms at 8-10 s), and the same
    // pace follows it: there the start is printed, not asserted.
    std::vector<double> start_offsets_ms;
    std::string start_offsets;
    for (int from = 0; from < kSettledFromSecond; from += kStartWindowSeconds) {
      const int to = from + kStartWindowSeconds;
      start_offsets_ms.push_back(PictureDelayMs(d.frames, from, to) - BurstDelayMs(d.heard, from, to));
      start_offsets += " " + std::to_string(from) + "-" + std::to_string(to) + " s " +
                       std::to_string(static_cast<int>(start_offsets_ms.back())) + " ms;";
    }
    printf("%s, %s, through the start:%s\n", sync.name, d.text, start_offsets.c_str());
    if (!kSanitizedBuild && sync.loss_percent == 0) {
      for (size_t i = 0; i < start_offsets_ms.size(); ++i) {
        const int from = static_cast<int>(i) * kStartWindowSeconds;
        if (from < 4) continue;
        EXPECT_LE(std::abs(start_offsets_ms[i]), 150.0)
            << "seconds " << from << "-" << from + kStartWindowSeconds << start_offsets;
      }
    }
    if (kSanitizedBuild) {
      // The sanitizer's speed is the machine's, not the call's: the bound is
      // a call's at production speed; this catches a picture road that stalls.
      EXPECT_LT(std::abs(video_ms - audio_ms), 1000.0);
      continue;
    }
    EXPECT_LE(std::abs(video_ms - audio_ms), sync.bound_ms)
        << "pictures " << video_ms << " ms, tone bursts " << audio_ms << " ms";
  }
}

// +-80 ms over the call's second half, on a clean link and at 10 % loss.
INSTANTIATE_TEST_SUITE_P(Links, AudioVideoSyncTest,
                         ::testing::Values(SyncCase{"HostCandidates", 2, 0, 80},
                                           SyncCase{"ThroughCoturn", 1, 0, 80},
                                           SyncCase{"HostCandidatesLoss10", 2, 10, 80}),
                         [](const ::testing::TestParamInfo<SyncCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kiv_test
