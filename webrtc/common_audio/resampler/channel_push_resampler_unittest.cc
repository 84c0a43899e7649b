#include "webrtc/common_audio/resampler/channel_push_resampler.h"

#include <math.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"
#include "webrtc/common_audio/resampler/fixed_ratio_resampler.h"
#include "webrtc/common_audio/resampler/sinc_resampler.h"

namespace webrtc {
namespace {

// Runs a whole mono signal through the resampler, 10 ms at a time.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int src_hz, int dst_hz) {
  ChannelPushResampler resampler;
  EXPECT_EQ(0, resampler.InitializeIfNeeded(src_hz, dst_hz, 1));
  const size_t src_block = src_hz / 100;
  const size_t dst_block = dst_hz / 100;
  std::vector<int16_t> out(in.size() / src_block * dst_block);
  for (size_t block = 0; block < in.size() / src_block; ++block) {
    EXPECT_EQ(static_cast<int>(dst_block),
              resampler.Resample(&in[block * src_block], src_block, &out[block * dst_block],
                                 dst_block));
  }
  return out;
}

// The same signal resampled by sox.
std::vector<int16_t> SoxResample(const std::vector<int16_t>& in, int src_hz, int dst_hz) {
  kiv_test::ScopedTempDir dir;
  kiv_test::WavAudio audio;
  audio.sample_rate = src_hz;
  audio.channels = 1;
  audio.samples = in;
  EXPECT_TRUE(kiv_test::WriteWavFile(dir.File("in.wav"), audio));
  kiv_test::ChildProcess sox({"sox", "-D", dir.File("in.wav"), "-r", std::to_string(dst_hz),
                              dir.File("out.wav")});
  EXPECT_EQ(0, sox.Wait(60000));
  kiv_test::WavAudio out;
  EXPECT_TRUE(kiv_test::ReadWavFile(dir.File("out.wav"), &out));
  return out.samples;
}

double Db(double ratio) { return 20 * log10(ratio); }

class CountingCallback : public SincResamplerCallback {
 public:
  void Run(size_t frames, float* destination) override {
    ++calls_;
    for (size_t i = 0; i < frames; ++i)
      destination[i] = 0;
  }
  int calls_ = 0;
};

TEST(PushResamplerTest, FirstCallAsksForInputTwice) {
  // The push form asks for a chunk of primed silence, then for the block.
  CountingCallback callback;
  SincResampler resampler(3.0, 480, &callback);
  std::vector<float> out(resampler.ChunkSize() + 160);
  resampler.Resample(resampler.ChunkSize(), out.data());
  resampler.Resample(160, out.data());
  EXPECT_EQ(2, callback.calls_);
  resampler.Resample(160, out.data());
  EXPECT_EQ(3, callback.calls_);
}

TEST(PushResamplerTest, MonoAndStereoBlockSizes) {
  struct Case {
    int src_hz;
    int dst_hz;
    size_t channels;
  };
  const Case kCases[] = {{48000, 16000, 1}, {16000, 48000, 1}, {32000, 48000, 2},
                         {44100, 16000, 2}, {16000, 16000, 2}, {8000, 32000, 1}};
  for (const Case& c : kCases) {
    ChannelPushResampler resampler;
    ASSERT_EQ(0, resampler.InitializeIfNeeded(c.src_hz, c.dst_hz, c.channels));
    std::vector<int16_t> src(c.src_hz / 100 * c.channels, 1000);
    std::vector<int16_t> dst(c.dst_hz / 100 * c.channels);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<int>(dst.size()),
                resampler.Resample(src.data(), src.size(), dst.data(), dst.size()))
          << c.src_hz << " -> " << c.dst_hz << " x" << c.channels;
    }
    // A short destination is refused, not overrun.
    EXPECT_EQ(-1, resampler.Resample(src.data(), src.size(), dst.data(), dst.size() - 1));
  }
}

TEST(PushResamplerTest, EqualRatesCopy) {
  ChannelPushResampler resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(16000, 16000, 1));
  std::vector<int16_t> src(160);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = static_cast<int16_t>(i * 100 - 8000);
  std::vector<int16_t> dst(160);
  EXPECT_EQ(160, resampler.Resample(src.data(), 160, dst.data(), 160));
  EXPECT_EQ(src, dst);
}

