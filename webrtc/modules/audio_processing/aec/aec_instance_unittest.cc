/*
 * Drives AecInstance with synthetic far and near signals and checks echo removal, startup, delay
 * handling, argument checks and tolerance of non-finite input. Where both ends are fed, the far
 * frame goes in before the near frame of the same 10 ms. Two tests run a pair of instances in step
 * and require equal output; this works because both get the same samples. No instance is shared
 * between tests, so their order does not matter.
 */
#include "webrtc/modules/audio_processing/aec/aec_instance.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/echo_scenario.h"

namespace webrtc {
namespace {

constexpr int kRate = 16000;
// One frame is 10 ms at 16 kHz. At this rate a second band is refused, so the band arrays below
// have one element.
constexpr size_t kFrame = 160;

// Init has to come first, since SetConfig answers 12002 before it. Metrics and delay logging are
// switched on for the tests that read them back.
std::unique_ptr<AecInstance> MakeInstance(bool extended, int rate = kRate) {
  std::unique_ptr<AecInstance> aec = AecInstance::Create();
  EXPECT_EQ(0, aec->Init(rate, 48000));
  aec->core()->enable_extended_filter(extended);
  AecConfig config;
  config.metrics_mode = 1;
  config.delay_logging = 1;
  EXPECT_EQ(0, aec->SetConfig(config));
  return aec;
}

// Runs the scenario through the canceller frame by frame, the far frame first.
std::vector<int16_t> Cancel(AecInstance* aec, const kiv_test::EchoScenario& s, int delay_ms) {
  std::vector<int16_t> out;
  float far[kFrame], near[kFrame], processed[kFrame];
  const float* near_bands[1] = {near};
  float* out_bands[1] = {processed};
  // A tail shorter than a frame is dropped, so the result can be shorter than the scenario;
  // comparisons must be sized by out.size().
  for (size_t start = 0; start + kFrame <= s.far.size(); start += kFrame) {
    for (size_t i = 0; i < kFrame; ++i) {
      far[i] = s.far[start + i];
      near[i] = s.near[start + i];
    }
    EXPECT_EQ(0, aec->BufferFarEnd(far, kFrame));
    EXPECT_EQ(0, aec->Process(near_bands, 1, out_bands, kFrame, delay_ms, 0));
    for (float v : processed) out.push_back(static_cast<int16_t>(lrintf(v)));
  }
  return out;
}

TEST(AecInstanceTest, CancelsTheEchoOfARoom) {
  struct Case {
    bool extended;
    double rt60;
  };
  // The longer reverberation, 0.3 s, goes to the extended filter and 0.12 s to the normal one;
  // both have to reach the same 15 dB.
  for (const Case& c : {Case{false, 0.12}, Case{true, 0.3}}) {
    kiv_test::EchoScenarioOptions options;
    options.rt60_seconds = c.rt60;
    const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
    ASSERT_FALSE(s.far.empty());
    auto aec = MakeInstance(c.extended);
    const std::vector<int16_t> out = Cancel(aec.get(), s, 60);
    const std::vector<double> erle =
        kiv_test::ErlePerSecond(s.near.data(), out.data(), out.size(), kRate, 3);
    const double median = kiv_test::Median(erle);
    printf("extended %d: ERLE median %.1f dB\n", c.extended, median);
    // The median keeps a single poor second from deciding the test. The metrics and delays printed
    // below are informative: only the return codes of their getters are checked.
    EXPECT_GE(median, 15) << c.extended;
    AecMetrics metrics;
    ASSERT_EQ(0, aec->GetMetrics(&metrics));
    printf("GetMetrics ERLE average %d, ERL %d, A_NLP %d\n", metrics.erle.average,
           metrics.erl.average, metrics.a_nlp.average);
    int median_ms, std_ms;
    float fraction;
    ASSERT_EQ(0, aec->GetDelayMetrics(&median_ms, &std_ms, &fraction));
    printf("delay median %d std %d fraction %.2f\n", median_ms, std_ms, fraction);
  }
}

// One call with a frame of noise; returns the result and the output.
int ProcessOnce(AecInstance* aec, int delay_ms, std::vector<float>* out) {
  std::vector<float> near(kFrame);
  // A fixed pattern within -1000..999: i = 0 gives -1000, i = 1 gives 1919 - 1000 = 919. Nothing
  // carries over between calls, so two instances see equal frames and the pass-through test can
  // recompute the input.
  for (size_t i = 0; i < kFrame; ++i) near[i] = static_cast<float>((i * 7919) % 2000) - 1000.f;
  out->assign(kFrame, 0.f);
  const float* near_bands[1] = {near.data()};
  float* out_bands[1] = {out->data()};
  return aec->Process(near_bands, 1, out_bands, kFrame, delay_ms, 0);
}

TEST(AecInstanceTest, OutOfRangeDelaysWarnAndWorkAsTheNearestLimit) {
  struct Case {
    int delay;
    int as_delay;
    int result;
    bool extended;
    int reported;  // as used by the scheme
  };
  // The last column is the delay the instance holds after limiting. In the normal scheme that is
  // the limited value plus 10: -5 becomes 0, then 10, and 600 becomes 500, then 510. The extended
  // scheme is expected to hold 20 and 50 for the same two inputs.
  const Case cases[] = {
      {-5, 0, kAecBadParameterWarning, false, 10},  {600, 500, kAecBadParameterWarning, false, 510},
      {-5, 0, kAecBadParameterWarning, true, 20},   {600, 500, kAecBadParameterWarning, true, 50},
      {40, 40, 0, false, 50},
  };
  const std::vector<float> far(kFrame, 100.f);
  for (const Case& c : cases) {
    auto a = MakeInstance(c.extended);
    auto b = MakeInstance(c.extended);
    std::vector<float> out_a, out_b;
    for (int call = 0; call < 20; ++call) {
      a->BufferFarEnd(far.data(), kFrame);
      b->BufferFarEnd(far.data(), kFrame);
      ASSERT_EQ(c.result, ProcessOnce(a.get(), c.delay, &out_a)) << c.delay;
      ProcessOnce(b.get(), c.as_delay, &out_b);
      // Equal output on each call shows that the warning neither skips processing nor lets the raw
      // delay reach the core's state.
      ASSERT_EQ(out_b, out_a) << c.delay << " call " << call;
    }
    EXPECT_EQ(c.reported, a->reported_delay_ms()) << c.delay << " " << c.extended;
  }
}

// BufferFarEnd is not called here, so there is no echo reference: the input must come back exactly
// and the system delay must stay 0.
TEST(AecInstanceTest, ExtendedSchemePassesTheNearEndBeforeAnyFarEnd) {
  auto aec = MakeInstance(true);
  std::vector<float> out;
  for (int call = 0; call < 10; ++call) {
    ASSERT_EQ(0, ProcessOnce(aec.get(), 60, &out));
    for (size_t i = 0; i < kFrame; ++i) {
      ASSERT_EQ(static_cast<float>((i * 7919) % 2000) - 1000.f, out[i]);
    }
  }
  EXPECT_EQ(0, aec->core()->system_delay());
}

TEST(AecInstanceTest, NormalStartupMeasuresTheBufferFromSixSteadyCalls) {
  auto aec = MakeInstance(false);
  const std::vector<float> far(kFrame, 100.f);
  std::vector<float> out;
  for (int call = 0; call < 6; ++call) {
    // Checked ahead of each call, so the estimate must still be 0 when the sixth call begins and
    // appear only after it.
    EXPECT_EQ(0, aec->buffer_size_at_start());
    aec->BufferFarEnd(far.data(), kFrame);
    ProcessOnce(aec.get(), 40, &out);
  }
  // min(3 · 300 · 2 · 8 / (4 · 6 · 64), 62)
  EXPECT_EQ(9, aec->buffer_size_at_start());
  // Fifteen blocks are buffered: the six beyond nine are skipped, and
  // processing starts.
  EXPECT_FALSE(aec->startup_phase());
  // The 300 in the formula is six calls of 40 + 10 ms; 14400 / 1536 = 9.375 is cut to 9. Six
  // frames hold 960 samples, which are the 15 blocks.
  EXPECT_EQ(9, aec->core()->system_delay() / 64);
}

TEST(AecInstanceTest, FarEndFramesBecomeOverlappingBlocks) {
  auto aec = MakeInstance(false);
  const std::vector<float> far(80, 1.f);
  // After n calls 80n samples follow the zeros, and every 64 of them complete one more 128-sample
  // block: 80, 160, 240 and 320 samples give 1, 2, 3 and 5 blocks.
  const int expected_blocks[] = {1, 2, 3, 5};  // 64 zeros of overlap first
  for (int call = 0; call < 4; ++call) {
    ASSERT_EQ(0, aec->BufferFarEnd(far.data(), 80));
    EXPECT_EQ(expected_blocks[call], aec->core()->far_blocks_readable()) << call;
  }
  EXPECT_EQ(320, aec->core()->system_delay());
}

TEST(AecInstanceTest, RefusesBadArgumentsAndKeepsItsConfiguration) {
  auto aec = AecInstance::Create();
  float samples[kFrame] = {};
  const float* near_bands[1] = {samples};
  float* out_bands[1] = {samples};
  AecConfig config;
  int status;
  EXPECT_EQ(kAecUninitializedError, aec->BufferFarEnd(samples, kFrame));
  EXPECT_EQ(kAecUninitializedError, aec->SetConfig(config));
  EXPECT_EQ(kAecUninitializedError, aec->Process(near_bands, 1, out_bands, kFrame, 0, 0));
  EXPECT_EQ(kAecBadParameterError, aec->Init(44100, 48000));
  EXPECT_EQ(kAecBadParameterError, aec->Init(16000, 96001));
  ASSERT_EQ(0, aec->Init(16000, 48000));
  config.nlp_mode = 2;
  ASSERT_EQ(0, aec->SetConfig(config));
  config.nlp_mode = 3;
  EXPECT_EQ(kAecBadParameterError, aec->SetConfig(config));
  // A refused configuration must leave the accepted one in force, so the mode is still 2.
  EXPECT_EQ(2, aec->core()->nlp_mode());
  config.nlp_mode = 1;
  config.skew_mode = 2;
  EXPECT_EQ(kAecBadParameterError, aec->SetConfig(config));
  EXPECT_EQ(kAecBadParameterError, aec->BufferFarEnd(samples, 100));
  EXPECT_EQ(kAecNullPointerError, aec->BufferFarEnd(nullptr, kFrame));
  EXPECT_EQ(kAecBadParameterError, aec->Process(near_bands, 1, out_bands, 120, 0, 0));
  // near_bands has one element, so the band count must be refused before a second pointer is read.
  EXPECT_EQ(kAecBadParameterError, aec->Process(near_bands, 2, out_bands, kFrame, 0, 0));
  EXPECT_EQ(kAecNullPointerError, aec->Process(nullptr, 1, out_bands, kFrame, 0, 0));
  EXPECT_EQ(kAecNullPointerError, aec->Process(near_bands, 1, nullptr, kFrame, 0, 0));
  EXPECT_EQ(kAecNullPointerError, aec->GetEchoStatus(nullptr));
  EXPECT_EQ(0, aec->GetEchoStatus(&status));
}

TEST(AecInstanceTest, NonFiniteSamplesCountAsSilence) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 6;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  kiv_test::EchoScenario poisoned = s;
  auto clean = MakeInstance(false);
  auto dirty = MakeInstance(false);
  float far[kFrame], near[kFrame], out_clean[kFrame], out_dirty[kFrame];
  const float* near_bands[1] = {near};
  float* clean_bands[1] = {out_clean};
  float* dirty_bands[1] = {out_dirty};
  for (size_t start = 0; start + kFrame <= s.far.size(); start += kFrame) {
    // Frame 300 starts at sample 48000, after three seconds of ordinary audio, so the poison meets
    // a canceller that is already running.
    const bool poison = start / kFrame == 300;
    for (size_t i = 0; i < kFrame; ++i) {
      far[i] = poison && i % 3 == 0 ? 0.f : s.far[start + i];
      near[i] = poison && i % 3 == 0 ? 0.f : s.near[start + i];
    }
    clean->BufferFarEnd(far, kFrame);
    clean->Process(near_bands, 1, clean_bands, kFrame, 60, 0);
    // The clean instance must have used the frame by now, because both share far and near. The
    // positions it saw as 0 now become infinities and NaNs, alternating with the parity of i.
    if (poison) {
      for (size_t i = 0; i < kFrame; i += 3) {
        far[i] = i % 2 ? NAN : INFINITY;
        near[i] = i % 2 ? -INFINITY : NAN;
      }
    }
    dirty->BufferFarEnd(far, kFrame);
    dirty->Process(near_bands, 1, dirty_bands, kFrame, 60, 0);
    // The comparison goes on to the last frame, so a non-finite value kept in filter state would
    // show up later. A NaN in the output fails too, as it equals nothing.
    for (size_t i = 0; i < kFrame; ++i) ASSERT_EQ(out_clean[i], out_dirty[i]) << start + i;
  }
  AecMetrics metrics;
  EXPECT_EQ(0, dirty->GetMetrics(&metrics));
}

}  // namespace
}  // namespace webrtc
