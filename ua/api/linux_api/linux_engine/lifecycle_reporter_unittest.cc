/*
 * Runs the reporter against a local HTTP fixture started as a child process. SetUp points the
 * tracking settings at the fixture's port, and NextEvent waits for the line showing the request
 * and splits its query into fields. Each test collects one event before it triggers the next, so
 * every captured request belongs to a known call.
 */
#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"

#include <cstdlib>
#include <map>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "ua/api/stats_impl/stats_web_tracking_sender.h"

namespace {

// The fields of a captured "GET /logstores/<store>/track?..." request.
std::map<std::string, std::string> FieldsOf(const std::string& request) {
  std::map<std::string, std::string> fields;
  size_t start = request.find('?');
  while (start != std::string::npos) {
    size_t end = request.find('&', start + 1);
    // With no further '&', npos serves as the count and takes the rest. For "?a=1&b=2", start 0
    // and end 4 give 3 characters, "a=1"; the next round takes "b=2" and ends the loop.
    std::string pair = request.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    size_t eq = pair.find('=');
    fields[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    start = end;
  }
  return fields;
}

class LifecycleReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = kiv_test::StartFixtureAndReadPort(&server_);
    ASSERT_GT(port_, 0);
    SetWebTrackingSettings({"", "127.0.0.1:" + std::to_string(port_), "rtc"});
  }
  void TearDown() override {
    // The reporter is process-wide, so leaving it alive would carry its ids and sender into the
    // next test.
    LifecycleReporter::Destroy();
    SetWebTrackingSettings({});
  }
  std::map<std::string, std::string> NextEvent() {
    std::string request;
    EXPECT_TRUE(server_.WaitForLine("REQ GET /logstores/rtc/track?", &request));
    // FieldsOf starts at the first '?', which belongs to the prefix waited for, so one is put in
    // front.
    return FieldsOf("?" + request);
  }

  kiv_test::ChildProcess server_{{"/usr/bin/python3", kiv_test::FixturePath("http_fixture.py")}};
  int port_ = 0;
};

TEST_F(LifecycleReporterTest, FailedCreationGivesTwoEventsWithRisingTimes) {
  LifecycleReporter::ReportCreateInstance();
  auto first = NextEvent();
  LifecycleReporter::ReportCreateInstanceError();
  auto second = NextEvent();
  EXPECT_EQ("1000000", first["evetid"]);
  EXPECT_EQ("CreateInstance", first["msg"]);
  EXPECT_EQ("1000001", second["evetid"]);
  EXPECT_EQ("CreateInstanceError", second["msg"]);
  EXPECT_EQ(0u, first.count("appid"));
  // Equal times pass, since both events can fall within the same millisecond.
  EXPECT_LE(atoll(first["tm"].c_str()), atoll(second["tm"].c_str()));
}

TEST_F(LifecycleReporterTest, LeaveReportsTheIdsOfTheLastJoinUntilDestroyed) {
  LifecycleReporter::ReportJoinChannel("app1", "room 7", "u1");
  auto join = NextEvent();
  EXPECT_EQ("JoinChannel", join["msg"]);
  // FieldsOf does not decode percent escapes, so the space is compared as %20.
  EXPECT_EQ("room%207", join["channel"]);
  LifecycleReporter::ReportLeaveChannel();
  auto leave = NextEvent();
  EXPECT_EQ("1000003", leave["evetid"]);
  EXPECT_EQ("app1", leave["appid"]);
  EXPECT_EQ("u1", leave["userid"]);
  LifecycleReporter::Destroy();
  LifecycleReporter::ReportLeaveChannel();
  auto after = NextEvent();
  EXPECT_EQ("", after["appid"]);
  EXPECT_EQ("", after["channel"]);
}

}  // namespace
