#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_report_test_support.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

class LocalAudioTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    ASSERT_NE(nullptr, Create());
    stream_ = sdk_->stream_manager_for_testing()->GetPublishStream();
    ASSERT_NE(nullptr, stream_);
  }
  void TearDown() override {
    stream_.reset();
    SdkCoreTest::TearDown();
    webrtc::KivGlobalConfig::SetLocalAudioMuted(false);
    webrtc::KivGlobalConfig::SetMuteLocalAudioMode(1);
  }
  // A publication with audio, as a publish leaves the stream.
  void PublishAudio(const std::string& call_id) {
    SdkPublishConfig request;
    request.audio = true;
    PublishConfig config;
    ASSERT_EQ(0, stream_->ConvertPublishConfig(request, &config));
    stream_->SetLocalCallID(call_id);
  }

  sdk_test::ScopedRecordingStatsReport reports_;
  std::shared_ptr<SdkPublishStream> stream_;
};

TEST_F(LocalAudioTest, TheGlobalMuteIsStoredBeforeThePublicationIsChecked) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(SDK_RESULT_NO_TRACK_LABEL, sdk_->EnableLocalAudio(false, 2));
  EXPECT_TRUE(log.Contains("EnableLocalAudio---GetAudioTrackLabel Fail"));
  EXPECT_TRUE(webrtc::KivGlobalConfig::IsLocalAudioMuted());
  EXPECT_EQ(1, webrtc::KivGlobalConfig::GetMuteLocalAudioMode()) << "not stored on a refusal";

  PublishAudio("");
  EXPECT_EQ(SDK_RESULT_NO_PUBLISH_CALL_ID, sdk_->EnableLocalAudio(true, 2));
  EXPECT_TRUE(log.Contains("EnableLocalAudio---GetLocalCallID Fail"));
  EXPECT_FALSE(webrtc::KivGlobalConfig::IsLocalAudioMuted());
  EXPECT_EQ(0, script_.Count("SetLocalMediaEnabled"));
}

TEST_F(LocalAudioTest, APublishedAudioTrackIsSwitchedAndReported) {
  PublishAudio("pub-1");
  struct Case {
    bool enable;
    int mode, stored;
  };
  const Case cases[] = {{false, 0, 1}, {false, 1, 1}, {true, 2, 2}, {true, 7, 0}, {false, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enable) + " " + std::to_string(c.mode));
    EXPECT_EQ(0, sdk_->EnableLocalAudio(c.enable, c.mode));
    EXPECT_EQ(c.stored, webrtc::KivGlobalConfig::GetMuteLocalAudioMode());
    EXPECT_EQ(!c.enable, webrtc::KivGlobalConfig::IsLocalAudioMuted());
    EXPECT_EQ(std::string("pub-1 quorix_audio ") + (c.enable ? "1" : "0"),
              script_.Last("SetLocalMediaEnabled").detail);
    EXPECT_EQ(std::string("CollectMediaEnable pub-1||audio|0|") + (c.enable ? "1" : "0"),
              reports_.lines.lines().back());
  }
  script_.SetCode("SetLocalMediaEnabled", -1);
  EXPECT_EQ(0, sdk_->EnableLocalAudio(true, 1)) << "whatever the provider answers";
}

}  // namespace
