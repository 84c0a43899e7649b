#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/echo_scenario.h"
#include "webrtc/modules/audio_processing/aec/mobile_aec_instance.h"

namespace webrtc {
namespace {

std::unique_ptr<MobileAecInstance> MakeInstance(int rate) {
  auto aecm = MobileAecInstance::Create();
  EXPECT_EQ(0, aecm->Init(rate));
  return aecm;
}

// The scenario through the instance, far frame first, `per_call` samples a call.
std::vector<int16_t> Cancel(MobileAecInstance* aecm, const kiv_test::EchoScenario& s,
                            size_t per_call, int delay_ms) {
  std::vector<int16_t> out(s.near.size() / per_call * per_call);
  for (size_t start = 0; start + per_call <= s.near.size(); start += per_call) {
    EXPECT_EQ(0, aecm->BufferFarEnd(&s.far[start], per_call));
    EXPECT_EQ(0, aecm->Process(&s.near[start], nullptr, &out[start], per_call, delay_ms));
  }
  return out;
}

// A room's echo, 60 ms late and reported so; and the same unreported (as
// the engine's device reports none) with its delay growing by 80 ms at 6 s:
// the delay found takes seconds to follow, and the suppression must hold
// meanwhile (every second from the third on at least 10 dB; 15.7 dB the
// least here, 0.1 dB when the echo check let the misaligned seconds through).
TEST(MobileAecTest, CancelsTheEchoOfARoomAcrossAJumpOfItsDelay) {
  for (bool jump : {false, true}) {
    kiv_test::EchoScenarioOptions options;
    if (jump) {
      options.jump_at_seconds = 6;
      options.jump_ms = 80;
    }
    const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
    ASSERT_FALSE(s.far.empty());
    auto aecm = MakeInstance(16000);
    const std::vector<int16_t> out = Cancel(aecm.get(), s, 160, jump ? 0 : 60);
    const std::vector<double> erle =
        kiv_test::ErlePerSecond(s.near.data(), out.data(), out.size(), 16000, jump ? 2 : 3);
    ASSERT_FALSE(erle.empty());
    const double least = *std::min_element(erle.begin(), erle.end());
    printf("mobile echo control, 16 kHz%s: ERLE median %.1f dB, the least second %.1f dB\n",
           jump ? ", an 80 ms jump of the delay" : "", kiv_test::Median(erle), least);
    if (jump) {
      EXPECT_GE(least, 10);
    } else {
      EXPECT_GE(kiv_test::Median(erle), 10);
    }
  }
}

TEST(MobileAecTest, IsBitExactAcrossCallSizesAndResets) {
  kiv_test::EchoScenarioOptions options;
  options.sample_rate = 8000;
  options.seconds = 6;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  auto a = MakeInstance(8000);
  auto b = MakeInstance(8000);
  const std::vector<int16_t> by80 = Cancel(a.get(), s, 80, 60);
  const std::vector<int16_t> by160 = Cancel(b.get(), s, 160, 60);
  EXPECT_EQ(by80, by160);
  ASSERT_EQ(0, a->Init(8000));
  EXPECT_EQ(by80, Cancel(a.get(), s, 80, 60));
}

TEST(MobileAecTest, DelaysOutsideTheRangeWarnAndClamp) {
  auto aecm = MakeInstance(16000);
  std::vector<int16_t> near(160, 100), out(160);
  EXPECT_EQ(kMobileAecBadParameterWarning, aecm->Process(near.data(), nullptr, out.data(), 160, -3));
  EXPECT_EQ(10, aecm->reported_delay_ms());
  EXPECT_EQ(kMobileAecBadParameterWarning, aecm->Process(near.data(), nullptr, out.data(), 160, 700));
  EXPECT_EQ(510, aecm->reported_delay_ms());
  EXPECT_EQ(0, aecm->Process(near.data(), nullptr, out.data(), 160, 500));
  EXPECT_EQ(510, aecm->reported_delay_ms());
}

TEST(MobileAecTest, StartupWaitsForTheMeasuredBuffer) {
  auto aecm = MakeInstance(16000);
  std::vector<int16_t> far(160, 50), near(160, 100), out(160);
  for (int call = 0; call < 6; ++call) {
    EXPECT_TRUE(aecm->startup_phase());
    aecm->BufferFarEnd(far.data(), 160);
    aecm->Process(near.data(), nullptr, out.data(), 160, 50);
    EXPECT_EQ(near, out);  // passed through while starting
  }
  // min(3 · 360 · 2 / (6 · 40), 100) frames; twelve were buffered, three dropped.
  EXPECT_EQ(9, aecm->buffer_size_at_start());
  EXPECT_FALSE(aecm->startup_phase());
  EXPECT_EQ(720u, aecm->far_samples_buffered());
}

// Ends the startup of an 8 kHz instance with three far frames buffered.
std::unique_ptr<MobileAecInstance> RunningAt8k(std::vector<int16_t>* out) {
  auto aecm = MakeInstance(8000);
  std::vector<int16_t> far(80, 50), near(80, 100);
  out->resize(80);
  for (int call = 0; call < 6; ++call) {
    aecm->BufferFarEnd(far.data(), 80);
    aecm->Process(near.data(), nullptr, out->data(), 80, 40);
  }
  EXPECT_FALSE(aecm->startup_phase());
  EXPECT_EQ(240u, aecm->far_samples_buffered());  // 3 · 300 / (6 · 40) frames
  return aecm;
}

TEST(MobileAecTest, FarEndRunningAheadIsTrimmed) {
  struct Case {
    size_t ahead;
    size_t dropped;
  };
  for (const Case& c : {Case{400, 160}, Case{880, 240}, Case{240, 0}}) {
    std::vector<int16_t> out;
    auto aecm = RunningAt8k(&out);
    std::vector<int16_t> far(80, 50), near(80, 100);
    // Reported 50 ms is 400 samples; one frame is read before the check.
    while (aecm->far_samples_buffered() < 400 + c.ahead + 80) aecm->BufferFarEnd(far.data(), 80);
    ASSERT_EQ(400 + c.ahead + 80, aecm->far_samples_buffered());
    aecm->Process(near.data(), nullptr, out.data(), 80, 40);
    EXPECT_EQ(400 + c.ahead - c.dropped, aecm->far_samples_buffered()) << c.ahead;
  }
}

TEST(MobileAecTest, AnEmptyFarEndReusesTheLastFrame) {
  std::vector<int16_t> out_a, out_b;
  auto a = RunningAt8k(&out_a);
  auto b = RunningAt8k(&out_b);
  const std::vector<int16_t> fifties(80, 50);
  std::vector<int16_t> near(80);
  for (int call = 0; call < 50; ++call) {
    for (int i = 0; i < 80; ++i) near[i] = static_cast<int16_t>(((call * 80 + i) * 7919) % 3000 - 1500);
    // Both read their three buffered frames of 50s first. Then a has no far
    // end and reuses the last one; b is given that frame every time.
    if (call >= 3) b->BufferFarEnd(fifties.data(), 80);
    ASSERT_EQ(0, a->Process(near.data(), nullptr, out_a.data(), 80, 40));
    ASSERT_EQ(0, b->Process(near.data(), nullptr, out_b.data(), 80, 40));
    ASSERT_EQ(out_a, out_b) << call;
  }
  EXPECT_EQ(0u, a->far_samples_buffered());
}

TEST(MobileAecTest, FirstFrameIsSixteenZerosThenProcessedSamples) {
  auto core = MobileAecCore::Create();
  ASSERT_EQ(0, core->Init(8000));
  std::vector<int16_t> far(80, 1000), near(80, 1000), out(80, 7);
  ASSERT_EQ(0, core->ProcessFrame(far.data(), near.data(), nullptr, out.data()));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(0, out[i]) << i;
  EXPECT_EQ(1, core->blocks_processed());
}

TEST(MobileAecTest, SilentFarEndPassesTheNearEnd) {
  kiv_test::EchoScenarioOptions options;
  options.sample_rate = 8000;
  options.seconds = 4;
  options.near_voice_from_seconds = 0;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  auto core = MobileAecCore::Create();
  ASSERT_EQ(0, core->Init(8000));
  core->set_comfort_noise(false);
  std::vector<int16_t> zeros(80, 0), out;
  std::vector<int16_t> frame(80);
  for (size_t start = 0; start + 80 <= s.near_voice.size(); start += 80) {
    ASSERT_EQ(0, core->ProcessFrame(zeros.data(), &s.near_voice[start], nullptr, frame.data()));
    out.insert(out.end(), frame.begin(), frame.end());
    ASSERT_EQ(0, core->vad_value());
    for (int i = 0; i < kMobileAecBins; ++i) ASSERT_EQ(16384, core->last_gains()[i]) << i;
  }
  // The output lags by a block and 48 samples (the output ring is short by
  // 16 samples in each of the first three frames). Unsuppressed, the near
  // end comes back through the 16-bit transforms with their rounding.
  const size_t lag = 112;
  const double snr = kiv_test::SnrDb(&s.near_voice[0], &out[lag], out.size() - lag);
  printf("silent far end: near end back at %.1f dB SNR\n", snr);
  EXPECT_GT(snr, 20);
}

// A silent microphone while the far end talks (the virtual device's capture
// in a call): the channel adapts down to zero and meets far bins of zero,
// where the channel's normalising shift reaches the full 32 bits. Nothing
// comes back, and the sanitizer builds see no shift by the width.
TEST(MobileAecTest, ASilentMicrophoneUnderATalkingFarEndStaysSilent) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 8;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  kiv_test::EchoScenario silent_near = s;
  std::fill(silent_near.near.begin(), silent_near.near.end(), 0);
  auto aecm = MakeInstance(16000);
  MobileAecConfig no_comfort_noise;
  no_comfort_noise.comfort_noise = 0;
  ASSERT_EQ(0, aecm->SetConfig(no_comfort_noise));
  const std::vector<int16_t> out = Cancel(aecm.get(), silent_near, 160, 60);
  EXPECT_EQ(0, *std::max_element(out.begin(), out.end()));
  EXPECT_EQ(0, *std::min_element(out.begin(), out.end()));
}

TEST(MobileAecTest, StartupStatesChangeAtFiveHundredTwelveAndTenTwentyFourBlocks) {
  auto core = MobileAecCore::Create();
  ASSERT_EQ(0, core->Init(16000));
  std::vector<int16_t> far(80, 0), near(80, 0), out(80);
  while (core->blocks_processed() < 1100) {
    core->ProcessFrame(far.data(), near.data(), nullptr, out.data());
    // Each block sets the state from the blocks before it.
    const int before_last = core->blocks_processed() - 1;
    ASSERT_EQ((before_last >= 512) + (before_last >= 1024), core->startup_state())
        << before_last;
  }
}

TEST(MobileAecTest, SixteenKilohertzGainsAboveTheBandStayBelowIt) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 6;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  auto core = MobileAecCore::Create();
  ASSERT_EQ(0, core->Init(16000));
  std::vector<int16_t> out(80);
  for (size_t start = 0; start + 80 <= s.far.size(); start += 80) {
    core->ProcessFrame(&s.far[start], &s.near[start], nullptr, out.data());
    const int16_t* h = core->last_gains();
    const int16_t band_max = *std::max_element(h + 4, h + 25);
    for (int i = 25; i < kMobileAecBins; ++i) ASSERT_LE(h[i], band_max) << i;
  }
}

