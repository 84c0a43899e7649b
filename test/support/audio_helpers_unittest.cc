/*
 * Checks the audio test helpers against results known in advance: a WAV file is sent through sox
 * and back, and generated signals are measured against values worked out by hand. The sox program
 * must be there to run.
 */
#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"

namespace kiv_test {
namespace {

TEST(AudioHelpersTest, WavFileSurvivesSoxAndBack) {
  ScopedTempDir dir;
  WavAudio audio;
  audio.sample_rate = 16000;
  audio.channels = 1;
  // The ramp runs from -30000 to 1599 * 37 - 30000 = 29163, inside int16_t, so the cast loses
  // nothing.
  for (int i = 0; i < 1600; ++i)
    audio.samples.push_back(static_cast<int16_t>(i * 37 - 30000));
  ASSERT_TRUE(WriteWavFile(dir.File("ours.wav"), audio));
  // sox reads our file and writes its own; both hold the same samples.
  ChildProcess sox({"sox", dir.File("ours.wav"), dir.File("theirs.wav")}, true);
  sox.ReadAll();
  ASSERT_EQ(0, sox.Wait());
  WavAudio back;
  ASSERT_TRUE(ReadWavFile(dir.File("theirs.wav"), &back));
  EXPECT_EQ(16000, back.sample_rate);
  EXPECT_EQ(1, back.channels);
  EXPECT_EQ(audio.samples, back.samples);
  EXPECT_FALSE(ParseWav("RIFF....WAVEjunk", &back));
  EXPECT_FALSE(ReadWavFile(dir.File("missing.wav"), &back));
}

TEST(AudioHelpersTest, MeasuresSoxMaterial) {
  const std::vector<int16_t> sine = SoxSine(16000, 1000, 10000, 1);
  ASSERT_EQ(16000u, sine.size());
  EXPECT_NEAR(10000, ToneAmplitude(sine.data(), sine.size(), 16000, 1000), 50);
  // A sine's RMS is its amplitude over the square root of two: about 7071, or -13.3 dB against a
  // full scale of 32768.
  EXPECT_NEAR(10000 / sqrt(2.0), Rms(sine.data(), sine.size()), 50);
  EXPECT_NEAR(20 * log10(10000 / sqrt(2.0) / 32768), RmsDbfs(sine.data(), sine.size()), 0.1);
  EXPECT_GT(BandEnergyDb(sine.data(), sine.size(), 16000, 900, 1100),
            BandEnergyDb(sine.data(), sine.size(), 16000, 2000, 4000) + 60);
  // Equal signals leave no error to divide by; the expected answer is a finite 200.
  EXPECT_EQ(200, SnrDb(sine.data(), sine.data(), sine.size()));

  const std::vector<int16_t> noise = SoxPinkNoise(16000, -30, 1);
  ASSERT_EQ(16000u, noise.size());
  EXPECT_NEAR(-30, RmsDbfs(noise.data(), noise.size()), 0.1);
  EXPECT_EQ(noise, SoxPinkNoise(16000, -30, 1));  // repeatable

  const std::vector<int16_t> speech = EspeakSpeech(8000, "hello");
  EXPECT_GT(speech.size(), 1600u);
  EXPECT_GT(RmsDbfs(speech.data(), speech.size()), -40);

  const std::vector<std::complex<double>> X = Dft({1, 2, 3, 4});
  // X[0] is the plain sum, 10; X[1] is 1 - 2i - 3 + 4i = -2 + 2i, which pins the forward sign and
  // the absence of scaling.
  EXPECT_NEAR(10, X[0].real(), 1e-12);
  EXPECT_NEAR(-2, X[1].real(), 1e-12);
  EXPECT_NEAR(2, X[1].imag(), 1e-12);
}

}  // namespace
}  // namespace kiv_test
