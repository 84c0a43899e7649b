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
  // The join's own reports come before.
  const size_t joined = reports_.lines.lines().size();
  sdk_->CollectErrorInfo("", "", "", "", "decoder stalled", 3, 1700000000123);
  sdk_->CollectErrorInfo("app9", "sess9", "user9", "chan9", "given", 4, -1);
  const std::vector<std::string> lines = reports_.lines.lines();
  EXPECT_EQ((std::vector<std::string>{
                "ReportErrorInfo app1|" + session + "|user1|room1|decoder stalled|3|1700000000123",
                "ReportErrorInfo app9|sess9|user9|chan9|given|4|-1"}),
            std::vector<std::string>(lines.begin() + joined, lines.end()));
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

TEST_F(ReportsTest, AudioDeviceFailuresRaiseTheirErrorsAndEveryEventIsReported) {
  struct Case {
    int mode, type, status, error;
    bool permission;
    int code;         // 0: no OnError
    const char* log;  // null: no error line
  };
  const char* kDenied = "AudioPermission Denied";
  const Case cases[] = {
      {1, 1, -1, 2, false, SDK_RESULT_AUDIO_RECORDING_ERROR_2, nullptr},
      {1, 2, -1, 3, true, SDK_RESULT_AUDIO_PERMISSION_DENIED, kDenied},
      {1, 1, -5, 4, false, 0, "AudioRecording StartTimeout"},
      {1, 2, -1, 9, false, SDK_RESULT_AUDIO_RECORDING_FAILED, nullptr},
      {1, 1, 0, 3, false, 0, nullptr},
      {1, 4, 3, 0, false, SDK_RESULT_AUDIO_RECORDING_ANOMALY, nullptr},
      {1, 4, 3, 4, false, SDK_RESULT_AUDIO_RECORDING_ANOMALY, nullptr},
      {1, 4, 3, 6, false, SDK_RESULT_AUDIO_RECORDING_ANOMALY, nullptr},
      {1, 4, 3, 1, false, SDK_RESULT_AUDIO_PERMISSION_DENIED, kDenied},
      {1, 4, 3, 1, true, 0, nullptr},
      {1, 4, 3, 2, false, 0, nullptr},
      {1, 4, 3, 3, false, 0, nullptr},
      {1, 4, 3, 5, false, 0, nullptr},
      {1, 4, 3, 7, false, 0, nullptr},
      {1, 4, 6, 0, false, 0, nullptr},
      {1, 3, -1, 2, false, 0, nullptr},
      {2, 1, -1, 2, false, SDK_RESULT_AUDIO_PLAYOUT_ERROR_2, nullptr},
      // No permission case for playout.
      {2, 2, -1, 3, false, SDK_RESULT_AUDIO_PLAYOUT_FAILED, nullptr},
      {2, 1, -1, 4, false, 0, "AudioPlayout StartTimeout"},
      {2, 4, 6, 0, false, SDK_RESULT_AUDIO_PLAYOUT_ANOMALY, nullptr},
      {2, 4, 6, 2, false, SDK_RESULT_AUDIO_PLAYOUT_ANOMALY, nullptr},
      {2, 4, 6, 1, false, 0, nullptr},
      {2, 4, 3, 0, false, 0, nullptr},
      {3, 1, -1, 2, false, 0, nullptr},
      {0, 4, 3, 0, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.type) + " " +
                 std::to_string(c.status) + " " + std::to_string(c.error) + " " +
                 std::to_string(c.permission));
    listener_.Clear();
    listener_.audio_record_permission = c.permission;
    kiv_test::CapturingLogSink log;
    const size_t before = reports_.lines.lines().size();
    AudioDeviceEventInfo event;
    event.audioMode = c.mode;
    event.eventType = c.type;
    event.status = c.status;
    event.errorCode = c.error;
    sdk_->OnCollectAudioDeviceEvent(event);
    Flush();
    Flush();  // the event proxy posts the listener call once more
    std::vector<std::string> expected;
    if (c.code != 0) expected.push_back("OnError " + std::to_string(c.code) + " 0");
    EXPECT_EQ(expected, listener_.events());
    const std::vector<std::string> lines = reports_.lines.lines();
    ASSERT_EQ(before + 1, lines.size());
    EXPECT_EQ("CollectAudioDeviceMsg " + std::to_string(c.type) + " " + std::to_string(c.mode) +
                  " " + std::to_string(c.status) + " " + std::to_string(c.error) +
                  " KivRTCSDKLooper",
              lines.back());
    if (c.log) {
      EXPECT_EQ(1u, log.Count(c.log));
    } else {
      EXPECT_EQ(0u, log.Count(kDenied) + log.Count("StartTimeout"));
    }
  }
}

TEST_F(ReportsTest, TheMonitorsEventsReachTheStatisticsInArrivalOrderOnTheLooper) {
  const size_t before = reports_.lines.lines().size();
  // Capture open, playout open, capture start, playout start.
  for (int type : {1, 4, 2, 5}) {
    AudioDeviceMonitor::GetInstance()->onAudioDeviceEventReported(type, 0, 5);
  }
  Flush();
  std::vector<std::string> lines = reports_.lines.lines();
  lines.erase(lines.begin(), lines.begin() + before);
  EXPECT_EQ((std::vector<std::string>{"CollectAudioDeviceMsg 1 1 0 0 KivRTCSDKLooper",
                                      "CollectAudioDeviceMsg 1 2 0 0 KivRTCSDKLooper",
                                      "CollectAudioDeviceMsg 2 1 0 0 KivRTCSDKLooper",
                                      "CollectAudioDeviceMsg 2 2 0 0 KivRTCSDKLooper"}),
            lines);
}

TEST_F(ReportsTest, SharedKeysGoToTheReport) {
  sdk_->AddStatsEventKey8("trace-42");
  sdk_->AddStatsEventKey9("wifi");
  EXPECT_EQ((std::vector<std::string>{"SetTraceId trace-42", "SetNetworkAccessType wifi"}),
            reports_.lines.lines());
}

}  // namespace
