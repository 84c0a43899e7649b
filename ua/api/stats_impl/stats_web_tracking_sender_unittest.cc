#include "ua/api/stats_impl/stats_web_tracking_sender.h"

#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"

namespace {

TEST(StatsWebTrackingSender, SendsOneTrackRequestWithEscapedFieldsInKeyOrder) {
  kiv_test::ChildProcess server(
      {"/usr/bin/python3", kiv_test::FixturePath("http_fixture.py")});
  const int port = kiv_test::StartFixtureAndReadPort(&server);
  ASSERT_GT(port, 0);
  SetWebTrackingSettings({"", "127.0.0.1:" + std::to_string(port), "rtc_events"});
  {
    StatsWebTrackingSender sender;
    sender.Init();
    sender.Send({{"msg", "Join Channel"}, {"evetid", "1000002"}, {"a&b", "x=y"}}, 0);
    std::string request;
    ASSERT_TRUE(server.WaitForLine("REQ ", &request));
    EXPECT_EQ(
        "GET /logstores/rtc_events/track?APIVersion=0.6.0&a%26b=x%3Dy&evetid=1000002"
        "&msg=Join%20Channel",
        request);
  }
  SetWebTrackingSettings({});
}

TEST(StatsWebTrackingSender, RefusesReportsItCannotSend) {
  kiv_test::CapturingLogSink log;
  StatsWebTrackingSender not_started;
  not_started.Send({{"k", "v"}}, 0);
  EXPECT_TRUE(log.Contains("Stats web tracking not init, wrong state"));
  StatsWebTrackingSender sender;
  sender.Init();
  sender.Send({}, 0);
  EXPECT_TRUE(log.Contains("Report stats empty"));
  sender.Send({{"k", "v"}}, 11);
  EXPECT_TRUE(log.Contains("event try time beyond max time, drop this data"));
}

TEST(StatsWebTrackingSender, UrlNamesProjectAsSubdomain) {
  EXPECT_EQ("http://proj.log.example.test/logstores/s/track?APIVersion=0.6.0&k=v",
            StatsWebTrackingSender::TrackUrl({"proj", "log.example.test", "s"}, {{"k", "v"}}));
}

}  // namespace
