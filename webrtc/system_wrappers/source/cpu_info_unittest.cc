/*
 * Checks the cached processor count with its log line, and the CPU feature answers, against what
 * the system and the compiler's built-ins report.
 */
#include "webrtc/system_wrappers/include/cpu_info.h"

#include <unistd.h>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

TEST(CpuInfoTest, CountsOnlineProcessorsOnceAndLogsOnlyTheCountingCall) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  const uint32_t expected = static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN));
  const std::string line = "Available number of cores: " + std::to_string(expected);
  // The first call of the process counts and logs; later calls use the cache.
  EXPECT_EQ(expected, CpuInfo::DetectNumberOfCores());
  // Zero if something in this process asked for the count before, one if this test made the
  // counting call.
  const int logged = log.CountExact(line);
  EXPECT_LE(logged, 1);
  EXPECT_EQ(static_cast<int>(log.lines().size()), logged);
  EXPECT_EQ(expected, CpuInfo::DetectNumberOfCores());
  // The second call must add no line.
  EXPECT_EQ(logged, static_cast<int>(log.lines().size()));
}

TEST(CpuFeaturesTest, AnswersSse2AndSse3AndNothingElse) {
  EXPECT_EQ(1, GetCPUInfo(kSSE2));  // Every x86-64 processor has SSE2.
  __builtin_cpu_init();
  EXPECT_EQ(__builtin_cpu_supports("sse3") ? 1 : 0, GetCPUInfo(kSSE3));
  EXPECT_EQ(0, GetCPUInfo(2));
  EXPECT_EQ(0, GetCPUInfo(-1));
  // The pointer starts out at the real detector.
  EXPECT_EQ(&GetCPUInfo, CpuHasFeature);
}

}  // namespace
}  // namespace webrtc
