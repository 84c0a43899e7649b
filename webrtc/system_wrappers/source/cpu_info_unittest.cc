#include "webrtc/system_wrappers/include/cpu_info.h"

#include <unistd.h>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

TEST(CpuInfoTest, CountsOnlineProcessorsOnceAndLogsTheFirstCount) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  const uint32_t expected = static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_EQ(expected, CpuInfo::DetectNumberOfCores());
  EXPECT_EQ(expected, CpuInfo::DetectNumberOfCores());
  EXPECT_EQ(1, log.CountExact("Available number of cores: " + std::to_string(expected)));
}

TEST(CpuFeaturesTest, AnswersSse2AndSse3AndNothingElse) {
  EXPECT_EQ(1, GetCPUInfo(kSSE2));  // Every x86-64 processor has SSE2.
  __builtin_cpu_init();
  EXPECT_EQ(__builtin_cpu_supports("sse3") ? 1 : 0, GetCPUInfo(kSSE3));
  EXPECT_EQ(0, GetCPUInfo(2));
  EXPECT_EQ(0, GetCPUInfo(-1));
  EXPECT_EQ(&GetCPUInfo, CpuHasFeature);
}

}  // namespace
}  // namespace webrtc
