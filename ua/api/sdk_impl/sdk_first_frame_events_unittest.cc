// First packet, first frame and resolution events of the provider as the
// SDK listener hears them.
#include "gtest/gtest.h"
#include "ua/api/sdk_impl/sdk_stream_test_fixture.h"

namespace {

class SdkFirstFrameEventsTest : public sdk_test::SdkStreamTest {};

TEST_F(SdkFirstFrameEventsTest, ReceivedTracksAreReportedUnderTheSubscribedRemoteCallId) {
  CreateAndJoin();
  Subscribed("remote-a", "sub-a");
  const size_t before = listener_.events().size();
  ProviderEventListener* provider = script_.listener;
  provider->OnFirstPacketReceived("sub-a", "stream", "audio", 120, "invoke-1");
  provider->OnFirstFrameReceived("sub-a", "stream", "large", 33, "invoke-1");
  provider->OnResolutionChange("sub-a", "stream", "large", 1280, 720);
  // A call id that no subscription carries as its own is reported with an empty remote id.
  provider->OnFirstPacketReceived("sub-unknown", "stream", "audio", 7, "invoke-2");
  provider->OnResolutionChange("remote-a", "stream", "large", 640, 360);
  ASSERT_TRUE(listener_.WaitForPrefix("OnResolutionChange  stream large 640x360"));
  EXPECT_EQ((std::vector<std::string>{"OnFirstPacketReceived remote-a stream audio 120",
                                      "OnFirstFrameReceived remote-a stream large 33",
                                      "OnResolutionChange remote-a stream large 1280x720",
                                      "OnFirstPacketReceived  stream audio 7",
                                      "OnResolutionChange  stream large 640x360"}),
            EventsFrom(before));
}

TEST_F(SdkFirstFrameEventsTest, FirstPacketSentIsReportedForPublishedTracksOnly) {
  CreateAndJoin();
  ProviderEventListener* provider = script_.listener;
  // Nothing published yet: no track is announced.
  provider->OnFirstPacketSent("pub-1", "quorix_stream", "quorix_audio", 1, "invoke-0");
  Flush();
  Published("pub-1");  // camera large and audio
  const size_t before = listener_.events().size();
  struct Case {
    const char* stream_label;
    const char* track_label;
    bool reported;
  } cases[] = {{"quorix_stream", "quorix_audio", true},
               {"quorix_stream", "quorix_video_camera_large", true},
               {"quorix_stream", "quorix_video_screen_share", false},
               {"other_stream", "quorix_audio", false},
               {"quorix_stream", "quorix_video_camera_small", false}};
  std::vector<std::string> expected;
  int value = 10;
  for (const Case& c : cases) {
    provider->OnFirstPacketSent("pub-1", c.stream_label, c.track_label, ++value, "invoke-1");
    if (c.reported) {
      expected.push_back(std::string("OnFirstPacketSent pub-1 ") + c.stream_label + " " +
                         c.track_label + " " + std::to_string(value));
    }
  }
  provider->OnResolutionChange("end", "", "", 0, 0);  // marks the end of the sequence
  ASSERT_TRUE(listener_.WaitForPrefix("OnResolutionChange "));
  expected.push_back("OnResolutionChange    0x0");
  EXPECT_EQ(expected, EventsFrom(before));
  for (const std::string& event : listener_.events()) {
    EXPECT_NE("OnFirstPacketSent pub-1 quorix_stream quorix_audio 1", event);
  }
}

}  // namespace
