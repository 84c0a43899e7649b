/*
 * Exercises the histogram macros and the query functions together. Nothing here switches metrics
 * off again once they are enabled, so the disabled state is checked in a child process. The
 * remaining tests share a fixture that enables metrics and empties the histograms. The histograms
 * themselves outlive a test, so the same recording site can serve several of them.
 */
#include "webrtc/system_wrappers/include/metrics.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// A single recording site shared by several tests, which shows that a site keeps working across
// resets.
void RecordCounts(int sample) {
  RTC_HISTOGRAM_COUNTS_100("Test.Counts100", sample);
}

// The name varies between calls at this one site, which the sparse form allows.
void RecordWithTheirOwnNames(const std::string& name, int sample) {
  RTC_HISTOGRAM_COUNTS_SPARSE_1000(name, sample);
}

// Metrics are off in a fresh process; the check runs in a child re-executed
// by the death-test machinery, so other tests enabling metrics cannot
// affect it.
TEST(MetricsOffDeathTest, FactoriesAnswerNullAndNothingIsKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports by exit code and stderr text, and both must match.
  EXPECT_EXIT(
      {
        bool ok =
            !metrics::HistogramFactoryGetCounts("Test.Off", 1, 100, 50) &&
            !metrics::HistogramFactoryGetEnumeration("Test.Off", 2);
        RecordCounts(10);
        RTC_HISTOGRAM_BOOLEAN("Test.OffBoolean", true);
        // A caller that adds to the none it was given adds nothing.
        metrics::HistogramAdd(
            metrics::HistogramFactoryGetCounts("Test.Off", 1, 100, 50), 10);
        ok = ok && metrics::NumSamples("Test.Counts100") == 0 &&
             metrics::NumSamples("Test.OffBoolean") == 0 &&
             metrics::MinSample("Test.Counts100") == -1;
        // The same site records once metrics are switched on.
        metrics::Enable();
        RecordCounts(10);
        ok = ok && metrics::NumEvents("Test.Counts100", 10) == 1;
        fprintf(stderr, ok ? "metrics behaved\n" : "metrics misbehaved\n");
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "metrics behaved");
}

class MetricsTest : public testing::Test {
 protected:
  // Enable does nothing once a map is installed; Reset drops the counts left by earlier tests.
  void SetUp() override {
    metrics::Enable();
    metrics::Reset();
  }
};

TEST_F(MetricsTest, RecordsAndReportsSamplesPerValue) {
  RecordCounts(10);
  RecordCounts(10);
  RecordCounts(20);
  EXPECT_EQ(3, metrics::NumSamples("Test.Counts100"));
  EXPECT_EQ(2, metrics::NumEvents("Test.Counts100", 10));
  EXPECT_EQ(10, metrics::MinSample("Test.Counts100"));
  EXPECT_EQ((std::map<int, int>{{10, 2}, {20, 1}}),
            metrics::Samples("Test.Counts100"));
  // After a reset the histogram still exists but holds no samples.
  metrics::Reset();
  EXPECT_EQ(0, metrics::NumSamples("Test.Counts100"));
}

TEST_F(MetricsTest, SamplesAreClampedToTheRange) {
  struct Case {
    int sample;
    int recorded;
  };
  // The range is 1 to 100: anything lower is recorded as 0 and anything higher as 100.
  for (Case c : {Case{-50, 0}, Case{0, 0}, Case{1, 1}, Case{100, 100}, Case{1000, 100}}) {
    // Without the reset, -50 and 0 would both count under 0 and NumEvents would give 2.
    metrics::Reset();
    RecordCounts(c.sample);
    EXPECT_EQ(1, metrics::NumEvents("Test.Counts100", c.recorded)) << c.sample;
  }
  metrics::Reset();
  // With boundary 8, the sample 9 is recorded as 8 and -3 as 0.
  RTC_HISTOGRAM_ENUMERATION("Test.Enum", 9, 8);
  RTC_HISTOGRAM_ENUMERATION("Test.Enum", -3, 8);
  RTC_HISTOGRAM_PERCENTAGE("Test.Percent", 55);
  RTC_HISTOGRAM_BOOLEAN("Test.Boolean", true);
  EXPECT_EQ((std::map<int, int>{{0, 1}, {8, 1}}), metrics::Samples("Test.Enum"));
  EXPECT_EQ(1, metrics::NumEvents("Test.Percent", 55));
  EXPECT_EQ(1, metrics::NumEvents("Test.Boolean", 1));
}

TEST_F(MetricsTest, HistogramKeepsAtMostThreeHundredDistinctValues) {
  // The values 0 to 299 fill the 300 places and 300 to 399 are dropped. The repeated 5 then makes
  // 301 samples in all.
  for (int i = 0; i < 400; ++i)
    RTC_HISTOGRAM_COUNTS_1000("Test.Distinct", i);
  RTC_HISTOGRAM_COUNTS_1000("Test.Distinct", 5);    // Known value: counted.
  RTC_HISTOGRAM_COUNTS_1000("Test.Distinct", 999);  // New value: dropped.
  const std::map<int, int> samples = metrics::Samples("Test.Distinct");
  EXPECT_EQ(300u, samples.size());
  EXPECT_EQ(301, metrics::NumSamples("Test.Distinct"));
  EXPECT_EQ(2, metrics::NumEvents("Test.Distinct", 5));
  EXPECT_EQ(0, metrics::NumEvents("Test.Distinct", 999));
}

TEST_F(MetricsTest, SparseAndIndexedFormsRecordUnderTheirNames) {
  RecordWithTheirOwnNames("Test.Sparse.A", 3);
  RecordWithTheirOwnNames("Test.Sparse.B", 4);
  for (int index = 0; index < 3; ++index) {
    const std::string name = "Test.Indexed." + std::to_string(index);
    // Each index is its own site; the constant-name rule holds per site.
    switch (index) {
      case 0: RTC_HISTOGRAMS_COUNTS_100(index, "Test.Indexed.0", 7); break;
      case 1: RTC_HISTOGRAMS_COUNTS_100(index, "Test.Indexed.1", 7); break;
      case 2: RTC_HISTOGRAMS_COUNTS_100(index, "Test.Indexed.2", 7); break;
    }
    EXPECT_EQ(1, metrics::NumEvents(name, 7)) << name;
  }
  EXPECT_EQ(1, metrics::NumEvents("Test.Sparse.A", 3));
  EXPECT_EQ(1, metrics::NumEvents("Test.Sparse.B", 4));
}

TEST_F(MetricsTest, ConcurrentRecordingLosesNoSample) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      // The 50 distinct values stay under the cap of 300, so none is dropped for that reason and
      // the total must be 4 * 5000 = 20000.
      for (int i = 0; i < 5000; ++i)
        RTC_HISTOGRAM_COUNTS_10000("Test.Concurrent", i % 50);
    });
  }
  // The threads must finish before the samples are counted.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(20000, metrics::NumSamples("Test.Concurrent"));
}

}  // namespace
}  // namespace webrtc
