/*
 * Runs AudioDynamicControlImpl on simulated time and checks the bitrate, RED level and needed
 * bandwidth that follow from given loss, grants and switches. Most tests report loss first, then
 * call AudioShare, because only that call produces a new decision, and step the clock by the exact
 * interval under test. The last test calls the object from several threads at once.
 */
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/audio_dynamic_control_impl.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

class AudioDynamicControlTest : public ::testing::Test {
 protected:
  AudioDynamicControlTest() {
    // The object keeps these pointers, so a test can change adapt_, adjust_ or mode_ after Make
    // and the next call sees it.
    switches_.enable_audio_bw_adpt = &adapt_;
    switches_.enable_bw_alloc_adjust = &adjust_;
    switches_.engine_mode = &mode_;
  }
  AudioDynamicControlImpl& Make() {
    control_ = std::make_unique<AudioDynamicControlImpl>(&clock_, switches_);
    return *control_;
  }

  // A start of 1000000 seconds lies far beyond every interval, so first calls pass checks against
  // times that are still 0.
  SimulatedClock clock_{int64_t{1000000} * 1000000};
  std::atomic<int> adapt_{0};
  std::atomic<int> adjust_{0};
  std::atomic<int> mode_{0};
  AudioDynamicControlImpl::Switches switches_;
  std::unique_ptr<AudioDynamicControlImpl> control_;
};

TEST_F(AudioDynamicControlTest, WithAdaptationOffTheBitrateAndLevelAreFixed) {
  AudioDynamicControlImpl& control = Make();
  EXPECT_EQ(control.GetRedLevel(), -1);
  EXPECT_EQ(control.GetAudioBitrate(), -1);
  EXPECT_EQ(control.AudioShare(500000), 112000);  // (15 + 61 x 4) x 400 + 8400
  EXPECT_EQ(control.bandwidth_bps(), 114400);
  EXPECT_EQ(control.GetAudioBitrate(), 24576);
  EXPECT_EQ(control.GetRedLevel(), 3);
}

TEST_F(AudioDynamicControlTest, ZeroShareReturnsZeroAndChangesNothing) {
  AudioDynamicControlImpl& control = Make();
  // Adaptation is on, so a bandwidth of 0 let through would be raised to 30000 and show in
  // bandwidth_bps.
  adapt_ = 1;
  EXPECT_EQ(control.AudioShare(0), 0);
  EXPECT_EQ(control.AudioShare(-5), 0);
  EXPECT_EQ(control.GetRedLevel(), -1);
  EXPECT_EQ(control.bandwidth_bps(), 114400);
  EXPECT_EQ(control.needed_bandwidth_bps(), -1);
}

TEST_F(AudioDynamicControlTest, LossJumpLandsAtTheFloorThenClimbsSlowly) {
  struct Case {
    int mode;
    bool combined;  // Modes 16 and 17 smooth the combined loss, every 500 ms.
  };
  for (const Case& c : {Case{0, false}, Case{16, true}}) {
    mode_ = c.mode;
    AudioDynamicControlImpl& control = Make();
    auto smoothed = [&] { return c.combined ? control.combined_loss() : control.congestion_loss(); };
    control.OnCongestionControllerLoss(0.1f);
    EXPECT_NEAR(smoothed(), 0.1f, 1e-6) << "mode " << c.mode;
    // Mode 16 smooths only when 500 ms have passed, so a shorter step would leave the value at
    // 0.1; mode 0 smooths on every report.
    clock_.AdvanceTimeMilliseconds(500);
    control.OnCongestionControllerLoss(0.5f);
    EXPECT_NEAR(smoothed(), 0.28f, 1e-6) << "0.97 x 0.1 + 0.03 x 0.5 is below 0.28";
    clock_.AdvanceTimeMilliseconds(500);
    control.OnCongestionControllerLoss(0.5f);
    EXPECT_NEAR(smoothed(), 0.97 * 0.28 + 0.03 * 0.5, 1e-6);
    // A fall is slower still.
    clock_.AdvanceTimeMilliseconds(500);
    control.OnCongestionControllerLoss(0.0f);
    EXPECT_NEAR(smoothed(), 0.99 * (0.97 * 0.28 + 0.03 * 0.5), 1e-6);
  }
}

TEST_F(AudioDynamicControlTest, LevelFollowsLossAndFallsBackWhenLossGoesStale) {
  adapt_ = 1;
  AudioDynamicControlImpl& control = Make();
  control.OnCongestionControllerLoss(0.35f);
  // Without this call the smoothing time would still be 0, and AudioShare would discard the 0.35
  // as stale and use level 3.
  control.OnBitrateControllerLoss(0.35f);  // Notes the smoothing time.
  control.AudioShare(100000);
  EXPECT_EQ(control.GetRedLevel(), 4) << "loss 0.35 gives level 4, the share holds 4 copies";
  EXPECT_EQ(control.GetAudioBitrate(), 16400);

  // Staleness needs more than 5000 ms, so 5001 is the first value that triggers it. At the
  // fallback level 3, 234 / 4 = 58 units give 58 x 400 - 2000 = 21200.
  clock_.AdvanceTimeMilliseconds(5001);
  control.AudioShare(100000);
  EXPECT_EQ(control.GetRedLevel(), 3);
  EXPECT_EQ(control.GetAudioBitrate(), 21200);
  EXPECT_EQ(control.congestion_loss(), 0.0f);
  EXPECT_EQ(control.bitrate_controller_loss(), 0.0f);
  EXPECT_EQ(control.combined_loss(), -1.0f);
}

