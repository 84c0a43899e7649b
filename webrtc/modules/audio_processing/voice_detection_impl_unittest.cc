/*
 * Drives VoiceDetectionImpl on its own with 16 kHz mono samples. Run passes them through one
 * AudioBuffer in 10 ms pieces and collects the activity found there after each. The detector keeps
 * its state from one Run to the next within a test, so the order of runs and setters matters. The
 * fixture initializes the detector, and tests that need decisions enable it themselves.
 */
#include "webrtc/modules/audio_processing/voice_detection_impl.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"

namespace webrtc {
namespace {

class VoiceDetectionTest : public ::testing::Test {
 protected:
  VoiceDetectionTest() : vad_(&lock_), buffer_(160, 1, 160, 1, 160) { vad_.Initialize(16000); }

  // The decision of each 10 ms frame of the samples.
  std::vector<AudioFrame::VADActivity> Run(const std::vector<int16_t>& samples) {
    std::vector<AudioFrame::VADActivity> decisions;
    AudioFrame frame;
    // A tail shorter than 160 samples is dropped: 1600 samples give 10 decisions, 1700 also give
    // 10.
    for (size_t i = 0; i + 160 <= samples.size(); i += 160) {
      // Each frame goes in as kVadUnknown, so an unknown decision in the result means the detector
      // left that frame unjudged.
      frame.UpdateFrame(0, &samples[i], 160, 16000, AudioFrame::kNormalSpeech,
                        AudioFrame::kVadUnknown, 1);
      buffer_.DeinterleaveFrom(&frame);
      vad_.ProcessCaptureAudio(&buffer_);
      decisions.push_back(buffer_.activity());
    }
    return decisions;
  }

  // Declared before vad_, which is given its address: it is constructed first and destroyed last.
  rtc::CriticalSection lock_;
  VoiceDetectionImpl vad_;
  AudioBuffer buffer_;
};

TEST_F(VoiceDetectionTest, SpeechIsActiveAndSilencePassive) {
  const std::vector<int16_t> speech =
      kiv_test::EspeakSpeech(16000, "The quick brown fox jumps over the lazy dog.");
  ASSERT_GT(speech.size(), 16000u);
  EXPECT_EQ(std::vector<AudioFrame::VADActivity>(10, AudioFrame::kVadUnknown),
            Run(std::vector<int16_t>(1600, 0)));  // disabled: untouched
  vad_.Enable(true);
  const std::vector<AudioFrame::VADActivity> decisions = Run(speech);
  int active = 0;
  for (AudioFrame::VADActivity d : decisions) active += d == AudioFrame::kVadActive;
  EXPECT_GT(active, static_cast<int>(decisions.size()) / 3);
  EXPECT_TRUE(vad_.stream_has_voice() || active > 0);
  // Of these 100 decisions just the last is checked, which leaves room for frames right after the
  // speech to be judged active still.
  const std::vector<AudioFrame::VADActivity> silence = Run(std::vector<int16_t>(16000, 0));
  EXPECT_EQ(AudioFrame::kVadPassive, silence.back());
  EXPECT_FALSE(vad_.stream_has_voice());
}

TEST_F(VoiceDetectionTest, ImposedDecisionHoldsForOneFrame) {
  vad_.Enable(true);
  const std::vector<int16_t> speech = kiv_test::EspeakSpeech(16000, "Hello there, how are you?");
  ASSERT_GT(speech.size(), 8000u);
  // Samples 4800 to 8000 are 0.3 s to 0.5 s into the speech, 20 frames; the size check above keeps
  // the range inside the material.
  std::vector<int16_t> voiced(speech.begin() + 4800, speech.begin() + 8000);
  Run(voiced);
  ASSERT_TRUE(vad_.stream_has_voice());
  vad_.set_stream_has_voice(false);
  const std::vector<int16_t> one_frame(voiced.end() - 160, voiced.end());
  // The imposed decision takes the place of detection for this frame, so the buffer stays unknown.
  // The same samples are judged again on the next run.
  EXPECT_EQ(AudioFrame::kVadUnknown, Run(one_frame)[0]);
  EXPECT_FALSE(vad_.stream_has_voice());
  EXPECT_EQ(AudioFrame::kVadActive, Run(one_frame)[0]);
}

TEST_F(VoiceDetectionTest, UnknownLikelihoodSelectsModeTwo) {
  const std::vector<int16_t> noisy = kiv_test::SoxPinkNoise(16000, -30, 3);
  ASSERT_FALSE(noisy.empty());
  vad_.Enable(true);
  vad_.set_likelihood(VoiceDetection::kLowLikelihood);  // mode 2
  vad_.Initialize(16000);
  const auto mode_two = Run(noisy);
  vad_.set_likelihood(7);
  // Initialize comes before each compared run, so that a difference comes from the likelihood and
  // not from the samples heard earlier.
  vad_.Initialize(16000);
  EXPECT_EQ(7, vad_.likelihood());
  EXPECT_EQ(mode_two, Run(noisy));
  // The material tells the modes apart.
  vad_.set_likelihood(VoiceDetection::kHighLikelihood);  // mode 0
  vad_.Initialize(16000);
  EXPECT_NE(mode_two, Run(noisy));
}

TEST_F(VoiceDetectionTest, OnlyTenMillisecondFramesAreAccepted) {
  EXPECT_EQ(-6, vad_.set_frame_size_ms(20));
  EXPECT_EQ(-6, vad_.set_frame_size_ms(30));
  EXPECT_EQ(0, vad_.set_frame_size_ms(10));
  EXPECT_EQ(10, vad_.frame_size_ms());
}

}  // namespace
}  // namespace webrtc