TEST(MobileAecTest, TablesFollowTheirRules) {
  const MobileAecTables& t = GetMobileAecTables();
  const int16_t window_start[] = {0, 399, 798, 1196};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window_start[i], t.window[i]);
  EXPECT_EQ(16373, t.window[63]);
  EXPECT_EQ(16384, t.window[64]);
  EXPECT_EQ(8192, t.cos_q13[0]);
  EXPECT_EQ(-8191, t.cos_q13[180]);
  EXPECT_EQ(4095, t.cos_q13[300]);
  EXPECT_EQ(8191, t.sin_q13[90]);
  EXPECT_EQ(4096, t.sin_q13[150]);
  EXPECT_EQ(-4095, t.sin_q13[210]);
  EXPECT_EQ(-8191, t.sin_q13[270]);
  EXPECT_EQ(7094, t.cos_q13[30]);  // 8192·cos 30° = 7094.48
  EXPECT_EQ(-5792, t.sin_q13[225]);
  EXPECT_EQ(4225 * 256, t.initial_noise[0]);
  EXPECT_EQ(1156 * 256, t.initial_noise[31]);
  EXPECT_EQ(1156 * 256, t.initial_noise[64]);
}

TEST(MobileAecTest, EchoPathRoundTripsAndBadArgumentsAreRefused) {
  auto aecm = MobileAecInstance::Create();
  int16_t path[65];
  EXPECT_EQ(kMobileAecUninitializedError, aecm->GetEchoPath(path, 130));
  ASSERT_EQ(0, aecm->Init(16000));
  EXPECT_EQ(kMobileAecBadParameterError, aecm->Init(32000));
  for (int i = 0; i < 65; ++i) path[i] = static_cast<int16_t>(1000 + i);
  EXPECT_EQ(kMobileAecBadParameterError, aecm->InitEchoPath(path, 129));
  EXPECT_EQ(kMobileAecNullPointerError, aecm->InitEchoPath(nullptr, 130));
  ASSERT_EQ(0, aecm->InitEchoPath(path, 130));
  int16_t back[65] = {};
  ASSERT_EQ(0, aecm->GetEchoPath(back, 130));
  EXPECT_EQ(0, memcmp(path, back, 130));
  MobileAecConfig config;
  config.echo_mode = 5;
  EXPECT_EQ(kMobileAecBadParameterError, aecm->SetConfig(config));
  config.echo_mode = 3;
  config.comfort_noise = 2;
  EXPECT_EQ(kMobileAecBadParameterError, aecm->SetConfig(config));
  int16_t samples[160] = {};
  EXPECT_EQ(kMobileAecBadParameterError, aecm->BufferFarEnd(samples, 100));
  EXPECT_EQ(kMobileAecNullPointerError, aecm->Process(nullptr, nullptr, samples, 160, 0));
  EXPECT_EQ(kMobileAecBadParameterError, aecm->Process(samples, nullptr, samples, 120, 0));
}

}  // namespace
}  // namespace webrtc
