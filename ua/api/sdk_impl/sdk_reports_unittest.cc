#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_report_test_support.h"

namespace {

class ReportsTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    ASSERT_NE(nullptr, Create());
  }
  // Installed before SetUp makes the SDK core and removed after TearDown destroys it.
  sdk_test::ScopedRecordingStatsReport reports_;
};

TEST_F(ReportsTest, ErrorInfoTakesMissingIdsFromTheParticipation) {
  JoinToJoined();
  const std::string session = script_.Last("Gslb").auth.session;
  ASSERT_EQ(32u, session.size());
  kiv_test::CapturingLogSink log;
  sdk_->CollectErrorInfo("", "", "", "", "decoder stalled", 3, 1700000000123);
  sdk_->CollectErrorInfo("app9", "sess9", "user9", "chan9", "given", 4, -1);
  EXPECT_EQ((std::vector<std::string>{
                "ReportErrorInfo app1|" + session + "|user1|room1|decoder stalled|3|1700000000123",
                "ReportErrorInfo app9|sess9|user9|chan9|given|4|-1"}),
            reports_.lines.lines());
  // The entry log shows the values as given.
  EXPECT_TRUE(log.Contains("CollectErrorInfo --  appId:  sessionId:  userId:  channelId:  "
                           "errorInfo: decoder stalled"));
}

TEST_F(ReportsTest, ErrorTextsOver800BytesAreDropped) {
  struct Case {
    size_t length;
    bool reported;
  };
  for (const Case& c : {Case{800, true}, Case{801, false}, Case{0, true}}) {
    SCOPED_TRACE(c.length);
    kiv_test::CapturingLogSink log;
    const size_t before = reports_.lines.lines().size();
    sdk_->CollectErrorInfo("a", "s", "u", "c", std::string(c.length, 'x'), 1, 2);
    EXPECT_EQ(before + (c.reported ? 1 : 0), reports_.lines.lines().size());
    EXPECT_EQ(!c.reported, log.Contains("error info length is more than 800"));
  }
}

TEST_F(ReportsTest, CameraFailuresRaiseOnErrorAndEveryDeviceEventIsReported) {
  struct Case {
    int type;
    int error;
    int code;  // 0: no OnError
  };
  const Case cases[] = {
      {6, 2, SDK_RESULT_CAPTURE_FAILED}, {6, 3, SDK_RESULT_CAMERA_ERROR_3}, {6, 6, SDK_RESULT_CAMERA_ERROR_6}, {6, 5, 0}, {1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.error));
    listener_.Clear();
    VideoDeviceEvent event;
    event.type = c.type;
    event.error = c.error;
    sdk_->OnCollectVideoDeviceEvent(event);
    Flush();
    Flush();  // the event proxy posts the listener call once more
    std::vector<std::string> expected;
    if (c.code != 0) expected.push_back("OnError " + std::to_string(c.code) + " 0");
    EXPECT_EQ(expected, listener_.events());
    EXPECT_EQ("CollectVideoDeviceMsg " + std::to_string(c.type) + " " + std::to_string(c.error),
              reports_.lines.lines().back());
  }
}

TEST_F(ReportsTest, LogFileErrorsNameAMissingWritePermissionUnlessTheTypeIsZero) {
  // The recording listener answers that files may not be written.
  sdk_->CollectLogFileError("sess1", 0, "disk full");
  sdk_->CollectLogFileError("sess1", 2, "open failed");
  Flush();
  const std::vector<std::string> expected = {
      "ReportLogFileError sess1|0|disk full",
      "ReportLogFileError sess1|2|open failed, and current app no file write permission"};
  EXPECT_EQ(expected, reports_.lines.lines());
}

TEST_F(ReportsTest, SharedKeysGoToTheReport) {
  sdk_->AddStatsEventKey8("trace-42");
  sdk_->AddStatsEventKey9("wifi");
  EXPECT_EQ((std::vector<std::string>{"SetTraceId trace-42", "SetNetworkAccessType wifi"}),
            reports_.lines.lines());
}

}  // namespace
