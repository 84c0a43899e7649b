// Publish mode: single-stream while two are in the call, multi-stream for good
// from the third participant on.
#include "gtest/gtest.h"
#include "ua/api/sdk_impl/sdk_stream_test_fixture.h"

namespace {

constexpr int kSmallCamera = 1;

SdkPublishConfig BothCameras() {
  SdkPublishConfig config;
  config.camera_large = true;
  config.camera_small = true;
  config.audio = true;
  return config;
}

class SdkPublishModeTest : public sdk_test::SdkStreamTest {
 protected:
  void CreateAndJoinWithSingleStream(bool single_stream) {
    Store("VIDEO_INFO", single_stream ? R"({"enable_1v1_singlestream": true})" : "{}");
    CreateAndJoin();
  }
  // A participant-join notification from the provider with `participants` in the call.
  void Joined(int participants) {
    std::vector<ParticipantInfo> peers = {{"peer", "Peer", "peer-session"}};
    std::vector<ParticipantInfo*> pointers = {&peers[0]};
    const int reports = listener_.Count("OnParticipantJoinNotify 1 [peer,Peer,peer-session]");
    script_.listener->OnParticipantJoinNofity(pointers.data(), 1, participants);
    ASSERT_TRUE(listener_.WaitForCount("OnParticipantJoinNotify 1 [peer,Peer,peer-session]",
                                       reports + 1));
  }
  int SmallCameraEnabled(const char* operation) {
    return script_.Last(operation).publish->streams[0].video_tracks[kSmallCamera].enabled;
  }
};

TEST_F(SdkPublishModeTest, ThirdParticipantRepublishesTheSmallCameraOnce) {
  CreateAndJoinWithSingleStream(true);
  Published("pub-1", BothCameras());
  EXPECT_EQ(0, SmallCameraEnabled("Publish"));  // single-stream mode leaves it out
  Joined(2);
  EXPECT_EQ(0, script_.Count("Republish"));
  // The republish is asked for before the listener hears of the join.
  Joined(3);
  ASSERT_EQ(1, script_.Count("Republish"));
  EXPECT_EQ(1, SmallCameraEnabled("Republish"));
  script_.listener->OnRepublishResult(InvokeOf("Republish"), 0, "pub-1", "t");
  ASSERT_TRUE(listener_.WaitFor("OnRepublishResult 0 pub-1"));
  Joined(5);
  Joined(2);  // multi-stream mode stays
  EXPECT_EQ(1, script_.Count("Republish"));
  EXPECT_EQ(0, sdk_->UpdatePublishMode(7));
  // Later publications keep the small camera.
  ASSERT_EQ(0, sdk_->Republish(BothCameras()));
  EXPECT_EQ(1, SmallCameraEnabled("Republish"));
}

TEST_F(SdkPublishModeTest, NothingIsRepublishedWithoutTheSwitchOrALargeCamera) {
  struct Case {
    const char* name;
    bool single_stream;
    bool publish;
    SdkPublishConfig config;
    int update_result;
  } cases[] = {
      {"switch off", false, true, BothCameras(), -1},
      {"never published", true, false, BothCameras(), 0},
      {"no large camera asked for", true, true, sdk_test::CameraAndAudio(), 0},
  };
  cases[2].config.camera_large = false;
  cases[2].config.screen_share = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateAndJoinWithSingleStream(c.single_stream);
    if (c.publish) Published("pub-1", c.config);
    Joined(3);
    EXPECT_EQ(c.update_result, sdk_->UpdatePublishMode(4));
    EXPECT_EQ(0, script_.Count("Republish"));
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
  }
}

}  // namespace
