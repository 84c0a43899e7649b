#include "webrtc/modules/audio_processing/aec/aec_instance.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/echo_scenario.h"

namespace webrtc {
namespace {

constexpr int kRate = 16000;
constexpr size_t kFrame = 160;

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

}  // namespace
}  // namespace webrtc
