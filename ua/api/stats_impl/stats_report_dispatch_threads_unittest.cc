// Two reporters sending while the first log credentials arrive: every report
// goes out once, none is lost between the queue and the transport (the lock
// order operation, queue, transport is TSan's to check).
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/stats_impl/recording_log_manager.h"
#include "ua/api/stats_impl/stats_report.h"

namespace {

TEST(StatsReportDispatchThreads, TwoReportersDuringTheFirstCredentialsLoseNothing) {
  kiv_test::RecordingLogManager manager;
  kiv_test::ScriptedServerTime ntp;
  StatsReport report([&manager](const std::string&, const std::string&, const std::string&,
                                const std::string&) -> LogManagerImp* { return &manager; },
                     &ntp);
  constexpr int kEach = 400;
  std::atomic<int> started{0};
  auto reporter = [&](const std::string& name) {
    ++started;
    for (int i = 0; i < kEach; ++i) report.SendAvStatsReport({{kMsg, name + std::to_string(i)}}, 0);
  };
  std::thread first(reporter, "a"), second(reporter, "b");
  while (started < 2) std::this_thread::yield();
  report.SetLogCredentials("kid", "ksecret", "ktoken", "log.example", "kivrtc", "client");
  report.SetLogCredentials("kid2", "ksecret2", "ktoken2", "log.example", "kivrtc", "client");
  first.join();
  second.join();
  ASSERT_EQ(static_cast<size_t>(2 * kEach), manager.logs.size());
  // Each reporter's own reports keep their order.
  for (const char* name : {"a", "b"}) {
    int next = 0;
    for (const auto& log : manager.logs) {
      for (const auto& pair : log.pairs) {
        if (pair.first == "args" && pair.second.rfind(std::string("msg=") + name, 0) == 0) {
          EXPECT_EQ(std::string("msg=") + name + std::to_string(next), pair.second);
          ++next;
        }
      }
    }
    EXPECT_EQ(kEach, next) << name;
  }
}

}  // namespace
