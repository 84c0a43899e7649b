/*
 * Drives the sender over real local connections and checks URLs, retries and refusals. Successful
 * sends go to an HTTP fixture in a child process, while the retry tests aim at a port where
 * nothing listens and step a fake clock. The sender reports no outcome to its caller, so the tests
 * read captured log lines and standard output instead. Its settings are process-wide, so tests
 * that change them finish by setting a default value, whose empty endpoint disables sending.
 */
#include "ua/api/stats_impl/stats_web_tracking_sender.h"

#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/stdout_lines.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

TEST(StatsWebTrackingSender, SendsOneTrackRequestWithEscapedFieldsInKeyOrder) {
  kiv_test::ChildProcess server({"/usr/bin/python3", kiv_test::FixturePath("http_fixture.py")});
  const int port = kiv_test::StartFixtureAndReadPort(&server);
  ASSERT_GT(port, 0);
  SetWebTrackingSettings({"", "127.0.0.1:" + std::to_string(port), "rtc_events"});
  // The fields are passed as msg, evetid, a&b and come back sorted by key. The & and = inside the
  // first pair must arrive as %26 and %3D, or the server would split them into further parameters.
  const std::string query = "/logstores/rtc_events/track?APIVersion=0.6.0&a%26b=x%3Dy&evetid=1000002"
                            "&msg=Join%20Channel";
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + query;
  {
    kiv_test::CapturingLogSink log;
    kiv_test::StdoutLines out;
    StatsWebTrackingSender sender;
    sender.Start();
    sender.Send({{"msg", "Join Channel"}, {"evetid", "1000002"}, {"a&b", "x=y"}}, 0);
    std::string request;
    ASSERT_TRUE(server.WaitForLine("REQ ", &request));
    EXPECT_EQ("GET " + query, request);
    // The attempt's log line and its line on standard output, both with the whole URL.
    EXPECT_TRUE(log.Contains("Send web tracking, url: " + url + " retry time: 0"));
    // The blank after the 0 is part of the printf format.
    EXPECT_TRUE(out.lines().WaitFor("[debug] Send Web Tracking Url: " + url + ", retry time 0 "));
  }
  SetWebTrackingSettings({});
}

TEST(StatsWebTrackingSender, AnErrorStatusCountsAsDelivered) {
  kiv_test::CapturingLogSink log;
  kiv_test::ChildProcess server({"/usr/bin/python3", kiv_test::FixturePath("http_fixture.py")});
  const int port = kiv_test::StartFixtureAndReadPort(&server);
  ASSERT_GT(port, 0);
  // The fixture answers the track path with 404.
  SetWebTrackingSettings({"", "127.0.0.1:" + std::to_string(port), "client"});
  {
    StatsWebTrackingSender sender;
    ASSERT_TRUE(sender.Start());
    sender.Send({{"evetid", "70011"}}, 0);
    sender.Send({{"evetid", "70012"}}, 0);
    // One thread runs both reports in turn, so the second attempt line appears only after the
    // first transfer has returned.
    ASSERT_TRUE(log.WaitForCount("retry time: 0", 2, 10000));
  }
  // Checked after the sender is destroyed, when the second transfer has finished too. A failure
  // would have logged this line at once, whereas a retry would still be waiting out its 2 seconds.
  EXPECT_FALSE(log.Contains("Send web tracking failed"));
  EXPECT_FALSE(log.Contains("retry time: 1"));
  SetWebTrackingSettings({});
}

