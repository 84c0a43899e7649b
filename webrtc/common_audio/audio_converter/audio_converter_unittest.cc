/*
 * Checks the audio converter against results worked out by hand or with a separate resampler, then
 * the two buffer classes that hold its samples. The chained conversions run over several blocks,
 * so that resampler state carried between calls is compared too. Death tests cover refused channel
 * layouts and wrong sizes.
 */
#include "webrtc/common_audio/audio_converter/audio_converter.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_audio/audio_converter/band_channel_buffer.h"
#include "webrtc/common_audio/audio_converter/dual_channel_buffer.h"
#include "webrtc/common_audio/resampler/push_sinc_resampler.h"

namespace webrtc {
namespace {

// Channel 0 peaks near 1000 and channel 1 near 2000, so a swapped or dropped channel changes the
// result. At 0.01 cycles per sample one period takes 100 samples. The phase restarts at 0 with
// each call.
void FillTone(BandChannelBuffer<float>* buffer, double cycles_per_sample) {
  for (size_t channel = 0; channel < buffer->num_channels(); ++channel) {
    for (size_t i = 0; i < buffer->num_frames(); ++i)
      buffer->channels()[channel][i] =
          static_cast<float>((channel + 1) * 1000 * sin(2 * M_PI * cycles_per_sample * i));
  }
}

// Copies the samples out so that EXPECT_EQ compares values; comparing the channel pointers would
// compare addresses.
std::vector<float> Channel(const BandChannelBuffer<float>& buffer, size_t channel) {
  return std::vector<float>(buffer.channels()[channel],
                            buffer.channels()[channel] + buffer.num_frames());
}

// 2 channels at 480 frames to mono at 160: down-mix first, then resample.
TEST(AudioConverterTest, DownmixesBeforeResampling) {
  std::unique_ptr<AudioConverter> converter = AudioConverter::Create(2, 480, 1, 160);
  // A separate resampler with the same frame counts gets the same blocks in the same order, so its
  // history stays in step with the one inside the converter.
  PushSincResampler resampler(480, 160);
  BandChannelBuffer<float> src(480, 2), dst(160, 1), mixed(480, 1), expected(160, 1);
  for (int block = 0; block < 3; ++block) {
    FillTone(&src, 0.01 * (block + 1));
    converter->Convert(src.channels(), src.size(), dst.channels(), dst.size());
    for (size_t i = 0; i < 480; ++i)
      mixed.channels()[0][i] = (src.channels()[0][i] + src.channels()[1][i]) / 2;
    resampler.Resample(mixed.channels()[0], 480, expected.channels()[0], 160);
    // Exact float equality is intended: both sides do the same arithmetic in the same order.
    EXPECT_EQ(Channel(expected, 0), Channel(dst, 0)) << block;
  }
}

// Mono at 160 frames to 2 channels at 480: resample first, then up-mix.
TEST(AudioConverterTest, ResamplesBeforeUpmixing) {
  std::unique_ptr<AudioConverter> converter = AudioConverter::Create(1, 160, 2, 480);
  PushSincResampler resampler(160, 480);
  BandChannelBuffer<float> src(160, 1), dst(480, 2), expected(480, 1);
  for (int block = 0; block < 3; ++block) {
    FillTone(&src, 0.02 * (block + 1));
    converter->Convert(src.channels(), src.size(), dst.channels(), dst.size());
    resampler.Resample(src.channels()[0], 160, expected.channels()[0], 480);
    // Both outputs must equal the single resampled mono signal.
    EXPECT_EQ(Channel(expected, 0), Channel(dst, 0));
    EXPECT_EQ(Channel(expected, 0), Channel(dst, 1));
  }
}

TEST(AudioConverterTest, PlainKinds) {
  BandChannelBuffer<float> stereo(4, 2), mono(4, 1), copy(4, 2);
  for (size_t i = 0; i < 4; ++i) {
    stereo.channels()[0][i] = 1.0f;
    stereo.channels()[1][i] = 2.0f + i;
  }
  // Channel 0 is 1, 1, 1, 1 and channel 1 is 2, 3, 4, 5, so the averages are 1.5, 2, 2.5 and 3.
  // The sizes are totals: 2 x 4 = 8 in, 1 x 4 = 4 out.
  AudioConverter::Create(2, 4, 1, 4)->Convert(stereo.channels(), 8, mono.channels(), 4);
  EXPECT_EQ(std::vector<float>({1.5f, 2.0f, 2.5f, 3.0f}), Channel(mono, 0));

  AudioConverter::Create(1, 4, 2, 4)->Convert(mono.channels(), 4, copy.channels(), 8);
  // Looks at channel 1, which would still hold its initial zeros if only the first output were
  // filled.
  EXPECT_EQ(Channel(mono, 0), Channel(copy, 1));

  std::unique_ptr<AudioConverter> copier = AudioConverter::Create(2, 4, 2, 4);
  copier->Convert(stereo.channels(), 8, copy.channels(), 8);
  EXPECT_EQ(Channel(stereo, 1), Channel(copy, 1));
  // The same arrays in and out are left as they are.
  copier->Convert(stereo.channels(), 8, stereo.channels(), 8);
  EXPECT_EQ(std::vector<float>({2, 3, 4, 5}), Channel(stereo, 1));

  // Equal channel counts with different frame counts need a resampler alone; only the reported
  // layout is checked here.
  std::unique_ptr<AudioConverter> resampler = AudioConverter::Create(2, 480, 2, 160);
  EXPECT_EQ(2u, resampler->dst_channels());
  EXPECT_EQ(160u, resampler->dst_frames());
}

TEST(AudioConverterDeathTest, RefusesLayoutsAndSizes) {
  // EXPECT_DEATH matches a regular expression, so the bars and parentheses of the check's text are
  // escaped.
  EXPECT_DEATH(AudioConverter::Create(2, 160, 3, 160),
               "dst_channels == src_channels \\|\\| dst_channels == 1 \\|\\| src_channels == 1");
  // With the frame counts also different a chain is built. Its 2 to 2 resampling step is accepted,
  // and the up-mix step from 2 to 3 aborts.
  EXPECT_DEATH(AudioConverter::Create(2, 160, 3, 480), "src_channels == 1");
  std::unique_ptr<AudioConverter> converter = AudioConverter::Create(2, 160, 1, 160);
  BandChannelBuffer<float> src(160, 2), dst(160, 1);
  // One sample short of 2 x 160 = 320.
  EXPECT_DEATH(converter->Convert(src.channels(), 319, dst.channels(), 160),
               "src_size == src_channels\\(\\) \\* src_frames\\(\\)");
  // The source size is right this time, so the first check passes and the destination check is the
  // one that fails, at 159 of 160.
  EXPECT_DEATH(converter->Convert(src.channels(), 320, dst.channels(), 159),
               "dst_capacity >= dst_channels\\(\\) \\* dst_frames\\(\\)");
}

TEST(BandChannelBufferTest, PointerTablesCoverChannelsAndBands) {
  // 480 frames in 3 bands give 160 per band, and 2 channels make 960 samples in all.
  BandChannelBuffer<int16_t> buffer(480, 2, 3);
  EXPECT_EQ(960u, buffer.size());
  EXPECT_EQ(160u, buffer.num_frames_per_band());
  EXPECT_EQ(buffer.channels(0)[1] + 160, buffer.channels(1)[1]);
  // Both tables lead to the same sample, channel 1 of band 2, at offset 1 x 480 + 2 x 160 = 800.
  EXPECT_EQ(buffer.bands(1)[2], buffer.channels(2)[1]);
  EXPECT_EQ(buffer.channels(0)[0] + 480, buffer.channels(0)[1]);
  // The last sample of the last channel reads 0 because the storage is value-initialized.
  EXPECT_EQ(0, buffer.channels()[1][479]);
}

TEST(DualChannelBufferTest, ConvertsOnlyWhenTheOtherFormIsAsked) {
  DualChannelBuffer buffer(160, 2);
  buffer.FloatData()->channels()[1][5] = 1000.6f;
  buffer.FloatData()->channels()[0][0] = -40000.0f;
  // 1000.6 is rounded to 1001, and -40000 is clamped to the lowest int16 value, -32768.
  EXPECT_EQ(1001, buffer.Int16DataConst()->channels()[1][5]);
  EXPECT_EQ(-32768, buffer.Int16DataConst()->channels()[0][0]);
  // The float copy stayed valid: it keeps the fraction.
  EXPECT_EQ(1000.6f, buffer.FloatDataConst()->channels()[1][5]);

  // Writing through the int16 form makes it the source, so the next float read is converted from
  // it for the whole buffer, not just for the changed sample.
  buffer.Int16Data()->channels()[0][7] = -123;
  EXPECT_EQ(-123.0f, buffer.FloatDataConst()->channels()[0][7]);
  // Rounded by the int16 copy when it was written back.
  EXPECT_EQ(1001.0f, buffer.FloatDataConst()->channels()[1][5]);
}

}  // namespace
}  // namespace webrtc
