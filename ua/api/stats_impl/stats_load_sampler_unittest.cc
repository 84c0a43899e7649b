/*
 * Drives the sampler with a hand-set clock and a listener whose answer and call count the rig
 * holds, so the interval can be tested to the millisecond.
 */
#include "ua/api/stats_impl/stats_load_sampler.h"

#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

struct SamplerRig {
  // Far above 2000, so the first sample passes the interval check against the initial time of 0.
  int64_t now_ms = 1000000;
  int calls = 0;
  std::string answer = R"({"cpu_usage":"1","mem_usage":"2","system_cpu_usage":"3"})";
  StatsLoadSampler sampler{[this] { return now_ms; }};
  void Install() {
    sampler.SetReportCallback([this] {
      ++calls;
      return answer;
    });
  }
};

TEST(StatsLoadSampler, AsksTheListenerAtMostEvery2000Ms) {
  SamplerRig rig;
  rig.Install();
  rig.sampler.Sample();
  rig.now_ms += 1999;
  rig.sampler.Sample();
  EXPECT_EQ(1, rig.calls);
  // The refused sample at 1999 ms left the stored time alone, so one more millisecond makes 2000
  // and passes.
  rig.now_ms += 1;
  rig.sampler.Sample();
  EXPECT_EQ(2, rig.calls);
  const LoadFigures latest = rig.sampler.Latest();
  EXPECT_EQ("1", latest.cpu);
  EXPECT_EQ("2", latest.mem);
  EXPECT_EQ("3", latest.syscpu);
}

TEST(StatsLoadSampler, KeepsWhatAReportDoesNotGive) {
  SamplerRig rig;
  rig.Install();
  rig.sampler.Sample();
  struct Case {
    const char* answer;
    LoadFigures expected;
  };
  // The cases share one sampler and build on each other: "3" comes from the sample before the loop
  // and survives them all.
  const Case cases[] = {
      {R"({"cpu_usage":"12","mem_usage":"300"})", {"12", "300", "3"}},
      {"not json", {"12", "300", "3"}},
      {R"({"cpu_usage":7,"mem_usage":{"nested":1}})", {"7", "", "3"}},
      {"[1]", {"7", "", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    rig.answer = c.answer;
    rig.now_ms += 2000;
    rig.sampler.Sample();
    const LoadFigures latest = rig.sampler.Latest();
    EXPECT_EQ(c.expected.cpu, latest.cpu);
    EXPECT_EQ(c.expected.mem, latest.mem);
    EXPECT_EQ(c.expected.syscpu, latest.syscpu);
  }
}

TEST(StatsLoadSampler, SaysWhenThereIsNoCallableOrNoAnswer) {
  kiv_test::CapturingLogSink log;
  SamplerRig rig;
  rig.sampler.Sample();
  EXPECT_TRUE(log.Contains("PASS_KIVSDK_StatsReport: [RTCSTATS]Fetch Info Callback NULL"));
  rig.Install();
  rig.answer = "";
  // The sample without a callable used up its interval too, so the clock has to move on before the
  // next one.
  rig.now_ms += 2000;
  rig.sampler.Sample();
  EXPECT_TRUE(log.Contains("PASS_KIVSDK_StatsReport: [RTCSTATS]Could not fetch cpu and memory info"));
  EXPECT_EQ("", rig.sampler.Latest().cpu);
}

}  // namespace
