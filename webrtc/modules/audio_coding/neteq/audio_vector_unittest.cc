/*
 * Checks the ring buffer through its logical contents, read by index, so the expected values do
 * not depend on where the samples physically lie. Fixed cases pin down capacities, capped
 * arguments, fade weights and reads across the wrap. A long random run then applies each operation
 * to both the vector and a deque-based model and compares them after every step. The last tests
 * cover AudioMultiVector, its channel checks and its interleaved input and output.
 */
#include "webrtc/modules/audio_coding/neteq/audio_vector.h"

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"

namespace webrtc {
namespace {

std::vector<int16_t> Contents(const AudioVector& v) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < v.Size(); ++i) out.push_back(v[i]);
  return out;
}

// Gives neighbouring samples different values, so a swapped or misplaced piece shows up in a
// comparison.
std::vector<int16_t> Ramp(size_t n, int16_t start) {
  std::vector<int16_t> r(n);
  for (size_t i = 0; i < n; ++i) r[i] = static_cast<int16_t>(start + i);
  return r;
}

TEST(AudioVectorTest, CapacityIsOneMoreThanTheLargestSizeAndGrowsOnlyToWhatIsNeeded) {
  AudioVector default_vector;
  EXPECT_EQ(11u, default_vector.capacity());
  EXPECT_TRUE(default_vector.Empty());

  AudioVector zero_sized(0);
  // The single element is the slot that always stays free, so the first push has to grow the
  // array.
  EXPECT_EQ(1u, zero_sized.capacity());
  EXPECT_TRUE(zero_sized.Empty());
  const std::vector<int16_t> five = Ramp(5, 1);
  zero_sized.PushBack(five.data(), five.size());
  EXPECT_EQ(6u, zero_sized.capacity());
  EXPECT_EQ(five, Contents(zero_sized));

  AudioVector zeros(4);
  EXPECT_EQ(std::vector<int16_t>(4, 0), Contents(zeros));
  EXPECT_EQ(5u, zeros.capacity());
}

TEST(AudioVectorTest, PushFrontOfAnEmptyVectorReadsInOrder) {
  AudioVector v;
  const std::vector<int16_t> samples = Ramp(4, 100);
  v.PushFront(samples.data(), samples.size());
  EXPECT_EQ(samples, Contents(v));
  EXPECT_EQ(11u, v.capacity());  // Room was there: written at the physical end.
  const std::vector<int16_t> more = Ramp(3, 10);
  // The first push left begin at index 7, so these three fit directly before it, at 4 to 6,
  // without being split.
  v.PushFront(more.data(), more.size());
  EXPECT_EQ((std::vector<int16_t>{10, 11, 12, 100, 101, 102, 103}), Contents(v));
}

TEST(AudioVectorTest, PopMoreThanStoredEmpties) {
  AudioVector v;
  const std::vector<int16_t> samples = Ramp(6, 1);
  v.PushBack(samples.data(), samples.size());
  v.PopFront(2);
  // Four samples are left, so the count of 100 is cut to 4 and begin and end meet at index 2. The
  // next push starts there, not at index 0.
  v.PopBack(100);
  EXPECT_TRUE(v.Empty());
  v.PushBack(samples.data(), samples.size());
  v.PopFront(100);
  EXPECT_TRUE(v.Empty());
}

TEST(AudioVectorTest, OverwriteAtExtendsPastTheEndAndCapsThePosition) {
  AudioVector v;
  const std::vector<int16_t> base = Ramp(4, 1);
  v.PushBack(base.data(), base.size());
  const int16_t patch[3] = {-1, -2, -3};
  // Two samples are replaced and one is added: the new size is max(4, 2 + 3) = 5.
  v.OverwriteAt(patch, 3, 2);
  EXPECT_EQ((std::vector<int16_t>{1, 2, -1, -2, -3}), Contents(v));
  v.OverwriteAt(patch, 2, 100);  // Beyond Size: written at Size.
  EXPECT_EQ((std::vector<int16_t>{1, 2, -1, -2, -3, -1, -2}), Contents(v));
}

TEST(AudioVectorTest, CrossFadeWeightsAndAppendsTheRest) {
  struct Case {
    size_t fade_length;
    std::vector<int16_t> expected;
  };
  // Old 1000 x 3, new 3000 x 3.
  const Case cases[] = {
      {0, {1000, 1000, 1000, 3000, 3000, 3000}},
      // Step 8192: (8192 * 1000 + 8192 * 3000 + 8192) >> 14 = 2000.
      {1, {1000, 1000, 2000, 3000, 3000}},
      // Step 5461: weights 10923/5461 then 5462/10922.
      {2, {1000, (10923 * 1000 + 5461 * 3000 + 8192) >> 14, (5462 * 1000 + 10922 * 3000 + 8192) >> 14,
           3000}},
      // Capped at the sizes.
      {9, {(12288 * 1000 + 4096 * 3000 + 8192) >> 14, (8192 * 1000 + 8192 * 3000 + 8192) >> 14,
           (4096 * 1000 + 12288 * 3000 + 8192) >> 14}},
  };
  // The fade of 9 is cut to 3, so the step is 16384 / 4 = 4096, the results are 1500, 2000 and
  // 2500, and nothing remains to append. The fade of 0 is a plain append.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade_length);
    AudioVector old_part;
    AudioVector new_part;
    const std::vector<int16_t> olds(3, 1000), news(3, 3000);
    old_part.PushBack(olds.data(), olds.size());
    new_part.PushBack(news.data(), news.size());
    old_part.CrossFade(new_part, c.fade_length);
    EXPECT_EQ(c.expected, Contents(old_part));
  }
}

