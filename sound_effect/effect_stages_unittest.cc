#include <math.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "sound_effect/echo_effect.h"
#include "sound_effect/effect_log_recorder.h"
#include "sound_effect/feedback_delay_effect.h"
#include "sound_effect/tremolo_effect.h"

namespace webrtc {
namespace {

constexpr int kBlock = 160;  // 10 ms at 16 kHz

// Runs the samples through a stage's process function in 10 ms blocks.
template <typename Stage, typename Process>
std::vector<int16_t> RunBlocks(Stage* stage, Process process, std::vector<int16_t> samples) {
  std::vector<int16_t> out(samples.size());
  for (size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
    int count = -1;
    EXPECT_EQ(0, process(stage, &samples[at], kBlock, &out[at], &count));
    EXPECT_EQ(kBlock, count);
  }
  return out;
}

TEST(EchoEffectTest, EachEchoOfAnImpulseIsHalfThePreviousOne) {
  auto echo = std::make_unique<EchoEffect>();
  EchoEffect_Reset(echo.get());
  EchoEffect_Configure(echo.get(), 16000, 0.2f, 0.5f);
  EXPECT_EQ(3200, echo->delay_samples);
  std::vector<int16_t> in(16000, 0);
  in[0] = 10000;
  const std::vector<int16_t> out = RunBlocks(echo.get(), EchoEffect_Process, in);
  EXPECT_EQ(5000, out[0]);
  EXPECT_EQ(2500, out[3200]);
  EXPECT_EQ(1250, out[6400]);
  EXPECT_EQ(625, out[9600]);
  int others = 0;
  for (size_t i = 0; i < out.size(); ++i)
    others += (i % 3200 != 0 && out[i] != 0);
  EXPECT_EQ(0, others);
}

TEST(EchoEffectTest, RefusesBlocksOverTheRoomBehindTheOrigin) {
  EffectLogRecorder log;
  auto echo = std::make_unique<EchoEffect>();
  EchoEffect_Configure(echo.get(), 48000, 0.2f, 0.5f);
  std::vector<int16_t> in(1025, 100), out(1025, 7);
  int count = -1;
  EXPECT_EQ(-2, EchoEffect_Process(echo.get(), in.data(), 1025, out.data(), &count));
  EXPECT_EQ(-1, count);
  EXPECT_EQ(7, out[0]);
  EXPECT_EQ(1u, log.lines().size());
  EXPECT_EQ(0, EchoEffect_Process(echo.get(), in.data(), 960, out.data(), &count));
  EXPECT_EQ(960, count);
}

TEST(TremoloEffectTest, GainSwingsFromPointTwoToOnePointTwoAndClampsAtThePeak) {
  TremoloEffect tremolo;
  TremoloEffect_Reset(&tremolo);
  TremoloEffect_Configure(&tremolo, 16000, 40.0f, 0.5f);
  // 40 Hz at 16 kHz: 400 samples a period, the peak at 100, the trough at 300.
  std::vector<int16_t> in(800, 10000);
  const std::vector<int16_t> out = RunBlocks(&tremolo, TremoloEffect_Process, in);
  EXPECT_EQ(7000, out[0]);
  EXPECT_NEAR(12000, out[100], 1);
  EXPECT_NEAR(2000, out[300], 1);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), out[100]);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), out[300]);

  TremoloEffect full;
  TremoloEffect_Reset(&full);
  TremoloEffect_Configure(&full, 16000, 40.0f, 0.5f);
  std::vector<int16_t> loud(800, 32767), negative(800, -32768);
  EXPECT_EQ(32767, RunBlocks(&full, TremoloEffect_Process, loud)[100]);
  // The counter runs on: this block starts a period later, its peak at 100 too.
  EXPECT_EQ(-32767, RunBlocks(&full, TremoloEffect_Process, negative)[100]);
}

