/*
 * Drives the meter through its public calls and checks the refresh cycle, the decay, the level
 * table, muted input, Clear and the byte count of raw buffers. Levels change only on an eleventh
 * block, so the tests count blocks exactly, mostly one loud block followed by silence.
 */
#include "webrtc/voice_engine/audio_level_meter.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

void FeedBlock(AudioLevelMeter* meter, int16_t peak) {
  AudioFrame frame;
  std::vector<int16_t> samples(160, 0);
  // One nonzero sample is enough, because only the block's largest magnitude counts; its position
  // does not matter.
  samples[37] = peak;
  frame.UpdateFrame(0, samples.data(), samples.size(), 16000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadActive);
  meter->ComputeLevel(frame);
}

void FeedSilence(AudioLevelMeter* meter, int blocks) {
  for (int i = 0; i < blocks; ++i) FeedBlock(meter, 0);
}

TEST(AudioLevelMeterTest, RefreshesOnEleventhBlockAndDecaysToAQuarter) {
  AudioLevelMeter meter;
  FeedBlock(&meter, 32767);
  FeedSilence(&meter, 9);
  EXPECT_EQ(0, meter.Level()) << "the tenth block must not refresh yet";
  EXPECT_EQ(0, meter.LevelFullRange());
  FeedSilence(&meter, 1);
  EXPECT_EQ(9, meter.Level());
  EXPECT_EQ(32767, meter.LevelFullRange());

  // The running maximum decayed to 8191, then to 2047 after the next refresh.
  FeedSilence(&meter, 11);
  // 8191 / 1000 gives index 8, whose table entry is 5; below, 2047 gives index 2 and level 2.
  EXPECT_EQ(5, meter.Level());
  EXPECT_EQ(8191, meter.LevelFullRange());
  FeedSilence(&meter, 11);
  EXPECT_EQ(2, meter.Level());
  EXPECT_EQ(2047, meter.LevelFullRange());
}

TEST(AudioLevelMeterTest, LevelTableAroundTheFirstThousand) {
  struct Case {
    int16_t peak;
    int8_t level;
  } cases[] = {{0, 0},    {250, 0},  {251, 1},   {999, 1},   {1000, 1},  {2000, 2},  {4999, 4},
               {5000, 4}, {6000, 5}, {14999, 6}, {15000, 7}, {21999, 8}, {22000, 9}, {-32768, 9}};
  for (const Case& c : cases) {
    // A new meter for each case keeps the decayed maximum of one peak out of the next.
    AudioLevelMeter meter;
    FeedBlock(&meter, c.peak);
    FeedSilence(&meter, 10);
    EXPECT_EQ(c.level, meter.Level()) << "peak " << c.peak;
  }
}

TEST(AudioLevelMeterTest, MutedFrameCountsAsSilentBlock) {
  AudioLevelMeter meter;
  AudioFrame muted;
  muted.samples_per_channel_ = 160;
  muted.num_channels_ = 1;
  for (int i = 0; i < 11; ++i) meter.ComputeLevel(muted);
  EXPECT_EQ(0, meter.Level());
  EXPECT_EQ(0, meter.LevelFullRange());
  // Eleven blocks were counted: one loud block and ten more refresh again.
  FeedBlock(&meter, 30000);
  FeedSilence(&meter, 10);
  EXPECT_EQ(30000, meter.LevelFullRange());
}

TEST(AudioLevelMeterTest, ClearRestartsTheCycle) {
  AudioLevelMeter meter;
  FeedBlock(&meter, 20000);
  FeedSilence(&meter, 5);
  meter.Clear();
  FeedSilence(&meter, 5);
  // The loud block, five silent ones and these five make eleven, so without Clear a refresh would
  // show 20000 here.
  EXPECT_EQ(0, meter.LevelFullRange());
  FeedSilence(&meter, 6);
  EXPECT_EQ(0, meter.LevelFullRange()) << "the loud block was cleared";
  EXPECT_EQ(0, meter.Level());
}

TEST(AudioLevelMeterTest, RawBufferCountsHalfTheBytes) {
  AudioLevelMeter meter;
  std::vector<int16_t> samples(320, 0);
  samples[200] = 12000;  // Beyond 160 samples: outside a 320-byte buffer.
  for (int i = 0; i < 11; ++i) meter.ComputeLevel(samples.data(), 320);
  EXPECT_EQ(0, meter.LevelFullRange());
  // 640 bytes are 320 samples, so index 200 is now read. The first loop ended on a refresh, so
  // these eleven blocks form a full cycle.
  for (int i = 0; i < 11; ++i) meter.ComputeLevel(samples.data(), 640);
  EXPECT_EQ(12000, meter.LevelFullRange());
}

}  // namespace
}  // namespace webrtc
