#include "ua/provider/modules/audio_stream_obj.h"

#include <math.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/volume_scale_gain.h"

namespace {

std::vector<int16_t> DrainStream(audioStreamObj* stream) {
  std::vector<int16_t> out(stream->length() / 2);
  if (!out.empty()) stream->ReadFrame(out.data(), out.size() * 2);
  return out;
}

std::vector<int16_t> StreamFill(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

// The table is the rule written once: linear to 50, then 0.12 dB a step.
TEST(VolumeScaleGainTest, FollowsItsRule) {
  for (int i = 0; i <= 100; ++i) {
    const double rule = i <= 50 ? i * 16345.0 / 50 : 16345.0 * pow(10.0, 0.12 * (i - 50) / 20);
    EXPECT_NEAR(rule, kVolumeScaleGain[i], 1.0) << i;
  }
  EXPECT_EQ(16345, kVolumeScaleGain[50]);
  EXPECT_EQ(32613, kVolumeScaleGain[100]);
  EXPECT_EQ(ScaleByVolume(1000, 100), ScaleByVolume(1000, 150)) << "clamped";
  EXPECT_EQ(0, ScaleByVolume(1000, -5));
}

TEST(AudioStreamObjTest, SizesFadeAndRefusesASecondInit) {
  audioStreamObj stream(1);
  ASSERT_EQ(0, stream.init(48000, 1, 0, 48000, 1));
  EXPECT_EQ(23040u, stream.capacity());
  EXPECT_EQ(46080u, stream.max_capacity());
  EXPECT_EQ(12000, stream.fade_total()) << "fade over the first 6000 samples";
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, stream.init(16000, 1, 0, 16000, 1));
  EXPECT_TRUE(log.Contains("audioStreamObj::init buffer_ not null"));
  EXPECT_EQ(23040u, stream.capacity());

  struct Case {
    int32_t in_rate, in_channels, out_rate, out_channels;
    int result;
  };
  const Case formats[] = {
      {96000, 2, 48000, 2, 0},   {204800, 1, 48000, 2, 0}, {204801, 1, 48000, 2, -1},
      {409600, 1, 48000, 1, 0},  {409601, 1, 48000, 1, -1}, {48000, 8, 48000, 2, 0},
      {96000, 8, 48000, 1, 0},   {48000, 9, 48000, 1, -1}, {48000, 2, 48000, 3, -1},
      {0, 1, 48000, 1, -1},      {48000, 1, 0, 1, -1},
  };
  for (const Case& c : formats) {
    audioStreamObj other(2);
    EXPECT_EQ(c.result, other.init(c.in_rate, c.in_channels, 0, c.out_rate, c.out_channels))
        << c.in_rate << "/" << c.in_channels << " -> " << c.out_rate << "/" << c.out_channels;
  }
}

// What a stream holds, in ms of its output layout: the wait of the samples
// the pump reads next (pushes at 48 kHz stereo into 16 kHz stereo).
TEST(AudioStreamObjTest, HeldMsCountsTheOutputLayout) {
  audioStreamObj stream(1);
  EXPECT_EQ(0, stream.HeldMs()) << "before init";
  ASSERT_EQ(0, stream.init(48000, 2, 0, 16000, 2));
  const std::vector<int16_t> pushed(4 * 960, 100);  // 40 ms
  ASSERT_EQ(0, stream.pushRawData(pushed.data(), pushed.size() * 2));
  EXPECT_EQ(40, stream.HeldMs());
  std::vector<int16_t> frame(320);  // 10 ms of 16 kHz stereo
  stream.ReadFrame(frame.data(), frame.size() * 2);
  EXPECT_EQ(30, stream.HeldMs());
}

// 10 ms of 48 kHz mono into a 48 kHz mono stream: the fade's gain climbs
// over the first 6000 samples, the push road halves by the overall scale 50,
// the raw road does not scale.
TEST(AudioStreamObjTest, AppendsEqualRatesFadedAndScaledByRoad) {
  for (bool raw : {false, true}) {
    audioStreamObj stream(1);
    ASSERT_EQ(0, stream.init(48000, 1, 0, 48000, 1));
    std::vector<int16_t> block = StreamFill(480, 20000);
    std::vector<int16_t> all;
    for (int i = 0; i < 14; ++i) {
      ASSERT_EQ(0, raw ? stream.pushRawData(block.data(), 960) : stream.pushData(block.data(), 960));
      const std::vector<int16_t> got = DrainStream(&stream);
      all.insert(all.end(), got.begin(), got.end());
    }
    ASSERT_EQ(480u * 14, all.size());
    const int16_t scaled = raw ? 20000 : ScaleByVolume(20000, 50);
    for (size_t k = 0; k < 6000; k += 997) {
      const int index = static_cast<int>(2 * k * 100 / 12000);
      EXPECT_EQ(ScaleByVolume(scaled, index), all[k]) << k << (raw ? " raw" : " push");
    }
    EXPECT_EQ(scaled, all[6000]) << "the fade ends after 6000 samples";
    EXPECT_EQ(scaled, all.back());
  }
}

// 44.1 kHz into 48 kHz: chunks of 441 samples; 1000 samples make two chunks
// (960 out) and hold 118, which 323 more complete exactly; fewer only grow
// the held chunk.
TEST(AudioStreamObjTest, ResamplesInTenMillisecondChunksAndHoldsTheRest) {
  audioStreamObj stream(1);
  ASSERT_EQ(0, stream.init(44100, 1, 0, 48000, 1));
  std::vector<int16_t> input = StreamFill(1000, 1000);
  ASSERT_EQ(0, stream.pushRawData(input.data(), 2000));
  EXPECT_EQ(960u * 2, stream.length());
  ASSERT_EQ(0, stream.pushRawData(input.data(), 2 * 200));
  EXPECT_EQ(960u * 2, stream.length()) << "118 + 200 is no chunk";
  ASSERT_EQ(0, stream.pushRawData(input.data(), 2 * 123));
  EXPECT_EQ(1440u * 2, stream.length()) << "118 + 200 + 123 = 441";
  ASSERT_EQ(0, stream.pushRawData(input.data(), 2 * 441));
  EXPECT_EQ(1920u * 2, stream.length());
}

// Channel conversion to the output layout: mono doubles into stereo,
// stereo averages into mono, more channels give their mean on each output
// channel; floats saturate at both ends.
TEST(AudioStreamObjTest, ConvertsChannelsAndFloatSamples) {
  struct Case {
    int32_t in_channels, out_channels, type;
    std::vector<int16_t> ints;
    std::vector<float> floats;
    std::vector<int16_t> expected_first;
  };
  const Case cases[] = {
      {1, 2, 0, {100, -200}, {}, {100, 100, -200, -200}},
      {2, 1, 0, {100, 301, -3, -4}, {}, {200, -4}},
      {8, 1, 0, {10, 20, 30, 40, 50, 60, 70, 80, -8, -8, -8, -8, -8, -8, -8, -16}, {}, {45, -9}},
      {8, 2, 0, {10, 20, 30, 40, 50, 60, 70, 80, -8, -8, -8, -8, -8, -8, -8, -16}, {},
       {45, 45, -9, -9}},
      {1, 1, 1, {}, {1.0f, -1.0f, 0.5f, 2.0f}, {32767, -32768, 16384, 32767}},
  };
  for (const Case& c : cases) {
    audioStreamObj stream(1);
    ASSERT_EQ(0, stream.init(8000, c.in_channels, c.type, 8000, c.out_channels));
    // Past the fade (8000 * channels / 8 samples) with zeros first.
    const size_t fade = 8000 * c.out_channels / 8;
    std::vector<int16_t> silence(fade * c.in_channels / c.out_channels + 8, 0);
    if (c.type == 1) {
      std::vector<float> zeros(silence.size(), 0.0f);
      ASSERT_EQ(0, stream.pushRawData(zeros.data(), zeros.size() * 4));
    } else {
      ASSERT_EQ(0, stream.pushRawData(silence.data(), silence.size() * 2));
    }
    DrainStream(&stream);
    const std::vector<int16_t> before = c.ints;
    if (c.type == 1) {
      ASSERT_EQ(0, stream.pushRawData(c.floats.data(), c.floats.size() * 4));
    } else {
      ASSERT_EQ(0, stream.pushRawData(c.ints.data(), c.ints.size() * 2));
    }
    EXPECT_EQ(c.expected_first, DrainStream(&stream)) << c.in_channels << "->" << c.out_channels;
    EXPECT_EQ(before, c.ints) << "the caller's samples are not written";
  }
}

// Without draining, pushes succeed until length + need passes twice the
// initial capacity; then they are refused, nothing stored, bytes counted,
// one line per 1002 refusals.
TEST(AudioStreamObjTest, RefusesPushesPastTwiceItsCapacity) {
  kiv_test::CapturingLogSink log;
  audioStreamObj stream(1);
  ASSERT_EQ(0, stream.init(16000, 1, 0, 16000, 1));
  std::vector<int16_t> block = StreamFill(160, 1);
  int accepted = 0;
  while (stream.pushData(block.data(), 320) == 0) ++accepted;
  // need = 320 + 4 * 160 = 960 bytes; maximum 2 * 7680.
  EXPECT_EQ((15360 - 960) / 320 + 1, accepted);
  const size_t held = stream.length();
  EXPECT_EQ(0x01070101, stream.pushData(block.data(), 320));
  EXPECT_EQ(-2, stream.pushRawData(block.data(), 320));
  EXPECT_EQ(held, stream.length());
  // The loop's last push was the first refusal.
  for (int i = 4; i < 1002; ++i) stream.pushRawData(block.data(), 320);
  EXPECT_FALSE(log.Contains("size full size:"));
  stream.pushRawData(block.data(), 320);
  EXPECT_EQ(1, log.Count("audioStreamObj::pushRawData size full size:960 oldsize:"));
  EXPECT_EQ(1002 * 320, stream.refused_bytes());
}

// Eight threads push into one stream while the pump's read takes frames on
// another: the pushes serialise among themselves and the pump takes them
// as they come, nothing lost, repeated or reordered. Each block is 160
// samples of one tag (thread and sequence number); refused pushes are
// tried again, so every block arrives. Past the fade first, whose gain
// would change the tags.
TEST(AudioStreamObjTest, PushersOnManyThreadsReachThePumpWholeAndInOrder) {
  constexpr int kThreads = 8;
  constexpr int kBlocks = 1500;
  audioStreamObj stream(1);
  ASSERT_EQ(0, stream.init(16000, 1, 0, 16000, 1));
  const std::vector<int16_t> silence = StreamFill(stream.fade_total() / 2, 0);
  ASSERT_EQ(0, stream.pushRawData(silence.data(), silence.size() * 2));
  std::atomic<int> pushers_left{kThreads};
  std::vector<std::thread> pushers;
  for (int t = 0; t < kThreads; ++t) {
    pushers.emplace_back([&, t] {
      for (int seq = 0; seq < kBlocks; ++seq) {
        const std::vector<int16_t> block = StreamFill(160, static_cast<int16_t>(1 + t * 2048 + seq));
        while (stream.pushRawData(block.data(), 320) != 0) std::this_thread::yield();
      }
      --pushers_left;
    });
  }
  std::vector<int16_t> heard;
  heard.reserve(kThreads * kBlocks * 160);
  std::vector<int16_t> frame(160);
  while (pushers_left > 0 || stream.length() > 0) {
    stream.ReadPumpFrame(frame.data(), 320);
    for (int16_t sample : frame) {
      if (sample != 0) heard.push_back(sample);
    }
  }
  for (std::thread& pusher : pushers) pusher.join();
  ASSERT_EQ(size_t{kThreads} * kBlocks * 160, heard.size()) << "every block once";
  std::vector<int> next(kThreads, 0);
  size_t wrong = 0;
  for (size_t at = 0; at < heard.size(); at += 160) {
    const int tag = heard[at] - 1;
    const int t = tag / 2048;
    ASSERT_LT(t, kThreads);
    wrong += tag % 2048 != next[t]++;
    for (size_t i = 1; i < 160; ++i) wrong += heard[at + i] != heard[at];
  }
  EXPECT_EQ(0u, wrong) << "blocks whole, each thread's in its order";
}

// A format change re-initialises the resampler before the push is
// converted: the same tone pushed at 8 kHz, then at 32 kHz, comes out at
// 1 kHz both times.
TEST(AudioStreamObjTest, FormatChangeResamplesThatPushAtItsNewRate) {
  audioStreamObj stream(1);
  ASSERT_EQ(0, stream.init(8000, 1, 0, 16000, 1));
  for (int rate : {8000, 32000}) {
    std::vector<int16_t> tone(rate / 5);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<int16_t>(10000 * sin(2 * M_PI * 1000.0 * i / rate));
    ASSERT_EQ(0, stream.pushRawDataWithFormat(tone.data(), tone.size() * 2, rate, 1));
    const std::vector<int16_t> out = DrainStream(&stream);
    ASSERT_EQ(3200u, out.size()) << rate;
    const double at_1k = kiv_test::ToneAmplitude(out.data() + 2200, 1000, 16000, 1000.0);
    EXPECT_GT(at_1k, 9000) << rate;
  }
}

}  // namespace
