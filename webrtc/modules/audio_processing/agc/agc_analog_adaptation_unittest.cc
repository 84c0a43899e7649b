/*
 * Feeds noise, speech, silence and square waves through the gain control in its adaptive analog
 * mode and checks the microphone level it recommends. Capture analyses and then processes one
 * frame on an instance whose state carries over from call to call, so the order of frames matters.
 * Some tests hand the recommended level back as the next input level, as an obedient device would,
 * while others keep reporting a fixed one. A fresh instance is made wherever earlier frames must
 * not count.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "webrtc/modules/audio_processing/agc/agc_instance.h"

namespace webrtc {
namespace {


// 160 samples are 10 ms, so 100 calls make one second; the frame counts and times below rest on
// that.
constexpr size_t kFrame = 160;  // 16 kHz

// An adaptive analog instance for microphone levels 0..255 at 16 kHz: minimum
// output level 12, start level 31, middle of the range 128.
AgcInstancePtr MakeAnalogAgc() {
  AgcInstancePtr agc(AgcCreate());
  EXPECT_EQ(0, AgcInit(agc.get(), 0, 255, kAgcModeAdaptiveAnalog, 16000));
  return agc;
}

struct Step {
  int result;
  int32_t level;
  uint8_t warning;
};

// Analysis and processing of one frame as the capture road runs them.
Step Capture(AgcInstance* agc, const int16_t* source, int32_t level_in, int16_t echo = 0) {
  // The frame is copied because processing runs in place: `bands` and `in` point at the same
  // buffer, and `source` must stay unchanged for the caller.
  int16_t frame[kFrame];
  std::copy(source, source + kFrame, frame);
  int16_t* bands[1] = {frame};
  const int16_t* in[1] = {frame};
  Step s = {AgcAnalyzeMic(agc, bands, 1, kFrame), level_in, 0};
  // Processing runs only after a successful analysis. If the analysis fails, its result is
  // returned and the level stays at `level_in`.
  if (s.result == 0)
    s.result = AgcProcess(agc, in, 1, kFrame, bands, level_in, &s.level, echo, &s.warning);
  return s;
}

// Speech looped to `seconds`, scaled to peak `peak`.
std::vector<int16_t> Speech(double seconds, int peak_target) {
  const std::vector<int16_t> sentence =
      kiv_test::EspeakSpeech(16000, "this is a test of the gain control, please hold the line");
  std::vector<int16_t> out;
  // An empty result means that no speech could be made; callers assert on it before they index.
  if (sentence.empty())
    return out;
  // Starting at 1 keeps the division below defined even for an all-zero sentence.
  int peak = 1;
  for (int16_t x : sentence)
    peak = std::max(peak, abs(x));
  // Rounded down to whole frames, so callers can step by kFrame and still read a full frame at the
  // end: 8 s give 128000 samples, or 800 frames.
  const size_t total = static_cast<size_t>(seconds * 16000) / kFrame * kFrame;
  out.resize(total);
  for (size_t n = 0; n < total; ++n)
    out[n] = static_cast<int16_t>(sentence[n % sentence.size()] * peak_target / peak);
  return out;
}

TEST(AgcAnalogAdaptationTest, RefusesLevelsOutsideTheRange) {
  AgcInstancePtr agc = MakeAnalogAgc();
  const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(16000, -40, 0.01);
  ASSERT_EQ(kFrame, noise.size());
  ASSERT_EQ(0, Capture(agc.get(), noise.data(), 100).result);
  // One accepted frame comes first, so the snapshot holds a state in use. The byte comparison
  // below then shows that a refused level changes nothing in the instance, and the 7 in `out`
  // shows that the output is not written either.
  const AgcInstance before = *agc;
  for (int32_t level : {256, -1}) {
    int32_t out = 7;
    uint8_t warning = 0;
    EXPECT_EQ(-1, AgcAdaptAnalog(agc.get(), level, &out, 0, 0, &warning)) << level;
    EXPECT_EQ(7, out);
    EXPECT_EQ(0, memcmp(&before, agc.get(), sizeof(AgcInstance))) << level;
  }
  EXPECT_EQ(-1, Capture(agc.get(), noise.data(), 300).result);
}

TEST(AgcAnalogAdaptationTest, ManualChangeBelowTheMinimumOutputRestartsAtTheStartLevel) {
  AgcInstancePtr agc = MakeAnalogAgc();
  const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(16000, -50, 0.02);
  EXPECT_EQ(100, Capture(agc.get(), noise.data(), 100).level);
  // 5 differs from the 100 recommended one frame earlier and lies below the minimum of 12, so the
  // answer is the start level 31 and not 12.
  EXPECT_EQ(31, Capture(agc.get(), noise.data() + kFrame, 5).level);
  // The first call lifts a low level to the start level too.
  AgcInstancePtr fresh = MakeAnalogAgc();
  EXPECT_EQ(31, Capture(fresh.get(), noise.data(), 20).level);
}

TEST(AgcAnalogAdaptationTest, QuietSpeechRaisesFromItsOwnRecommendation) {
  const std::vector<int16_t> speech = Speech(8, 2000);
  ASSERT_FALSE(speech.empty());
  // The device cannot apply the recommendation: level_in stays at 60.
  AgcInstancePtr agc = MakeAnalogAgc();
  // `last` starts at the reported level, so the very first frame may not recommend less than 60
  // either.
  int32_t first_raise = 0, last = 60;
  for (size_t n = 0; n < speech.size(); n += kFrame) {
    const Step s = Capture(agc.get(), &speech[n], 60);
    ASSERT_EQ(0, s.result);
    ASSERT_GE(s.level, last) << n;
    if (first_raise == 0 && s.level > 60)
      first_raise = s.level;
    last = s.level;
  }
  printf("stuck device at 60: first raise to %d, after 8 s %d\n", first_raise, last);
  EXPECT_GT(first_raise, 60);
  // A later value above the first raise shows that raises build on the previous recommendation;
  // restarting from the reported 60 each time would not get further.
  EXPECT_GT(last, first_raise);
}

TEST(AgcAnalogAdaptationTest, EchoNeverRaises) {
  const std::vector<int16_t> speech = Speech(8, 2000);
  ASSERT_FALSE(speech.empty());
  AgcInstancePtr agc = MakeAnalogAgc();
  int32_t level = 60;
  for (size_t n = 0; n < speech.size(); n += kFrame) {
    // The echo flag is set on every frame and the level is fed back, so each frame is compared
    // with the one before: it may fall or stay, but not rise.
    const Step s = Capture(agc.get(), &speech[n], level, 1);
    ASSERT_EQ(0, s.result);
    ASSERT_LE(s.level, level) << n;
    level = s.level;
  }
}

TEST(AgcAnalogAdaptationTest, SaturationLowersByAtLeastTwoStepsAlsoWithEcho) {
  for (int16_t echo : {0, 1}) {
    AgcInstancePtr agc = MakeAnalogAgc();
    std::vector<int16_t> loud(kFrame);
    // A full-scale square wave: the sign flips every 8 samples, which makes a 16-sample period, 1
    // kHz at this rate.
    for (size_t n = 0; n < kFrame; ++n)
      loud[n] = (n / 8) % 2 ? 32767 : -32767;
    int frames = 0;
    Step s = {0, 200, 0};
    // Stops at the first change of level. If none comes within 20 frames, the level is still 200
    // and the check for at most 198 fails.
    while (frames < 20 && s.level == 200) {
      s = Capture(agc.get(), loud.data(), 200, echo);
      ASSERT_EQ(0, s.result);
      ++frames;
    }
    printf("saturation, echo %d: level 200 -> %d after %d frames\n", echo, s.level, frames);
    EXPECT_LE(s.level, 198) << echo;
    EXPECT_GE(s.level, 12) << echo;
    // The maximum keeps the level at which saturation was met, not the lowered one.
    EXPECT_EQ(200, agc->zero_control_maximum) << echo;
  }
}

TEST(AgcAnalogAdaptationTest, LongSilenceRaisesAQuietLevelUpToTheZeroControlMaximum) {
  AgcInstancePtr agc = MakeAnalogAgc();
  const std::vector<int16_t> zeros(kFrame, 0);
  // 500 ms of zeros are not enough; the 51st frame raises by 1126/1024.
  int32_t level = 50;
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(50, Capture(agc.get(), zeros.data(), level).level) << i;
  level = Capture(agc.get(), zeros.data(), level).level;
  // 50 * 1126 is 56300, and shifted right by 10 that gives 54; the multiplication binds before the
  // shift.
  EXPECT_EQ(50 * 1126 >> 10, level);

  // After a saturation at 60 the raise stops at 60.
  AgcInstancePtr capped = MakeAnalogAgc();
  std::vector<int16_t> loud(kFrame);
  for (size_t n = 0; n < kFrame; ++n)
    loud[n] = (n / 8) % 2 ? 32767 : -32767;
  level = 60;
  while (level == 60)
    level = Capture(capped.get(), loud.data(), level).level;
  ASSERT_EQ(60, capped->zero_control_maximum);
  std::vector<int32_t> raises;
  // Three runs of 51 silent frames, each long enough for a raise. The final level must be exactly
  // 60, so the last raise is cut to the maximum instead of passing it.
  for (int i = 0; i < 51 * 3; ++i) {
    const int32_t next = Capture(capped.get(), zeros.data(), level).level;
    if (next != level)
      raises.push_back(next);
    level = next;
  }
  ASSERT_FALSE(raises.empty());
  EXPECT_EQ(60, raises.back());
  EXPECT_EQ(60, level);
}

// A microphone whose gain is linear in its level (unity at 128) over speech.
TEST(AgcAnalogAdaptationTest, SettlesASimulatedMicrophoneFromALowLevel) {
  const std::vector<int16_t> speech = Speech(30, 24000);
  ASSERT_FALSE(speech.empty());
  AgcInstancePtr agc = MakeAnalogAgc();
  int32_t level = 30;
  std::vector<int32_t> levels;
  for (size_t n = 0; n < speech.size(); n += kFrame) {
    int16_t frame[kFrame];
    // The product is clamped like a real converter's output. With a speech peak of 24000, clipping
    // begins at level 175 (24000 * 175 / 128 = 32812), so too high a level shows up as saturation.
    for (size_t i = 0; i < kFrame; ++i)
      frame[i] = static_cast<int16_t>(std::max(-32768, std::min(32767, speech[n + i] * level / 128)));
    const Step s = Capture(agc.get(), frame, level);
    ASSERT_EQ(0, s.result);
    level = s.level;
    levels.push_back(level);
  }
  // The last 500 of 3000 frames, which is 5 s.
  const auto last5 = levels.end() - 500;
  const int32_t low = *std::min_element(last5, levels.end());
  const int32_t high = *std::max_element(last5, levels.end());
  // Walks back from the end while levels stay within 3 of the final one, leaving the index of the
  // first frame of that settled run; divided by 100 it is a time in seconds.
  size_t settled = levels.size();
  while (settled > 0 && abs(levels[settled - 1] - levels.back()) <= 3)
    --settled;
  printf("simulated microphone from 30: %d after 5 s, %d after 30 s, last 5 s %d..%d, within 3 "
         "steps of the end from %.2f s\n",
         levels[499], levels.back(), low, high, settled / 100.0);
  EXPECT_GT(levels.back(), 30);
  EXPECT_LT(levels.back(), 255);  // settled inside the range, not pinned at its top
  EXPECT_LE(high - low, 6);
}

}  // namespace
}  // namespace webrtc
