#include "webrtc/voice_engine/voice_statistics.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(VoiceStatisticsTest, LastErrorIsTheCodeOfTheLastSetWhicheverForm) {
  VoiceStatistics statistics(2);
  EXPECT_EQ(0, statistics.LastError());
  EXPECT_FALSE(statistics.Initialized());
  EXPECT_EQ(0, statistics.SetInitialized());
  EXPECT_TRUE(statistics.Initialized());
  statistics.SetLastError(8026);
  EXPECT_EQ(8026, statistics.LastError());
  statistics.SetLastError(9024, kTraceError);
  EXPECT_EQ(9024, statistics.LastError());
  statistics.SetLastError(10026, kTraceError, std::string(400, 'x').c_str());
  EXPECT_EQ(10026, statistics.LastError());
  EXPECT_EQ(0, statistics.SetUnInitialized());
  EXPECT_FALSE(statistics.Initialized());
}

}  // namespace
}  // namespace webrtc