TEST(TremoloEffectTest, ConfigurationKeepsTheCounter) {
  TremoloEffect tremolo;
  TremoloEffect_Reset(&tremolo);
  std::vector<int16_t> in(320, 1000);
  RunBlocks(&tremolo, TremoloEffect_Process, in);
  TremoloEffect_Configure(&tremolo, 48000, 40.0f, 0.5f);
  EXPECT_EQ(320, tremolo.counter);
  EXPECT_FLOAT_EQ(40.0f / 48000.0f, tremolo.normalised_frequency);
}

class FeedbackDelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    delay_ = std::make_unique<FeedbackDelayEffect>();
    memset(delay_.get(), 0, sizeof(FeedbackDelayEffect));
    ASSERT_EQ(0, FeedbackDelayEffect_Reset(delay_.get()));
  }
  void TearDown() override { FeedbackDelayEffect_Free(delay_.get()); }
  std::unique_ptr<FeedbackDelayEffect> delay_;
};

TEST_F(FeedbackDelayTest, ResetDefaults) {
  EXPECT_EQ(573, delay_->basic_delay);
  EXPECT_EQ(0, delay_->depth);
  EXPECT_EQ(575, delay_->history_length);
  EXPECT_FLOAT_EQ(0.8f, delay_->feedback);
  EXPECT_FLOAT_EQ(44100.0f / 1024, delay_->equalizer->bin_width);
}

TEST_F(FeedbackDelayTest, AtDepthZeroIsACombWithA210SampleLoopAt16kHz) {
  ASSERT_EQ(0, FeedbackDelayEffect_Configure(delay_.get(), 16000, 0.013f, 0.0f, 2.0f, 0.8f));
  EXPECT_EQ(208, delay_->basic_delay);
  EXPECT_EQ(210, delay_->history_length);
  // The equaliser's bins follow the rate, so its bands sit at their frequencies.
  EXPECT_FLOAT_EQ(16000.0f / 1024, delay_->equalizer->bin_width);
  // Out of the equaliser's latency, a click u arrives at some index t0; the
  // output then repeats it every 210 samples at 0.8 times the level.
  std::vector<int16_t> in(16000 * 2, 0);
  in[0] = 20000;
  const std::vector<int16_t> out = RunBlocks(delay_.get(), FeedbackDelayEffect_Process, in);
  size_t first = 0;
  while (first < out.size() && abs(out[first]) < 100)
    ++first;
  ASSERT_LT(first + 4 * 210, out.size());
  // The echoes: peaks of the click's shape every 210 samples, 0.8 each time.
  int peak_index = first;
  for (size_t i = first; i < first + 200; ++i)
    if (abs(out[i]) > abs(out[peak_index]))
      peak_index = i;
  for (int echo = 1; echo <= 3; ++echo) {
    const double expected = out[peak_index] * pow(0.8, echo);
    EXPECT_NEAR(expected, out[peak_index + 210 * echo], fabs(expected) * 0.02 + 2)
        << "echo " << echo;
  }
}

TEST_F(FeedbackDelayTest, RefusesADepthOverTheBasicDelayAndKeepsTheFeedback) {
  EffectLogRecorder log;
  delay_->feedback = 0.8f;
  EXPECT_EQ(-1, FeedbackDelayEffect_Configure(delay_.get(), 16000, 0.013f, 0.02f, 2.0f, 0.5f));
  EXPECT_TRUE(log.Contains("[audio]:delay greater than basic delay !!!"));
  EXPECT_FLOAT_EQ(0.8f, delay_->feedback);
  // A delay whose history would not fit in front of the origin is refused too.
  log.Clear();
  const int history = delay_->history_length;
  EXPECT_EQ(-1, FeedbackDelayEffect_Configure(delay_.get(), 16000, 3.0f, 0.0f, 2.0f, 0.5f));
  EXPECT_EQ(1u, log.lines().size());
  EXPECT_EQ(history, delay_->history_length);
}

}  // namespace
}  // namespace webrtc