TEST_F(AudioDynamicControlTest, UpdatesAtMostEveryHalfSecond) {
  adapt_ = 1;
  AudioDynamicControlImpl& control = Make();
  control.OnBitrateControllerLoss(0.0f);
  control.AudioShare(100000);
  const int level = control.GetRedLevel();
  control.OnCongestionControllerLoss(0.45f);
  clock_.AdvanceTimeMilliseconds(499);
  control.AudioShare(100000);
  EXPECT_EQ(control.GetRedLevel(), level);
  clock_.AdvanceTimeMilliseconds(1);
  control.AudioShare(100000);
  // The first share had no congestion loss, so level 1 was wanted and three copies fitted at
  // 24576, giving level 2. Loss 0.45 asks for level 5, the bitrate drops to 16000, and 234 / 45 =
  // 5 copies give level 4.
  EXPECT_NE(control.GetRedLevel(), level);
}

TEST_F(AudioDynamicControlTest, StereoHighQualityWithoutLossSendsNoRedundancy) {
  mode_ = 17;
  adapt_ = 1;
  AudioDynamicControlImpl& control = Make();
  control.AudioShare(138400);
  EXPECT_EQ(control.GetRedLevel(), 0) << "no loss yet: cl is -1";
  EXPECT_EQ(control.bandwidth_bps(), 138400);
  EXPECT_GE(control.GetAudioBitrate(), 32000);
  // The first share found the loss stale and set the congestion loss to 0, so the combined loss is
  // now 1 - 1 x 0.8 = 0.2, above the 0.05 below which this mode drops redundancy.
  control.OnBitrateControllerLoss(0.2f);
  clock_.AdvanceTimeMilliseconds(500);
  control.AudioShare(138400);
  EXPECT_GT(control.GetRedLevel(), 0) << "cl 0.2";
}

TEST_F(AudioDynamicControlTest, RecentLossAllowsOneMoreCopyWithPaddingRoom) {
  adapt_ = 1;
  AudioDynamicControlImpl& control = Make();
  // Four copies fit into 114400 at 24576, so without a padding limit both shares would give level
  // 3 and the extra copy would not show. With it the level stops at 1, then at 2.
  control.SetPaddingLimit(1000000);
  control.OnBitrateControllerLoss(0.0f);
  control.AudioShare(114400);
  const int without_loss = control.GetRedLevel();
  control.OnCongestionControllerLoss(0.06f);  // The 20 s maximum now reaches 0.05.
  clock_.AdvanceTimeMilliseconds(500);
  control.OnBitrateControllerLoss(0.0f);
  control.AudioShare(114400);
  EXPECT_EQ(control.GetRedLevel(), without_loss + 1);
}

TEST_F(AudioDynamicControlTest, ResetKeepsTheFiltersAndForgetsTheRest) {
  adapt_ = 1;
  AudioDynamicControlImpl& control = Make();
  control.OnCongestionControllerLoss(0.3f);
  control.OnBitrateControllerLoss(0.3f);
  control.AudioShare(100000);
  control.Reset();
  EXPECT_EQ(control.GetRedLevel(), -1);
  EXPECT_EQ(control.GetAudioBitrate(), -1);
  EXPECT_EQ(control.congestion_loss(), -1.0f);
  EXPECT_EQ(control.bandwidth_bps(), 114400);
}

TEST_F(AudioDynamicControlTest, LogsTheBitrateChangeAtMostEveryTenSeconds) {
  kiv_test::CapturingLogSink log;
  AudioDynamicControlImpl& control = Make();
  control.AudioShare(100000);
  EXPECT_EQ(log.Count("AudioBitrateCHG: -1->24576,engine_mode=0,red=3,bw=114400,fbw=112000,rtt=0,dl=0,ul=0,cl=0"),
            1);
  adapt_ = 1;  // A smaller share now changes what audio needs.
  clock_.AdvanceTimeMilliseconds(600);
  // 600 ms is enough for a new decision but not for a new log line. No loss was reported, so level
  // 3 is wanted, but only two copies fit at 16000; that is level 1 and a need of 42400.
  control.AudioShare(60000);
  EXPECT_NE(control.needed_bandwidth_bps(), 112000);
  EXPECT_EQ(log.Count("AudioBitrateCHG: "), 1);
  clock_.AdvanceTimeMilliseconds(10000);
  // The need is now 80000, compared with the 112000 last logged, not with the unlogged 42400.
  control.AudioShare(80000);
  EXPECT_EQ(log.Count("AudioBitrateCHG: "), 2);
}

// Loss from the feedback and process threads, the share and RTT from the
// worker, the getters from the encoder, all at once (run under TSan).
TEST_F(AudioDynamicControlTest, ConcurrentCallersKeepItConsistent) {
  adapt_ = 1;
  AudioDynamicControlImpl& control = Make();
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < 2000; ++i) control.OnCongestionControllerLoss((i % 10) / 20.0f);
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 2000; ++i) control.OnBitrateControllerLoss((i % 7) / 20.0f);
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 2000; ++i) {
      control.UpdateRtt(i % 800);
      control.SetAllAvailable(100000 + i);
      control.AudioShare(60000 + i * 10);
      // Only this thread moves the clock, 2 s in all, so most shares take the early return and a
      // new decision comes every 500 rounds.
      clock_.AdvanceTimeMilliseconds(1);
    }
  });
  threads.emplace_back([&] {
    while (!stop.load()) {
      const int level = control.GetRedLevel();
      EXPECT_GE(level, -1);
      EXPECT_LE(level, 255);
    }
  });
  // The writers end by themselves, but the reader loops until stop is set, so it has to be joined
  // last.
  for (int i = 0; i < 3; ++i) threads[i].join();
  stop = true;
  threads[3].join();
  EXPECT_GE(control.GetRedLevel(), 0);
}

}  // namespace
}  // namespace webrtc
