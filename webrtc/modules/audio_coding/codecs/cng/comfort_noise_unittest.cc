/*
 * Checks the comfort-noise encoder and decoder separately: exact SID bytes and timing on one side,
 * generated samples on the other. Since a fresh decoder starts from a fixed seed, two SID
 * sequences can be compared by demanding identical noise. Loudness is tested statistically, in
 * decibels, because single samples say nothing about it. The last test needs the sox program,
 * whose own measurement provides the expected level.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_decoder.h"
#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_encoder.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sid(const rtc::Buffer& buffer) { return Bytes(buffer.data(), buffer.data() + buffer.size()); }

TEST(CngTableTest, EnergyTableFollowsItsRule) {
  for (size_t i = 0; i < kCngLevelCount; ++i) {
    // Entry 10 shows the exception: 108110997.5 rounds to 108110998, and the table holds
    // 108110997.
    const int32_t rounded = static_cast<int32_t>(llround(1081109975 * pow(10, -static_cast<double>(i) / 10)));
    EXPECT_EQ(rounded - (i == 3 || i == 10 ? 1 : 0), kDbov[i]) << i;
  }
  EXPECT_EQ(541838517, kDbov[3]);
  EXPECT_EQ(108110997, kDbov[10]);
  EXPECT_EQ(2, kDbov[88]);
  // The last level is about 0.54 and still rounds to 1; one more level would round to 0.
  EXPECT_EQ(1, kDbov[93]);
}

TEST(ComfortNoiseEncoderTest, SilenceGivesTheLowestLevelAndZeroCoefficients) {
  const std::vector<int16_t> silence(160, 0);
  struct Case {
    int order;
    Bytes sid;
  };
  // Silence skips the analysis, so the coefficients are zero. Zero is coded as 127 below order 12
  // and as 0 at order 12, and the frame has order + 1 bytes.
  const Case kCases[] = {{8, Bytes{94, 127, 127, 127, 127, 127, 127, 127, 127}},
                         {12, Bytes{94, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                         {1, Bytes{94, 127}}};
  for (const Case& c : kCases) {
    ComfortNoiseEncoder encoder(16000, 100, c.order);
    rtc::Buffer out;
    EXPECT_EQ(c.sid.size(), encoder.Encode(silence.data(), silence.size(), true, &out));
    EXPECT_EQ(c.sid, Sid(out)) << c.order;
  }
}

// With an interval of 20 ms and 10 ms blocks, a forced SID is followed by
// one block without (10 ms since), then a SID again (20 ms since).
TEST(ComfortNoiseEncoderTest, IntervalCountsBlocksSinceTheLastSid) {
  const std::vector<int16_t> silence(80, 0);
  ComfortNoiseEncoder encoder(8000, 20, 8);
  rtc::Buffer out;
  EXPECT_EQ(9u, encoder.Encode(silence.data(), 80, true, &out));
  // The forced SID set the clock to 10 ms, which is below 20; this block raises it to 20, so the
  // next one sends.
  EXPECT_EQ(0u, encoder.Encode(silence.data(), 80, false, &out));
  EXPECT_EQ(9u, encoder.Encode(silence.data(), 80, false, &out));
  EXPECT_EQ(0u, encoder.Encode(silence.data(), 80, false, &out));
  EXPECT_EQ(9u, encoder.Encode(silence.data(), 80, true, &out));

  ComfortNoiseEncoder slow(8000, 100, 8);
  int sids = 0;
  // Block 20 is the last of 21, so the run just reaches the third SID after those of blocks 0 and
  // 10.
  for (int block = 0; block < 21; ++block) {
    const size_t bytes = slow.Encode(silence.data(), 80, block == 0, &out);
    if (bytes > 0) {
      EXPECT_EQ(0, block % 10) << block;
      ++sids;
    }
  }
  EXPECT_EQ(3, sids);
}

TEST(ComfortNoiseEncoderDeathTest, RefusesBadOrdersAndLongBlocks) {
  EXPECT_DEATH(ComfortNoiseEncoder(8000, 100, 13),
               "quality <= WEBRTC_CNG_MAX_LPC_ORDER && quality > 0");
  // Gives only the end of the condition, which is enough because the pattern may match anywhere in
  // the message.
  EXPECT_DEATH(ComfortNoiseEncoder(8000, 100, 0), "quality > 0");
  ComfortNoiseEncoder encoder(8000, 100, 8);
  // One sample more than the largest block.
  const std::vector<int16_t> samples(641);
  rtc::Buffer out;
  EXPECT_DEATH(encoder.Encode(samples.data(), samples.size(), true, &out),
               "num_samples <= kCngMaxOutsizeOrder");
}

// Applies all frames before making any noise, so a later frame replaces the targets of an earlier
// one. Only the first block of 160 samples opens a new period.
std::vector<int16_t> Generate(const std::vector<Bytes>& sids, size_t blocks) {
  ComfortNoiseDecoder decoder;
  for (const Bytes& sid : sids)
    decoder.UpdateSid(sid.data(), sid.size());
  std::vector<int16_t> out(blocks * 160);
  for (size_t block = 0; block < blocks; ++block)
    EXPECT_TRUE(decoder.Genererate(&out[block * 160], 160, block == 0));
  return out;
}

// SID frames that must be read alike give the same noise.
TEST(ComfortNoiseDecoderTest, ReadsSidFramesAlike) {
  struct Case {
    const char* what;
    std::vector<Bytes> first;
    std::vector<Bytes> second;
  };
  const Bytes order8_zero{40, 127, 127, 127, 127, 127, 127, 127, 127};
  const Bytes order12_zero{40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes longer = {40, 10, 250, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // 16 bytes, of which the decoder must ignore the last three.
  Bytes longest = longer;
  longest.insert(longest.end(), {99, 98, 97});
  // In the second row byte 255 means (255 - 127) * 256 = 32768, which wraps to -32768 in 16 bits;
  // at order 12 byte 128 shifted left by 8 gives the same. In the fourth row a lone level byte
  // means order 0, so the coefficients are cleared.
  const Case kCases[] = {
      {"zero at orders 8 and 12", {order8_zero}, {order12_zero}},
      {"-32768 at orders 8 and 12",
       {{40, 255, 127, 127, 127, 127, 127, 127, 127}},
       {{40, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"more than 13 bytes read as order 12", {longer}, {longest}},
      {"1 byte gives zero coefficients", {{40}}, {order8_zero}},
      {"level 200 read as 93", {{200, 127}}, {{93, 127}}},
      {"an empty frame changes nothing", {longer, {}}, {longer}},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(Generate(c.first, 20), Generate(c.second, 20)) << c.what;
  // And different frames do not.
  EXPECT_NE(Generate({longer}, 20), Generate({order12_zero}, 20));
}

TEST(ComfortNoiseDecoderTest, RefusesLongRequestsAndResets) {
  ComfortNoiseDecoder decoder;
  const Bytes sid{30, 127, 127};
  decoder.UpdateSid(sid.data(), sid.size());
  // The fill value 5 reveals any write by the refused request.
  std::vector<int16_t> out(641, 5);
  EXPECT_FALSE(decoder.Genererate(out.data(), 641, true));
  EXPECT_EQ(std::vector<int16_t>(641, 5), out);
  std::vector<int16_t> first(160), again(160);
  EXPECT_TRUE(decoder.Genererate(first.data(), 160, true));
  decoder.Reset();
  decoder.UpdateSid(sid.data(), sid.size());
  EXPECT_TRUE(decoder.Genererate(again.data(), 160, true));
  // Equality also shows that the refused request moved neither seed nor energy, since `first` was
  // made after it and `again` after a Reset.
  EXPECT_EQ(first, again);
}

// Mean power in decibels of the samples from `from` onwards; `from` must be less than the number
// of samples, or the division has nothing to divide by.
double RmsDb(const std::vector<int16_t>& samples, size_t from) {
  double sum = 0;
  for (size_t i = from; i < samples.size(); ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return 10 * log10(sum / (samples.size() - from));
}

// White comfort noise of levels 10 dB apart is 10 dB apart.
TEST(ComfortNoiseDecoderTest, LevelsAreDecibelsBelowOverload) {
  for (uint8_t level : {20, 35, 50}) {
    // One coefficient byte of 127 means zero, so the filter leaves the noise white. Skipping 8000
    // of the 16000 samples drops the 50 blocks in which the energy glides up from zero.
    const std::vector<int16_t> loud = Generate({{level, 127}}, 100);
    const std::vector<int16_t> quiet = Generate({{static_cast<uint8_t>(level + 10), 127}}, 100);
    EXPECT_NEAR(10, RmsDb(loud, 8000) - RmsDb(quiet, 8000), 2) << static_cast<int>(level);
  }
}

// White noise made by sox: its SID level byte is floor(10 log10(1081109975 /
// P)) + 1, P the mean square sox reports.
TEST(ComfortNoiseEncoderTest, LevelOfSoxWhiteNoise) {
  kiv_test::ScopedTempDir dir;
  for (const char* volume : {"0.5", "0.05", "0.005"}) {
    const std::string raw = dir.File(std::string("noise") + volume + ".raw");
    // Two seconds of 16-bit mono at 8000 Hz; -D turns dithering off.
    kiv_test::ChildProcess synth({"sox", "-D", "-n", "-r", "8000", "-e", "signed", "-b", "16",
                                  "-c", "1", "-t", "raw", raw, "synth", "2", "whitenoise",
                                  "vol", volume});
    ASSERT_EQ(0, synth.Wait(60000));
    // The stat effect prints to stderr, hence the merged streams.
    kiv_test::ChildProcess stat({"sox", "-t", "raw", "-r", "8000", "-e", "signed", "-b", "16",
                                 "-c", "1", raw, "-n", "stat"},
                                /*merge_stderr=*/true);
    double rms = -1;
    std::string line;
    while (stat.ReadLine(&line, 60000)) {
      // The label is 18 characters long, so the number starts behind it. Without such a line rms
      // stays -1 and the assertion below fails.
      if (line.rfind("RMS     amplitude:", 0) == 0)
        rms = atof(line.substr(18).c_str());
    }
    ASSERT_GT(rms, 0) << volume;
    // sox reports amplitudes as fractions of full scale; 32768 brings them back to sample units.
    const double mean_square = rms * 32768 * rms * 32768;
    // Levels are rounded up because the encoder takes the first entry below the energy: 30.5 dB
    // below the reference gives 31.
    const int expected = static_cast<int>(floor(10 * log10(1081109975 / mean_square))) + 1;

    const std::string bytes = kiv_test::ScopedTempDir::ReadFile(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // With interval 0 every block can yield a SID, so last_level reflects the energy smoothed up
    // to the end of the file.
    ComfortNoiseEncoder encoder(8000, 0, 8);
    rtc::Buffer out;
    int last_level = -1;
    for (size_t block = 0; block + 80 <= samples.size(); block += 80) {
      out.Clear();
      if (encoder.Encode(&samples[block], 80, block == 0, &out) > 0)
        last_level = out.data()[0];
    }
    // The smoothed energy still follows the latest blocks, so it may land one level away from the
    // mean of the whole file.
    EXPECT_NEAR(expected, last_level, 1) << "vol " << volume;
  }
}

}  // namespace
}  // namespace webrtc
