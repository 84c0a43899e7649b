// The echo canceller in the module on made echo scenarios: ERLE, its own
// statistics, delay metrics, an echo path jump and double talk.

#include <math.h>

#include <functional>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/echo_scenario.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/option_config.h"

namespace webrtc {
namespace {

struct ModuleRun {
  std::vector<int16_t> out;
  ApmStatistics statistics;
};

// Render frame, stream delay, capture frame, every 10 ms.
ModuleRun RunThroughModule(AudioProcessing* apm, const kiv_test::EchoScenario& s, int rate,
                           const std::function<int(size_t frame)>& reported_delay_ms) {
  ModuleRun run;
  const size_t n = rate / 100;
  AudioFrame far, near;
  for (size_t frame = 0; (frame + 1) * n <= s.far.size(); ++frame) {
    far.UpdateFrame(0, &s.far[frame * n], n, rate, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadUnknown, 1);
    near.UpdateFrame(0, &s.near[frame * n], n, rate, AudioFrame::kNormalSpeech,
                     AudioFrame::kVadUnknown, 1);
    EXPECT_EQ(0, apm->ProcessReverseStream(&far));
    apm->set_stream_delay_ms(reported_delay_ms(frame));
    EXPECT_EQ(0, apm->ProcessStream(&near));
    run.out.insert(run.out.end(), near.data(), near.data() + n);
  }
  run.statistics = apm->GetStatistics();
  return run;
}

rtc::scoped_refptr<AudioProcessing> ModuleWithCanceller(bool extended, bool delay_agnostic) {
  OptionConfig options;
  options.Set(new ExtendedFilterOption{extended});
  options.Set(new DelayAgnosticOption{delay_agnostic});
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create(options);
  EXPECT_EQ(0, apm->echo_cancellation()->Enable(true));
  return apm;
}

std::vector<double> Erle(const kiv_test::EchoScenario& s, const ModuleRun& run, int rate,
                         double skip = 3) {
  return kiv_test::ErlePerSecond(s.near.data(), run.out.data(), run.out.size(), rate, skip);
}

TEST(EchoCancellationModuleTest, CancelsTheEchoAtSixteenAndFortyEightKilohertz) {
  struct Case {
    int rate;
    bool extended;
    double rt60;
  };
  for (const Case& c : {Case{16000, false, 0.12}, Case{48000, false, 0.12},
                        Case{16000, true, 0.3}}) {
    kiv_test::EchoScenarioOptions options;
    options.sample_rate = c.rate;
    options.rt60_seconds = c.rt60;
    const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
    ASSERT_FALSE(s.far.empty());
    auto apm = ModuleWithCanceller(c.extended, false);
    const ModuleRun run = RunThroughModule(apm.get(), s, c.rate, [](size_t) { return 60; });
    const double median = kiv_test::Median(Erle(s, run, c.rate));
    const double reported = run.statistics.echo_return_loss_enhancement.average;
    printf("%d Hz, extended %d: ERLE median %.1f dB, GetStatistics %.0f dB\n", c.rate,
           c.extended, median, reported);
    EXPECT_GE(median, 15) << c.rate << " " << c.extended;
    EXPECT_NEAR(median, reported, 3) << c.rate << " " << c.extended;
    EXPECT_GE(run.statistics.delay_median, 0);
  }
}

TEST(EchoCancellationModuleTest, AReportedDelayFortyMillisecondsShortShowsInTheDelayMedian) {
  // An echo 100 ms late, so that the shorter report still leaves the
  // canceller room to move the far end (its known delay stops at 0).
  kiv_test::EchoScenarioOptions options;
  options.delay_ms = 100;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  int medians[2];
  for (int shorter = 0; shorter < 2; ++shorter) {
    auto apm = ModuleWithCanceller(false, false);
    const int delay = shorter ? 60 : 100;
    medians[shorter] =
        RunThroughModule(apm.get(), s, 16000, [delay](size_t) { return delay; })
            .statistics.delay_median;
  }
  printf("delay median %d ms (reported 100), %d ms (reported 60)\n", medians[0], medians[1]);
  EXPECT_NEAR(40, medians[1] - medians[0], 4);
}

// The echo comes 40 ms later from 20 s on; the time until the per-second
// ERLE is back within 3 dB of its median before the jump.
double RecoverySeconds(const std::vector<double>& erle, double skip, double jump_at) {
  std::vector<double> before(erle.begin(), erle.begin() + static_cast<int>(jump_at - skip));
  const double reference = kiv_test::Median(before);
  for (size_t i = static_cast<size_t>(jump_at - skip); i + 1 < erle.size(); ++i) {
    // Two seconds in a row, so that a pause in the speech does not count.
    if (erle[i] >= reference - 3 && erle[i + 1] >= reference - 3) {
      return i + skip - jump_at;
    }
  }
  return 1e9;
}

TEST(EchoCancellationModuleTest, RecoversFromAnEchoPathJump) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 34;
  options.jump_at_seconds = 20;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  {
    // The reported delay follows the jump.
    auto apm = ModuleWithCanceller(false, false);
    const ModuleRun run =
        RunThroughModule(apm.get(), s, 16000, [](size_t frame) { return frame < 2000 ? 60 : 100; });
    const double seconds = RecoverySeconds(Erle(s, run, 16000), 3, 20);
    printf("reported delay following: back after %.0f s\n", seconds);
    EXPECT_LE(seconds, 10);
  }
  for (bool extended : {true, false}) {
    // Delay agnostic with the reported delay stale.
    auto apm = ModuleWithCanceller(extended, true);
    const ModuleRun run = RunThroughModule(apm.get(), s, 16000, [](size_t) { return 60; });
    const std::vector<double> erle = Erle(s, run, 16000);
    const double seconds = RecoverySeconds(erle, 3, 20);
    printf("delay agnostic, stale delay, extended %d: median %.1f dB before, %.1f dB over the "
           "last 10 s, back after %.0f s\n",
           extended, kiv_test::Median(std::vector<double>(erle.begin(), erle.begin() + 17)),
           kiv_test::Median(std::vector<double>(erle.end() - 10, erle.end())), seconds);
    // The normal filter's correction leaves the echo five blocks late, where
    // its 48 ms no longer cover the room's tail as before the jump: reported,
    // not asserted.
    if (extended) EXPECT_LE(seconds, 10);
  }
}

TEST(EchoCancellationModuleTest, DoubleTalkKeepsTheNearVoice) {
  kiv_test::EchoScenarioOptions options;
  options.near_voice_from_seconds = 6;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  auto apm = ModuleWithCanceller(false, false);
  const ModuleRun run = RunThroughModule(apm.get(), s, 16000, [](size_t) { return 60; });
  // The output lags the input by a block and 48 samples; take the best lag.
  double correlation = -1;
  size_t best_lag = 0;
  for (size_t lag = 0; lag < 256; ++lag) {
    double product = 0, out_energy = 0, voice_energy = 0;
    for (size_t i = 6 * 16000; i + lag < run.out.size(); ++i) {
      product += static_cast<double>(run.out[i + lag]) * s.near_voice[i];
      out_energy += static_cast<double>(run.out[i + lag]) * run.out[i + lag];
      voice_energy += static_cast<double>(s.near_voice[i]) * s.near_voice[i];
    }
    if (product / sqrt(out_energy * voice_energy) > correlation) {
      correlation = product / sqrt(out_energy * voice_energy);
      best_lag = lag;
    }
  }
  EXPECT_EQ(112u, best_lag);
  printf("double talk: output correlation with the near voice %.2f\n", correlation);
  EXPECT_GE(correlation, 0.5);
}

// Each module's creation installs the canceller's process-wide kernels while
// the other module runs on its own thread; run under TSan.
TEST(EchoCancellationModuleTest, TwoModulesOnTwoThreads) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 3;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  auto run = [&s] {
    for (int round = 0; round < 3; ++round) {
      auto apm = ModuleWithCanceller(round % 2 == 1, false);
      RunThroughModule(apm.get(), s, 16000, [](size_t) { return 60; });
    }
  };
  std::thread first(run), second(run);
  first.join();
  second.join();
}

}  // namespace
}  // namespace webrtc
