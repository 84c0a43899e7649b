/*
 * Exercises the Vad interface with synthetic speech, silence and unsupported block formats, using
 * ActiveShare to turn block decisions into one ratio.
 */
#include "webrtc/common_audio/voice_activity/vad.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"

namespace webrtc {
namespace {

// Share of 10 ms blocks judged active.
double ActiveShare(Vad* vad, const std::vector<int16_t>& audio, int sample_rate_hz) {
  const size_t block = sample_rate_hz / 100;
  int active = 0, blocks = 0;
  // A rest shorter than 10 ms is left out, since the detector would refuse it.
  for (size_t start = 0; start + block <= audio.size(); start += block, ++blocks) {
    const Vad::Activity activity = vad->VoiceActivity(&audio[start], block, sample_rate_hz);
    EXPECT_NE(Vad::kError, activity);
    active += activity == Vad::kActive;
  }
  return blocks ? static_cast<double>(active) / blocks : 0;
}

TEST(VadTest, SpeechIsActiveAndSilencePassive) {
  for (int rate : {8000, 16000, 32000, 48000}) {
    const std::vector<int16_t> speech =
        kiv_test::EspeakSpeech(rate, "The quick brown fox jumps over the lazy dog, twice.");
    ASSERT_FALSE(speech.empty());
    std::unique_ptr<Vad> vad = CreateVad(Vad::kVadNormal);
    EXPECT_GT(ActiveShare(vad.get(), speech, rate), 0.5) << rate;
    // Without this, the hangover and the models adapted to the speech would carry over, and the
    // exact 0 below could fail.
    vad->Reset();
    EXPECT_EQ(0, ActiveShare(vad.get(), std::vector<int16_t>(rate, 0), rate)) << rate;
  }
}

TEST(VadTest, UnsupportedRatesAndLengthsAreErrors) {
  std::unique_ptr<Vad> vad = CreateVad(Vad::kVadAggressive);
  const std::vector<int16_t> audio(441);
  EXPECT_EQ(Vad::kError, vad->VoiceActivity(audio.data(), 441, 44100));
  // 441 samples at 44.1 kHz are 10 ms but the rate is refused; 100 samples at 16 kHz are 6.25 ms,
  // so here the length is refused.
  EXPECT_EQ(Vad::kError, vad->VoiceActivity(audio.data(), 100, 16000));
  EXPECT_EQ(Vad::kPassive, vad->VoiceActivity(audio.data(), 160, 16000));
}

}  // namespace
}  // namespace webrtc