// A plain model of every operation, against which the ring buffer must
// agree whatever the wrap position.
class Model {
 public:
  void PushBack(const std::vector<int16_t>& s) { d_.insert(d_.end(), s.begin(), s.end()); }
  void PushFront(const std::vector<int16_t>& s) { d_.insert(d_.begin(), s.begin(), s.end()); }
  // Capped as in AudioVector, because erasing past the end of a deque is undefined.
  void PopFront(size_t n) { d_.erase(d_.begin(), d_.begin() + std::min(n, d_.size())); }
  void PopBack(size_t n) { d_.erase(d_.end() - std::min(n, d_.size()), d_.end()); }
  void InsertAt(const std::vector<int16_t>& s, size_t pos) {
    pos = std::min(pos, d_.size());
    d_.insert(d_.begin() + pos, s.begin(), s.end());
  }
  void OverwriteAt(const std::vector<int16_t>& s, size_t pos) {
    pos = std::min(pos, d_.size());
    // Grows only when the patch passes the end; a patch inside leaves the size alone.
    if (pos + s.size() > d_.size()) d_.resize(pos + s.size());
    std::copy(s.begin(), s.end(), d_.begin() + pos);
  }
  void CrossFade(const std::vector<int16_t>& s, size_t fade) {
    fade = std::min({fade, d_.size(), s.size()});
    const int step = 16384 / (static_cast<int>(fade) + 1);
    const size_t pos = d_.size() - fade;
    for (size_t i = 0; i < fade; ++i) {
      // Computed from i each time, where the vector steps its weights along, so an error in the
      // stepping would show as a difference.
      const int alpha = 16384 - step * static_cast<int>(i + 1);
      const int beta = step * static_cast<int>(i + 1);
      d_[pos + i] = static_cast<int16_t>((alpha * d_[pos + i] + beta * s[i] + 8192) >> 14);
    }
    d_.insert(d_.end(), s.begin() + fade, s.end());
  }
  std::vector<int16_t> Contents() const { return std::vector<int16_t>(d_.begin(), d_.end()); }

 private:
  std::deque<int16_t> d_;
};

TEST(AudioVectorTest, AgreesWithAPlainModelOverRandomOperations) {
  // A fixed seed makes a failure repeatable. The code takes remainders of raw mt19937 output,
  // which the C++ standard fixes, rather than using distributions, whose results may differ
  // between libraries.
  const unsigned seed = 4711;
  std::mt19937 rng(seed);
  auto random_samples = [&rng](size_t max_length) {
    // Lengths run from 0 to 12, so empty input is tried too.
    std::vector<int16_t> s(rng() % (max_length + 1));
    for (int16_t& x : s) x = static_cast<int16_t>(rng());
    return s;
  };
  AudioVector v;
  Model model;
  for (int step = 0; step < 20000; ++step) {
    const int operation = static_cast<int>(rng() % 10);
    // Reaches up to two past the end, so the capping of positions is exercised as well.
    const size_t position = rng() % (v.Size() + 3);
    const std::vector<int16_t> s = random_samples(12);
    AudioVector source;
    source.PushBack(s.data(), s.size());
    switch (operation) {
      case 0:
        v.PushBack(s.data(), s.size());
        model.PushBack(s);
        break;
      case 1:
        v.PushFront(source);
        model.PushFront(s);
        break;
      case 2:
        v.PopFront(s.size());
        model.PopFront(s.size());
        break;
      case 3:
        v.PopBack(s.size());
        model.PopBack(s.size());
        break;
      case 4:
        v.InsertAt(s.data(), s.size(), position);
        model.InsertAt(s, position);
        break;
      case 5:
        v.InsertZerosAt(s.size(), position);
        model.InsertAt(std::vector<int16_t>(s.size(), 0), position);
        break;
      case 6:
        v.OverwriteAt(source, s.size(), position);
        model.OverwriteAt(s, position);
        break;
      case 7:
        // Here position serves as the fade length, which can exceed the size of either side and
        // must then be cut to the smaller one.
        v.CrossFade(source, position);
        model.CrossFade(s, position);
        break;
      case 8: {
        // A wrapped source pushed in front keeps its order.
        AudioVector wrapped;
        wrapped.PushBack(s.data(), s.size());
        // begin is still 0 at this point, so this copy goes to the array's end and a non-empty
        // source is split in two.
        wrapped.PushFront(s.data(), s.size());
        v.PushFront(wrapped);
        std::vector<int16_t> twice = s;
        twice.insert(twice.end(), s.begin(), s.end());
        model.PushFront(twice);
        break;
      }
      default: {
        // Part of a source, cut to what it holds.
        const size_t from = s.empty() ? 0 : rng() % s.size();
        const size_t length = rng() % 8;
        v.PushBack(source, length, from);
        // Repeats the cut that PushBack makes: with 5 samples, from 3 and length 7, only 2 are
        // taken.
        const size_t taken = std::min(length, s.size() - from);
        model.PushBack(std::vector<int16_t>(s.begin() + from, s.begin() + from + taken));
        break;
      }
    }
    // Stops at the first difference, since later steps would only carry it on; the message names
    // the step and operation to look at.
    ASSERT_EQ(model.Contents(), Contents(v)) << "seed " << seed << " step " << step << " op "
                                             << operation;
    // A full ring would have equal begin and end and would read as empty.
    ASSERT_LT(v.Size(), v.capacity());
    // Bounding the size lets the capacity, which never shrinks, settle. From then on the samples
    // keep moving around the ring instead of being laid out afresh at index 0 by growth.
    if (v.Size() > 200) {
      v.PopFront(150);
      model.PopFront(150);
    }
  }
}