TEST(StatsWebTrackingSender, RetriesAFailedTransferAfterDoublingDelaysThenDropsIt) {
  kiv_test::CapturingLogSink log;
  // The delays add up to 2046 seconds; the fake clock passes them without real waiting.
  rtc::ScopedFakeClock clock;
  SetWebTrackingSettings({"", "127.0.0.1:1", "client"});  // nothing listens: refused at once
  {
    kiv_test::StdoutLines out;
    StatsWebTrackingSender sender;
    ASSERT_TRUE(sender.Start());
    sender.Send({{"evetid", "70011"}}, 0);
    // Attempt k waits 2^k s after the failure of attempt k-1.
    for (int attempt = 1; attempt <= 10; ++attempt) {
      // "retry time: 1" is also the start of "retry time: 10", which does no harm because the
      // attempts come in rising order.
      const std::string line = "retry time: " + std::to_string(attempt);
      // The fake clock moves only once the retry is queued.
      ASSERT_TRUE(
          log.WaitFor("web tracking attempt " + std::to_string(attempt) + " queued", 10000));
      // For attempt 3 the clock moves 7999 ms and no attempt may show; the next millisecond
      // completes the 8000 ms and releases it.
      clock.AdvanceTimeMillis((1000 << attempt) - 1);
      EXPECT_FALSE(log.Contains(line)) << attempt;
      clock.AdvanceTimeMillis(1);
      // One more failure than the attempt number, since attempt 0 failed as well.
      ASSERT_TRUE(log.WaitForCount("Send web tracking failed", attempt + 1, 10000)) << attempt;
      EXPECT_TRUE(log.Contains(line)) << attempt;
    }
    // The failure of attempt 10 asks for attempt 11, which Send refuses.
    ASSERT_TRUE(log.WaitFor("event try time beyond max time, drop this data", 10000));
    EXPECT_TRUE(out.lines().WaitFor("[debug] Send Web Tracking Url: http://127.0.0.1:1/logstores/"
                                    "client/track?APIVersion=0.6.0&evetid=70011, retry time 10 "));
  }
  SetWebTrackingSettings({});
}

TEST(StatsWebTrackingSender, DestructionDropsAWaitingRetryUnsent) {
  kiv_test::CapturingLogSink log;
  rtc::ScopedFakeClock clock;
  SetWebTrackingSettings({"", "127.0.0.1:1", "client"});
  {
    StatsWebTrackingSender sender;
    ASSERT_TRUE(sender.Start());
    sender.Send({{"evetid", "70011"}}, 0);
    ASSERT_TRUE(log.WaitFor("Send web tracking failed, url: http://127.0.0.1:1/logstores/client/"
                            "track?APIVersion=0.6.0&evetid=70011, content: ",
                            10000));
  }
  // Five seconds go past the 2-second delay of attempt 1, so a retry that had outlived the sender
  // would have come due.
  clock.AdvanceTimeMillis(5000);
  EXPECT_FALSE(log.Contains("retry time: 1"));
  SetWebTrackingSettings({});
}

// Send makes these checks in the calling thread before it queues anything, so the log can be read
// at once without waiting. Attempt 11 is the first number past the limit.
TEST(StatsWebTrackingSender, RefusesReportsItCannotSend) {
  kiv_test::CapturingLogSink log;
  StatsWebTrackingSender not_started;
  not_started.Send({{"k", "v"}}, 0);
  EXPECT_TRUE(log.Contains("Stats web tracking not init, wrong state"));
  StatsWebTrackingSender sender;
  EXPECT_TRUE(sender.Start());
  sender.Send({}, 0);
  EXPECT_TRUE(log.Contains("Report stats empty"));
  sender.Send({{"k", "v"}}, 11);
  EXPECT_TRUE(log.Contains("event try time beyond max time, drop this data"));
}

// TrackUrl is static and takes its settings as an argument, so this needs neither a looper nor the
// stored settings.
TEST(StatsWebTrackingSender, UrlNamesProjectAsSubdomainAndKeepsAGivenScheme) {
  EXPECT_EQ("http://proj.log.example.test/logstores/s/track?APIVersion=0.6.0&k=v",
            StatsWebTrackingSender::TrackUrl({"proj", "log.example.test", "s"}, {{"k", "v"}}));
  EXPECT_EQ(
      "https://proj.log.example.test/logstores/s/track?APIVersion=0.6.0&k=v",
      StatsWebTrackingSender::TrackUrl({"proj", "https://log.example.test", "s"}, {{"k", "v"}}));
  const WebTrackingSettings defaults;
  EXPECT_EQ(
      "http://kivrtc.log.example.test/logstores/client/track?APIVersion=0.6.0&evetid=1&tm=2",
      StatsWebTrackingSender::TrackUrl({defaults.project, "log.example.test", defaults.logstore},
                                       {{"tm", "2"}, {"evetid", "1"}}));
}

}  // namespace
