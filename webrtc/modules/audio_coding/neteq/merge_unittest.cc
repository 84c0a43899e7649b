// Merging new audio into concealment: the unplayed-history cap, the gain of
// louder and quieter new audio, short and empty blocks, the sample accounting,
// and a tone merged into its own expansion without a click.
#include "webrtc/modules/audio_coding/neteq/merge.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"

namespace webrtc {
namespace {

class RecordingSyncBuffer : public SyncBuffer {
 public:
  using SyncBuffer::SyncBuffer;
  void InsertZerosAtIndex(size_t length, size_t position) override {
    inserted_length = length;
    inserted_position = position;
    SyncBuffer::InsertZerosAtIndex(length, position);
  }
  size_t inserted_length = 0;
  size_t inserted_position = SIZE_MAX;
};

std::vector<int16_t> Tone(int fs_hz, double hz, double amplitude, size_t start, size_t length) {
  std::vector<int16_t> x(length);
  for (size_t i = 0; i < length; ++i)
    x[i] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2 * M_PI * hz * (start + i) / fs_hz)));
  return x;
}

// A tone history, some expansion played, then a merge.
struct MergeFixture {
  MergeFixture(int fs_hz, size_t channels, size_t expands = 2)
      : fs(fs_hz), bgn(channels), sync(channels, 360 * fs_hz / 1000) {
    const size_t length = sync.Size();
    const std::vector<int16_t> tone = Tone(fs, 440, 8000, 0, length);
    AudioMultiVector history(channels);
    std::vector<int16_t> interleaved;
    for (int16_t v : tone)
      for (size_t c = 0; c < channels; ++c)
        interleaved.push_back(v);
    history.PushBackInterleaved(interleaved.data(), interleaved.size());
    sync.PushBack(history);
    played = length;
    expand.reset(new Expand(&bgn, &sync, &random, &stats, fs, channels));
    for (size_t i = 0; i < expands; ++i) {
      AudioMultiVector out(channels);
      expand->Process(&out);
      played += out.Size();
      sync.PushBack(out);
      sync.set_next_index(sync.Size());
    }
    merge.reset(new Merge(fs, channels, expand.get(), &sync));
  }
  int fs;
  BackgroundNoise bgn;
  RecordingSyncBuffer sync;
  RandomVector random;
  StatisticsCalculator stats;
  std::unique_ptr<Expand> expand;
  std::unique_ptr<Merge> merge;
  size_t played;
};

TEST(MergeTest, CapsTheUnplayedHistoryAtTwelveHundredSixty) {
  MergeFixture f(48000, 1);
  f.sync.set_next_index(f.sync.Size() - 1300);
  const size_t next = f.sync.next_index();
  const std::vector<int16_t> input = Tone(48000, 440, 8000, 0, 480);
  int16_t mute = 16384;
  AudioMultiVector out(1);
  const size_t added = f.merge->Process(input.data(), input.size(), &mute, &out);
  EXPECT_EQ(40u, f.sync.inserted_length);
  EXPECT_EQ(next, f.sync.inserted_position);
  // Output and returned count are what remains beyond the 1260 taken.
  EXPECT_EQ(added, out.Size());
  EXPECT_GE(added + 1260, input.size());
}