TEST(AudioVectorTest, CopyToAndPartialPushBackReadAcrossTheWrap) {
  AudioVector v(0);
  const std::vector<int16_t> first = Ramp(8, 1);
  v.PushBack(first.data(), first.size());
  v.PopFront(6);  // begin near the physical end
  const std::vector<int16_t> more = Ramp(5, 20);
  // The capacity is 9, begin 6 and end 8, so one sample goes to index 8 and four to 0 to 3.
  v.PushBack(more.data(), more.size());  // wraps
  const std::vector<int16_t> expected = {7, 8, 20, 21, 22, 23, 24};
  ASSERT_EQ(expected, Contents(v));

  AudioVector copy;
  v.CopyTo(&copy);
  EXPECT_EQ(expected, Contents(copy));

  int16_t out[4] = {0};
  // Two samples come from indices 7 and 8, the other two from 0 and 1.
  v.CopyTo(4, 1, out);
  EXPECT_EQ((std::vector<int16_t>{8, 20, 21, 22}), std::vector<int16_t>(out, out + 4));

  AudioVector tail;
  tail.PushBack(v, 3, 5);  // Only two are there.
  EXPECT_EQ((std::vector<int16_t>{23, 24}), Contents(tail));
}

TEST(AudioMultiVectorTest, ZeroChannelsMeansOneAndMismatchedChannelsChangeNothing) {
  AudioMultiVector none(0);
  EXPECT_EQ(1u, none.Channels());

  AudioMultiVector stereo(2, 3);
  // Longer than stereo, so an accepted push, overwrite or fade would change the size from 3.
  AudioMultiVector mono(1, 5);
  stereo.PushBack(mono);
  EXPECT_EQ(3u, stereo.Size());
  stereo.OverwriteAt(mono, 5, 0);
  stereo.CrossFade(mono, 2);
  EXPECT_EQ(3u, stereo.Size());
  EXPECT_EQ(0, stereo[0][0]);
}

TEST(AudioMultiVectorTest, InterleavingRoundTripsAndReadsOnlyWhatIsThere) {
  AudioMultiVector v(3);
  std::vector<int16_t> interleaved(3 * 500);  // More than one gathering block.
  // Value i belongs to frame i / 3 and channel i % 3, so v[1][1] is 1 * 3 + 1 = 4 and v[2][499] is
  // 1499.
  for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<int16_t>(i);
  v.PushBackInterleaved(interleaved.data(), interleaved.size());
  ASSERT_EQ(500u, v.Size());
  EXPECT_EQ(4, v[1][1]);
  EXPECT_EQ(1499, v[2][499]);

  // The real samples are 0 to 1499, so an entry that was not written still shows -1.
  std::vector<int16_t> out(interleaved.size(), -1);
  EXPECT_EQ(interleaved.size(), v.ReadInterleaved(500, out.data()));
  EXPECT_EQ(interleaved, out);

  std::fill(out.begin(), out.end(), -1);
  // Only frames 490 to 499 exist, so 30 values are written and out[30] keeps its -1.
  EXPECT_EQ(3u * 10, v.ReadInterleavedFromIndex(490, 50, out.data()));
  EXPECT_EQ(490 * 3, out[0]);
  EXPECT_EQ(-1, out[30]);

  EXPECT_EQ(3u * 2, v.ReadInterleavedFromEnd(2, out.data()));
  EXPECT_EQ(498 * 3, out[0]);

  v.CopyChannel(0, 2);
  EXPECT_EQ(v[0][7], v[2][7]);
  // The ten added samples per channel are zeros, as index 505 shows.
  v.AssertSize(510);
  EXPECT_EQ(510u, v[1].Size());
  EXPECT_EQ(0, v[1][505]);

  AudioMultiVector tail(3);
  // The index is cut from 600 to 509.
  tail.PushBackFromIndex(v, 600);  // Capped at size - 1: one sample.
  EXPECT_EQ(1u, tail.Size());
}

}  // namespace
}  // namespace webrtc
