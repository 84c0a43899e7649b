#include <vector>

#include "gtest/gtest.h"
#include "ua/signal/quorix/quorix_signal_config.h"

namespace {

// Read during static initialisation, before any test builds a configuration.
const bool kQuarterTimerAtStart = QuorixSignalConfig::UseQuarterTimer();

// The quarter-timer switch is process-wide: this test sets it deliberately
// and leaves it on, as the signal client's configuration does.
TEST(QuorixSignalConfigTest, SchedulesAndTheProcessWideQuarterTimer) {
  EXPECT_TRUE(kQuarterTimerAtStart);

  const QuorixSignalConfig short_config(false);
  EXPECT_FALSE(QuorixSignalConfig::UseQuarterTimer());
  EXPECT_EQ((std::vector<int64_t>{1000, 2000, 4000, 8000}),
            short_config.connectTimeoutsMs);
  EXPECT_EQ((std::vector<int64_t>{2000, 4000, 8000, 16000}),
            short_config.responseTimeoutsMs);
  EXPECT_EQ(3600000, short_config.dnsCacheDurationMs);
  EXPECT_EQ(10000, short_config.defaultTimeoutMs);

  const QuorixSignalConfig long_config(true);
  EXPECT_TRUE(QuorixSignalConfig::UseQuarterTimer());
  EXPECT_EQ((std::vector<int64_t>{5000, 10000, 15000}),
            long_config.connectTimeoutsMs);
  EXPECT_EQ((std::vector<int64_t>{8000, 16000, 32000, 64000}),
            long_config.responseTimeoutsMs);
  EXPECT_EQ(3600000, long_config.dnsCacheDurationMs);
  EXPECT_EQ(10000, long_config.defaultTimeoutMs);

  // Copies keep their values and do not touch the switch.
  QuorixSignalConfig copy = short_config;
  EXPECT_TRUE(QuorixSignalConfig::UseQuarterTimer());
  EXPECT_EQ(short_config.responseTimeoutsMs, copy.responseTimeoutsMs);

  // The schedule of a request's attempts; beyond its end 10000 ms.
  EXPECT_EQ(8000, long_config.ResponseTimeoutMs(0));
  EXPECT_EQ(64000, long_config.ResponseTimeoutMs(3));
  EXPECT_EQ(10000, long_config.ResponseTimeoutMs(4));
  EXPECT_EQ(10000, short_config.ResponseTimeoutMs(100));
  // With the quarter timer the HTTP retransmissions come at 0, 2000, 6000
  // and 14000 ms and the request gives up at 30000 ms.
  int64_t at = 0;
  std::vector<int64_t> sends;
  for (size_t attempt = 0; attempt < long_config.responseTimeoutsMs.size();
       ++attempt) {
    sends.push_back(at);
    at += long_config.ResponseTimeoutMs(attempt) / 4;
  }
  EXPECT_EQ((std::vector<int64_t>{0, 2000, 6000, 14000}), sends);
  EXPECT_EQ(30000, at);
}

}  // namespace