TEST(MergeTest, AccountsForEverySample) {
  struct Case {
    int fs;
    size_t unplayed;
    size_t input_length;
  };
  // An input of 0 samples: the packet failed to decode.
  for (const Case& c : {Case{8000, 0, 80}, Case{8000, 0, 240}, Case{16000, 100, 320},
                        Case{32000, 0, 640}, Case{48000, 400, 480}, Case{48000, 0, 30},
                        Case{16000, 0, 0}, Case{48000, 400, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.fs << " " << c.unplayed << " " << c.input_length);
    MergeFixture f(c.fs, 1);
    f.sync.set_next_index(f.sync.Size() - c.unplayed);
    const std::vector<int16_t> input = Tone(c.fs, 440, 8000, 0, c.input_length);
    int16_t mute = 16384;
    AudioMultiVector out(1);
    const size_t added = f.merge->Process(input.data(), input.size(), &mute, &out);
    // returned + old length = best + n, and the best index lies far enough
    // on to fill the unplayed part and one 10 ms block plus the overlap.
    const size_t total = added + c.unplayed;
    EXPECT_GE(total, c.input_length);
    const size_t best = total - c.input_length;
    EXPECT_GE(best + c.input_length,
              static_cast<size_t>(c.fs / 100) + f.expand->overlap_length());
    EXPECT_EQ(added, out.Size());
    EXPECT_EQ(10u * c.fs / 1000, f.merge->RequiredFutureSamples());
  }
}

TEST(MergeTest, LouderNewAudioStartsAtTheEnergyRatioAndRampsUp) {
  // The caller's mute factor 0.1 (a long loss) is raised to the new gain.
  for (int fs : {8000, 48000}) {
    SCOPED_TRACE(fs);
    const int fs_mult = fs / 8000;
    const size_t n = 80 * static_cast<size_t>(fs_mult);
    // Quieter new audio: gain 1.0, nothing to ramp, the samples after the
    // cross-fade copied unchanged.
    {
      MergeFixture f(fs, 1);
      const std::vector<int16_t> quiet = Tone(fs, 440, 2000, f.played, n);
      int16_t mute = 1638;
      AudioMultiVector out(1);
      f.merge->Process(quiet.data(), quiet.size(), &mute, &out);
      EXPECT_EQ(16384, mute);
      EXPECT_EQ(quiet.back(), out[0][out.Size() - 1]);
    }
    // Four times louder: the gain starts near sqrt(1/16) = 0.25 (4096) and
    // rises by 4194 / fs_mult per sample in Q20 (/64 in Q14).
    {
      MergeFixture f(fs, 1);
      const std::vector<int16_t> loud = Tone(fs, 440, 32000, f.played, n);
      int16_t mute = 1638;
      AudioMultiVector out(1);
      f.merge->Process(loud.data(), loud.size(), &mute, &out);
      const double ramp = n * (4194.0 / fs_mult) / 64.0;
      EXPECT_NEAR(4096 + ramp, mute, 0.05 * 16384);
      EXPECT_LT(std::abs(out[0][out.Size() - 1]), std::abs(loud.back()) + 1);
    }
  }
}

TEST(MergeTest, StereoUsesChannelZerosIndexForBoth) {
  MergeFixture f(16000, 2);
  std::vector<int16_t> input;
  const std::vector<int16_t> tone = Tone(16000, 440, 8000, f.played, 320);
  for (int16_t v : tone) {
    input.push_back(v);
    input.push_back(v);
  }
  int16_t mute[2] = {16384, 16384};
  AudioMultiVector out(2);
  f.merge->Process(input.data(), input.size(), mute, &out);
  ASSERT_GT(out.Size(), 0u);
  for (size_t i = 0; i < out.Size(); ++i)
    ASSERT_EQ(out[0][i], out[1][i]) << i;
}

TEST(MergeTest, ToneMergesIntoItsOwnExpansionWithoutAStep) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    SCOPED_TRACE(fs);
    MergeFixture f(fs, 1, 3);
    const size_t n = static_cast<size_t>(fs / 100) * 2;
    const std::vector<int16_t> input = Tone(fs, 440, 8000, f.played, n);
    int16_t mute = 16384;
    AudioMultiVector out(1);
    f.merge->Process(input.data(), input.size(), &mute, &out);
    // The played stream: the last 20 ms of history and expansion, then the
    // merged output.
    std::vector<int16_t> stream(f.sync.Size());
    f.sync[0].CopyTo(stream.size(), 0, stream.data());
    stream.erase(stream.begin(), stream.end() - fs / 50);
    for (size_t i = 0; i < out.Size(); ++i)
      stream.push_back(out[0][i]);
    const double largest_step = 8000 * 2 * M_PI * 440 / fs;
    for (size_t i = 1; i < stream.size(); ++i)
      ASSERT_LE(std::abs(stream[i] - stream[i - 1]), 2 * largest_step + 1) << i;
  }
}

}  // namespace
}  // namespace webrtc
