/*
 * Checks which ratios and buffer sizes the resampler accepts, how many samples come back, and that
 * its two stereo channels do not mix. The tests look at return codes and lengths, except the
 * stereo one, which compares sample values with a mono run.
 */
#include "webrtc/common_audio/resampler/fixed_ratio_resampler.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Each case uses a fresh resampler, and the output of 2000 samples exceeds the longest result, so
// a -1 comes from the input length and not from lack of room.
TEST(FixedRatioResamplerTest, ReducesRatiosToTheTable) {
  struct Case {
    int in_hz;
    int out_hz;
    size_t in_length;
    int result;
    size_t out_length;
  };
  const Case kCases[] = {
      {32000, 48000, 320, 0, 480},   // 2:3
      {48000, 32000, 480, 0, 320},   // 3:2
      {8000, 48000, 80, 0, 480},     // 1:6
      {44000, 16000, 440, 0, 160},   // 11:4
      {16000, 48000, 160, 0, 480},   // 1:3
      {16000, 48000, 170, -1, 0},
      {48000, 16000, 480, 0, 160},   // 3:1
      {48000, 16000, 470, -1, 0},
      {4000, 48000, 40, 0, 480},     // 1:12
      {11000, 32000, 110, 0, 320},   // 11:32
      {44000, 8000, 440, 0, 80},     // 11:2
      {48000, 4000, 480, 0, 40},     // 12:1
      {16000, 16000, 33, 0, 33},     // 1:1, any length
      {8000, 16000, 3, 0, 6},        // 1:2, any length
      {48000, 32000, 300, -1, 0},    // 3:2 needs 2r a multiple of 480
  };
  for (const Case& c : kCases) {
    FixedRatioResampler resampler;
    ASSERT_EQ(0, resampler.Reset(c.in_hz, c.out_hz, 1)) << c.in_hz << " -> " << c.out_hz;
    std::vector<int16_t> in(c.in_length, 100), out(2000);
    // An arbitrary marker: a refused Push must leave it unchanged, while a successful one must
    // replace it with the expected count.
    size_t out_length = 12345;
    EXPECT_EQ(c.result, resampler.Push(in.data(), in.size(), out.data(), out.size(), &out_length))
        << c.in_hz << " -> " << c.out_hz << " with " << c.in_length;
    EXPECT_EQ(c.result == 0 ? c.out_length : 12345u, out_length);
  }
}

TEST(FixedRatioResamplerTest, RefusesOtherRatiosAndChannels) {
  FixedRatioResampler resampler;
  // These rates reduce to 441:160. After the refusal no mode is set, so the Push below has to fail
  // as well.
  EXPECT_EQ(-1, resampler.Reset(44100, 16000, 1));
  std::vector<int16_t> in(441), out(2000);
  size_t out_length = 0;
  EXPECT_EQ(-1, resampler.Push(in.data(), in.size(), out.data(), out.size(), &out_length));
  EXPECT_EQ(-1, resampler.Reset(16000, 8000, 3));
  EXPECT_EQ(-1, resampler.Reset(0, 8000, 1));
  EXPECT_EQ(-1, resampler.Reset(16000, 8000 * 5, 1));  // 2:5
}

TEST(FixedRatioResamplerTest, ChecksTheOutputCapacity) {
  FixedRatioResampler resampler;
  ASSERT_EQ(0, resampler.Reset(16000, 48000, 1));
  // One sample short of the 480 that 160 samples produce at 1:3.
  std::vector<int16_t> in(160), out(479);
  size_t out_length = 0;
  EXPECT_EQ(-1, resampler.Push(in.data(), 160, out.data(), out.size(), &out_length));
  // The plain copy too: a short destination is refused, not overrun.
  ASSERT_EQ(0, resampler.Reset(16000, 16000, 1));
  // The vector is larger than 100, so it is the stated capacity that gets judged. The next call
  // shows that an exact fit is accepted.
  EXPECT_EQ(-1, resampler.Push(in.data(), 160, out.data(), 100, &out_length));
  EXPECT_EQ(0, resampler.Push(in.data(), 160, out.data(), 160, &out_length));
}

TEST(FixedRatioResamplerTest, ResetIfNeededComparesKilohertz) {
  FixedRatioResampler resampler;
  ASSERT_EQ(0, resampler.Reset(44000, 16000, 1));
  // 44100 reads as 44 kHz: the 11:4 resampler stays, with its state.
  EXPECT_EQ(0, resampler.ResetIfNeeded(44100, 16000, 1));
  std::vector<int16_t> in(440, 1000), out(320);
  size_t out_length = 0;
  // 440 samples give 160 at 11:4. Had the mode been chosen anew for 44100, Push would have failed.
  EXPECT_EQ(0, resampler.Push(in.data(), 440, out.data(), 160, &out_length));
  EXPECT_EQ(160u, out_length);
  // Now the kilohertz differ, so the mode changes to 1:2. The old 11:4 mode would refuse the 160
  // samples pushed next, as they are no multiple of 220.
  EXPECT_EQ(0, resampler.ResetIfNeeded(16000, 32000, 1));
  EXPECT_EQ(0, resampler.Push(in.data(), 160, out.data(), 320, &out_length));
  EXPECT_EQ(320u, out_length);
}

TEST(FixedRatioResamplerTest, StereoChannelsStaySeparate) {
  FixedRatioResampler stereo, mono;
  ASSERT_EQ(0, stereo.Reset(16000, 8000, 2));
  ASSERT_EQ(0, mono.Reset(16000, 8000, 1));
  std::vector<int16_t> interleaved(320), left(160);
  for (size_t i = 0; i < 160; ++i) {
    // A sawtooth from -10000 to 9000 on the left against silence on the right: leakage would show
    // up as nonzero right samples, or as left samples that differ from the mono run.
    left[i] = static_cast<int16_t>((i % 20) * 1000 - 10000);
    interleaved[2 * i] = left[i];
    interleaved[2 * i + 1] = 0;
  }
  std::vector<int16_t> out(160), mono_out(80);
  size_t out_length = 0, mono_length = 0;
  ASSERT_EQ(0, stereo.Push(interleaved.data(), 320, out.data(), 160, &out_length));
  EXPECT_EQ(160u, out_length);
  ASSERT_EQ(0, mono.Push(left.data(), 160, mono_out.data(), 80, &mono_length));
  for (size_t i = 0; i < 80; ++i) {
    EXPECT_EQ(mono_out[i], out[2 * i]) << i;
    EXPECT_EQ(0, out[2 * i + 1]) << i;
  }
  // An odd capacity rounds down to 79 samples per channel, one below the 80 needed.
  EXPECT_EQ(-1, stereo.Push(interleaved.data(), 320, out.data(), 159, &out_length));
}

}  // namespace
}  // namespace webrtc