TEST(PushResamplerTest, RefusedConfigurationKeepsThePreviousOne) {
  ChannelPushResampler resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(48000, 16000, 1));
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(48000, 16000, 3));
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(0, 16000, 1));
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(48000, -8000, 1));
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(3200, 16000, 1));
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(48000, 99, 1));
  std::vector<int16_t> src(480), dst(160);
  EXPECT_EQ(160, resampler.Resample(src.data(), 480, dst.data(), 160));
  EXPECT_EQ(0, resampler.InitializeIfNeeded(48000, 16000, 1));
}

// The level change in dB of a sox tone of `frequency` resampled from
// `src_hz` to `dst_hz`, past the first 50 ms (the filters' delay) to 50 ms
// before the end.
double ToneLevelChangeDb(int src_hz, int dst_hz, double frequency) {
  const std::vector<int16_t> tone = kiv_test::SoxSine(src_hz, frequency, 16000, 0.5);
  EXPECT_FALSE(tone.empty());
  if (tone.empty()) return 0;
  const std::vector<int16_t> out = Resample(tone, src_hz, dst_hz);
  const size_t skip = dst_hz / 20;
  const size_t length = out.size() - 2 * skip;
  const double in_level =
      kiv_test::ToneAmplitude(&tone[src_hz / 20], length * src_hz / dst_hz, src_hz, frequency);
  const double out_level = kiv_test::ToneAmplitude(&out[skip], length, dst_hz, frequency);
  return Db(out_level / in_level);
}

// Source blocks only a little longer than the kernel (33 to 47 samples) keep
// a tone's level: the kernel's tail, carried to the buffer's start, overlaps
// it, which a plain memcpy leaves undefined (the ASan build reports it).
TEST(PushResamplerTest, BlocksJustLongerThanTheKernelKeepATone) {
  for (int src_hz : {3300, 4000, 4700})
    EXPECT_NEAR(0, ToneLevelChangeDb(src_hz, 16000, 0.15 * src_hz), 0.1) << src_hz << " Hz";
}

// A full-scale square wave rings above full scale; the 16-bit output
// saturates instead of wrapping.
TEST(PushResamplerTest, SaturatesOvershoot) {
  std::vector<int16_t> square(48000);
  for (size_t i = 0; i < square.size(); ++i)
    square[i] = (i / 240) % 2 ? -32768 : 32767;
  const std::vector<int16_t> out = Resample(square, 48000, 16000);
  int highest = 0, lowest = 0;
  for (size_t i = 160; i < out.size(); ++i) {
    highest = std::max<int>(highest, out[i]);
    lowest = std::min<int>(lowest, out[i]);
    // Within each half period's steady part the sign stays.
    const size_t phase = (i + 16) % 160;
    if (phase > 30 && phase < 60)
      ASSERT_GT(out[i], 20000) << i;
  }
  EXPECT_EQ(32767, highest);
  EXPECT_EQ(-32768, lowest);
}

// Tones up to a quarter of the lower rate keep their frequency and level.
TEST(PushResamplerTest, TonesKeepFrequencyAndLevel) {
  const int kRates[] = {8000, 16000, 32000, 44100, 48000};
  for (int src_hz : kRates) {
    for (int dst_hz : kRates) {
      if (src_hz == dst_hz)
        continue;
      const int lower = std::min(src_hz, dst_hz);
      for (double fraction : {0.05, 0.15, 0.25}) {
        const double frequency = fraction * lower;
        // The 32-tap kernel spans fewer output samples the more a rate is
        // divided: from a fourth of the input rate on, its pass band rolls
        // off before a quarter of the output rate (measured: -1.2 dB at
        // 2 kHz for 48 -> 8 kHz, -0.34 dB at 1.2 kHz).
        const bool wide_division = src_hz >= 4 * dst_hz;
        EXPECT_NEAR(0, ToneLevelChangeDb(src_hz, dst_hz, frequency), wide_division ? 1.5 : 0.1)
            << src_hz << " -> " << dst_hz << " at " << frequency << " Hz";
      }
    }
  }
}

