#include "webrtc/modules/video_coding/seq_gap_histogram.h"

#include <sstream>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(SeqGapHistogramTest, InverseCdfCountsBucketsUpToTheShare) {
  SeqGapHistogram histogram(10, 128);
  for (size_t value : {0, 0, 5, 20}) histogram.Add(value);  // 20 lands in bucket 9.
  struct Case {
    float probability;
    size_t buckets;
  };
  const Case kCases[] = {{0.0f, 0}, {-1.0f, 0}, {0.25f, 1}, {0.5f, 1}, {0.6f, 6},
                         {0.75f, 6}, {0.76f, 10}, {1.0f, 10}, {2.0f, 10}};
  for (const Case& c : kCases) EXPECT_EQ(c.buckets, histogram.InverseCdf(c.probability)) << c.probability;
  std::ostringstream buckets;
  histogram.PrintBuckets(buckets);
  EXPECT_EQ(" 2 0 0 0 0 1 0 0 0 1", buckets.str());
}

TEST(SeqGapHistogramTest, WindowForgetsTheOldestValue) {
  SeqGapHistogram histogram(10, 128);
  histogram.Add(9);
  for (int i = 0; i < 127; ++i) histogram.Add(0);
  EXPECT_EQ(10u, histogram.InverseCdf(1.0f));
  histogram.Add(0);  // The 129th value replaces the 9.
  EXPECT_EQ(128u, histogram.NumValues());
  EXPECT_EQ(1u, histogram.InverseCdf(1.0f));
}

TEST(SeqGapHistogramTest, EmptyHistogramAnswersZero) {
  SeqGapHistogram histogram(10, 128);
  EXPECT_EQ(0u, histogram.NumValues());
  EXPECT_EQ(0u, histogram.InverseCdf(0.5f));
  std::ostringstream buckets;
  histogram.PrintBuckets(buckets);
  EXPECT_EQ(" 0 0 0 0 0 0 0 0 0 0", buckets.str());
}

}  // namespace
}  // namespace webrtc
