/*
 * Checks the detector on synthesised speech, noise and simple constant frames, and its queue and
 * decaying maximum on their own. The detector tests pair each render call with a capture call, as
 * the queue hands out one render power per capture frame. The two helper tests trace exact values
 * through overwriting and decay.
 */
#include "webrtc/modules/audio_processing/residual_echo_detector.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

constexpr size_t kFrame = 160;  // 10 ms at 16 kHz

// Speech long enough for the detector's 10 s of statistics: a few espeak-ng
// sentences one after another, as floats in the 16-bit scale.
std::vector<float> SpeechMaterial() {
  std::vector<float> speech;
  for (const char* text : {"The echo of a voice returns a little later, and softer.",
                           "Seven silver spoons lay on the kitchen table all night.",
                           "Please call me back when the meeting has ended."}) {
    for (int16_t s : kiv_test::EspeakSpeech(16000, text)) speech.push_back(s);
  }
  return speech;
}

// The first capture call clears the queue and so ignores the first pair of frames. From then on
// each capture frame pops the render power pushed just before it, which keeps the 20-frame delay
// intact.
TEST(ResidualEchoDetectorTest, CaptureThatIsDelayedRenderGivesThatDelay) {
  const std::vector<float> speech = SpeechMaterial();
  ASSERT_GT(speech.size(), 16000u * 5);
  constexpr size_t kDelayFrames = 20;  // 200 ms
  const std::vector<float> silence(kFrame, 0.f);
  metrics::Enable();
  ResidualEchoDetector detector;
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  float max_likelihood = 0.f;
  const size_t frames = speech.size() / kFrame;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < frames; ++i) {
      detector.AnalyzeRenderAudio(&speech[i * kFrame], kFrame);
      // Adding frames avoids unsigned wrap-around. In round 1 the first 20 capture frames come
      // from the end of the speech, which was rendered at the end of round 0, so the delay also
      // holds across the seam; in round 0 nothing was rendered before them, hence the silence.
      const size_t echo = (i + frames - kDelayFrames) % frames;
      detector.AnalyzeCaptureAudio(round == 0 && i < kDelayFrames ? silence.data()
                                                                  : &speech[echo * kFrame],
                                   kFrame);
      ASSERT_LE(detector.echo_likelihood(), 1.f);
      max_likelihood = std::max(max_likelihood, detector.echo_likelihood());
    }
  }
  EXPECT_EQ(static_cast<int>(kDelayFrames), detector.best_delay_frames());
  // Reliability after ~1000 frames is ~0.6, so a clean echo is well above 0.5.
  EXPECT_GT(detector.echo_likelihood(), 0.5f);
  // Holds only if the peak came at most 999 updates before the end; after that the recent maximum
  // starts to decay.
  EXPECT_FLOAT_EQ(max_likelihood, detector.echo_likelihood_recent_max());
  EXPECT_EQ(0, log.Count("Echo detector internal state"));
  // No exact count, because the histogram is a function-local static shared by the detectors of
  // the process.
  EXPECT_GT(metrics::NumSamples("WebRTC.Audio.ResidualEchoDetector.EchoLikelihood"), 0);
}

TEST(ResidualEchoDetectorTest, UnrelatedCaptureStaysUnlikely) {
  const std::vector<float> speech = SpeechMaterial();
  const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(16000, -20, 10);
  ASSERT_GE(noise.size(), 16000u * 10);
  ResidualEchoDetector detector;
  const size_t frames = std::min(speech.size(), noise.size()) / kFrame;
  std::vector<float> capture(kFrame);
  for (size_t i = 0; i < frames; ++i) {
    detector.AnalyzeRenderAudio(&speech[i * kFrame], kFrame);
    for (size_t n = 0; n < kFrame; ++n) capture[n] = noise[i * kFrame + n];
    detector.AnalyzeCaptureAudio(capture.data(), kFrame);
  }
  // The recent maximum also catches a short spike that the last value would miss. Reliability is
  // part of the bound: at 1000 frames it is 0.63, so 0.3 corresponds to a raw correlation of about
  // 0.47.
  EXPECT_LT(detector.echo_likelihood_recent_max(), 0.3f);
}

TEST(ResidualEchoDetectorTest, CaptureWithoutRenderChangesNothing) {
  const std::vector<float> tone(kFrame, 1000.f);
  ResidualEchoDetector detector;
  // Render before the first capture call is discarded.
  for (int i = 0; i < 10; ++i) detector.AnalyzeRenderAudio(tone.data(), kFrame);
  // The first call empties the queue, so all ten return before they touch a statistic.
  for (int i = 0; i < 10; ++i) detector.AnalyzeCaptureAudio(tone.data(), kFrame);
  EXPECT_EQ(-1, detector.best_delay_frames());
  EXPECT_EQ(0.f, detector.echo_likelihood());

  std::vector<float> ramp(kFrame);
  for (int i = 0; i < 300; ++i) {
    // 37 and 1000 share no factor, so the 300 frames have 300 different levels; i = 27 gives 999
    // and i = 28 gives 36.
    for (float& s : ramp) s = static_cast<float>((i * 37) % 1000);
    detector.AnalyzeRenderAudio(ramp.data(), kFrame);
    detector.AnalyzeCaptureAudio(ramp.data(), kFrame);
  }
  const float likelihood = detector.echo_likelihood();
  const int delay = detector.best_delay_frames();
  ASSERT_GT(likelihood, 0.f);
  detector.AnalyzeCaptureAudio(tone.data(), kFrame);  // queue empty: ignored
  // Exact equality is right here: the ignored call returns before either value is assigned.
  EXPECT_EQ(likelihood, detector.echo_likelihood());
  EXPECT_EQ(delay, detector.best_delay_frames());

  detector.Initialize();
  EXPECT_EQ(0.f, detector.echo_likelihood());
  EXPECT_EQ(0.f, detector.echo_likelihood_recent_max());
}

TEST(ResidualEchoDetectorTest, RenderQueueKeepsTheNewestThirtyPowers) {
  RenderPowerQueue<30> queue;
  // Values 30 to 34 overwrite slots 0 to 4, which leaves the insert position at 5. With 30 entries
  // counted, the first Pop reads slot (5 + 30 - 30) % 30 = 5, the value 5.
  for (int i = 0; i < 35; ++i) queue.Push(static_cast<float>(i));
  float power;
  for (int expected = 5; expected < 35; ++expected) {
    ASSERT_TRUE(queue.Pop(&power));
    EXPECT_EQ(expected, power);
  }
  EXPECT_FALSE(queue.Pop(&power));
}

TEST(ResidualEchoDetectorTest, RecentMaximumHoldsThenDecaysOnePercentPerFrame) {
  DecayingMax max(1000);
  max.Update(1.f);
  // The first update leaves the hold counter at 0 and these raise it to 999, the last count
  // without decay for a window of 1000.
  for (int i = 0; i < 999; ++i) max.Update(0.f);
  EXPECT_EQ(1.f, max.maximum());  // held for the window
  max.Update(0.f);
  EXPECT_FLOAT_EQ(0.99f, max.maximum());
  max.Update(0.f);
  EXPECT_FLOAT_EQ(0.99f * 0.99f, max.maximum());
  max.Update(0.5f);  // below the decayed maximum: it keeps decaying
  EXPECT_FLOAT_EQ(0.99f * 0.99f * 0.99f, max.maximum());
  max.Update(1.5f);
  EXPECT_EQ(1.5f, max.maximum());
}

}  // namespace
}  // namespace webrtc