// The per-band levels of a sweep match sox's resampling up to a quarter of
// the lower rate.
TEST(PushResamplerTest, SweepBandsMatchSox) {
  const int kPairs[][2] = {{48000, 16000}, {16000, 48000}, {44100, 32000}, {8000, 48000}};
  for (const auto& pair : kPairs) {
    const int src_hz = pair[0], dst_hz = pair[1];
    const int lower = std::min(src_hz, dst_hz);
    const std::vector<int16_t> sweep = kiv_test::SoxSweep(src_hz, 50, lower / 2.0, 16000, 4);
    ASSERT_FALSE(sweep.empty());
    const std::vector<int16_t> ours = Resample(sweep, src_hz, dst_hz);
    const std::vector<int16_t> sox = SoxResample(sweep, src_hz, dst_hz);
    const size_t length = std::min(ours.size(), sox.size());
    for (double low = 100; low * 2 <= 0.25 * lower; low *= 2) {
      EXPECT_NEAR(kiv_test::BandEnergyDb(sox.data(), length, dst_hz, low, low * 2),
                  kiv_test::BandEnergyDb(ours.data(), length, dst_hz, low, low * 2), 0.5)
          << src_hz << " -> " << dst_hz << " band " << low;
    }
  }
}

// The kernel's pass band at 48 -> 16 kHz: flat to 4 kHz, rolling off by 6.
TEST(PushResamplerTest, PassBandAt48To16) {
  struct Case {
    double frequency;
    double db;
    double tolerance;
  };
  for (const Case& c : {Case{1000, 0, 0.06}, Case{4000, 0, 0.06}, Case{6000, -1.9, 0.2}}) {
    const std::vector<int16_t> tone = kiv_test::SoxSine(48000, c.frequency, 16000, 0.5);
    ASSERT_FALSE(tone.empty());
    const std::vector<int16_t> out = Resample(tone, 48000, 16000);
    const double level = kiv_test::ToneAmplitude(&out[800], out.size() - 1600, 16000, c.frequency);
    const double in_level =
        kiv_test::ToneAmplitude(&tone[2400], tone.size() - 4800, 48000, c.frequency);
    EXPECT_NEAR(c.db, Db(level / in_level), c.tolerance) << c.frequency;
  }
}

TEST(PushResamplerTest, AliasOfA12kHzToneAt48To16IsFarDown) {
  const std::vector<int16_t> tone = kiv_test::SoxSine(48000, 12000, 16000, 0.5);
  ASSERT_FALSE(tone.empty());
  const std::vector<int16_t> out = Resample(tone, 48000, 16000);
  const double alias = kiv_test::ToneAmplitude(&out[800], out.size() - 1600, 16000, 4000);
  EXPECT_LT(Db(alias / 16000), -60);
}

// A tone at a tenth of the lower rate keeps the level sox's resampling
// gives it through every mode of the fixed-ratio resampler.
TEST(FixedRatioResamplerToneTest, MatchesSoxInEveryMode) {
  const int kPairs[][2] = {
      {16000, 16000}, {8000, 16000},  {16000, 48000}, {8000, 32000},  {8000, 48000},
      {4000, 48000},  {32000, 48000}, {8000, 44000},  {16000, 44000}, {32000, 44000},
      {22000, 32000}, {11000, 32000}, {16000, 8000},  {48000, 16000}, {32000, 8000},
      {48000, 8000},  {48000, 4000},  {48000, 32000}, {44000, 8000},  {44000, 16000},
      {44000, 32000}};
  for (const auto& pair : kPairs) {
    const int src_hz = pair[0], dst_hz = pair[1];
    const double frequency = 0.1 * std::min(src_hz, dst_hz);
    const std::vector<int16_t> tone = kiv_test::SoxSine(src_hz, frequency, 16000, 1.1);
    ASSERT_FALSE(tone.empty());
    FixedRatioResampler resampler;
    ASSERT_EQ(0, resampler.Reset(src_hz, dst_hz, 1)) << src_hz << " -> " << dst_hz;
    // Blocks of 110 ms suit every mode's input multiple.
    const size_t block = src_hz / 1000 * 110;
    std::vector<int16_t> ours;
    std::vector<int16_t> out(block * 12);
    for (size_t start = 0; start + block <= tone.size(); start += block) {
      size_t length = 0;
      ASSERT_EQ(0, resampler.Push(&tone[start], block, out.data(), out.size(), &length))
          << src_hz << " -> " << dst_hz;
      ours.insert(ours.end(), out.begin(), out.begin() + length);
    }
    const std::vector<int16_t> sox = SoxResample(tone, src_hz, dst_hz);
    const size_t skip = dst_hz / 10;
    const size_t length = std::min(ours.size(), sox.size()) - 2 * skip;
    EXPECT_NEAR(Db(kiv_test::ToneAmplitude(&sox[skip], length, dst_hz, frequency)),
                Db(kiv_test::ToneAmplitude(&ours[skip], length, dst_hz, frequency)), 0.5)
        << src_hz << " -> " << dst_hz;
  }
}

}  // namespace
}  // namespace webrtc
