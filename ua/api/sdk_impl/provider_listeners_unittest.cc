/*
 * Checks what becomes of the provider's reports on their way to the SDK's listener, mainly which
 * texts are copied, in what order they arrive and on which thread. Most tests create a core
 * through the fixture, feed reports in through script_.listener or a message listener, and compare
 * the recorded events. As delivery happens on another thread, they wait for the last expected
 * event before comparing the whole list. CopyPublishers and TrackLabelToIndex are called directly,
 * without a core.
 */
#include "ua/api/sdk_impl/provider_event_listener_impl.h"
#include "ua/api/sdk_impl/provider_message_listener_impl.h"

#include <memory>
#include <set>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"

namespace {

using sdk_test::SdkCoreTest;

// Builds the array of pointers that the notifications take. The pointers lead into entries, so
// that vector must not grow or go away while they are in use.
template <typename Entry>
std::vector<Entry*> Pointers(std::vector<Entry>& entries) {
  std::vector<Entry*> pointers;
  for (Entry& e : entries) pointers.push_back(&e);
  return pointers;
}

TEST_F(SdkCoreTest, ParticipantNotificationsReachTheListenerAsCopies) {
  ASSERT_NE(nullptr, Create());
  ProviderEventListener* provider_side = script_.listener;
  // Created before the notifications are sent, so that it is there to catch their log lines.
  kiv_test::CapturingLogSink log;
  {
    std::vector<ParticipantInfo> peers = {{"u1", "d1", "s1"}, {"u2", "d2", "s2"}, {"u3", "d3", "s3"}};
    auto pointers = Pointers(peers);
    // The call comes from a thread of its own, which makes the later check of the delivering
    // thread's name meaningful.
    std::thread signalling([&] { provider_side->OnParticipantLeaveNotify(pointers.data(), 3); });
    signalling.join();
    peers.clear();  // the provider frees its entries once the call returns
  }
  std::vector<ParticipantSubscribeInfo> subscribers(1);
  subscribers[0].user_id = "sub-user";
  subscribers[0].session = "sub-session";
  subscribers[0].streams = {{"quorix_stream", "quorix_audio", "audio", "", ""}};
  auto sub_pointers = Pointers(subscribers);
  provider_side->OnParticipantSubscribeNotify(sub_pointers.data(), 1);
  std::vector<ParticipantInfo> gone = {{"x1", "", "x-session"}};
  auto gone_pointers = Pointers(gone);
  provider_side->OnParticipantUnsubscribeNotify(gone_pointers.data(), 1);
  // A null array with a count of 0 must arrive as null. Being the last report sent, it also marks
  // the point where the earlier ones have been delivered.
  provider_side->OnParticipantLeaveNotify(nullptr, 0);
  ASSERT_TRUE(listener_.WaitFor("OnParticipantLeaveNotify 0 null"));
  // The display names d1 to d3 are missing because leave copies only user id and session. The
  // subscriber's session stands in the second place, the others' in the third.
  EXPECT_EQ((std::vector<std::string>{
                "OnParticipantLeaveNotify 3 [u1,,s1] [u2,,s2] [u3,,s3]",
                "OnParticipantSubscribeNotify 1 [sub-user,sub-session,]",
                "OnParticipantUnsubscribeNotify 1 [x1,,x-session]", "OnParticipantLeaveNotify 0 null"}),
            listener_.events());
  for (const std::string& thread : listener_.threads()) EXPECT_EQ("KivRTCSDKLooper", thread);
  EXPECT_TRUE(log.Contains("OnParticipantLeaveNotify---feed_count=0"));
  EXPECT_TRUE(log.Contains(
      "OnParticipantSubscribeNotify---count=0, mslabel=quorix_stream, label=quorix_audio, "
      "type=audio, videoprofile="));
}

// The audio dynamic control's subscriber sets follow the subscribe and
// unsubscribe notifications, by the subscriber's session; its reset clears
// them.
TEST_F(SdkCoreTest, SubscriberSetsFollowTheSubscriptions) {
  ASSERT_NE(nullptr, Create());
  webrtc::AudioDynamicControlImpl* control = webrtc::ProcessAudioDynamicControl();
  // The control is shared by the whole process, so sessions left by other tests have to go first.
  control->Reset();
  // s-none starts in both sets, so its absence later proves that a subscriber without streams is
  // taken out, not merely never added.
  control->SetVideoSubscriber("s-none", true);
  control->SetAudioSubscriber("s-none", true);
  ProviderEventListener* provider_side = script_.listener;
  const SubscribedStreamInfo audio = {"quorix_stream", "quorix_audio", "audio", "", ""};
  const SubscribedStreamInfo video = {"quorix_stream", "quorix_video_camera_large", "video", "0", ""};
  std::vector<ParticipantSubscribeInfo> subscribers(3);
  subscribers[0].user_id = "u-both";
  subscribers[0].session = "s-both";
  subscribers[0].streams = {audio, video};
  subscribers[1].user_id = "u-audio";
  subscribers[1].session = "s-audio";
  subscribers[1].streams = {audio};
  subscribers[2].user_id = "u-none";
  subscribers[2].session = "s-none";
  auto pointers = Pointers(subscribers);
  provider_side->OnParticipantSubscribeNotify(pointers.data(), 3);
  using Set = std::set<std::string>;
  EXPECT_EQ(Set({"s-both"}), control->video_subscribers());
  EXPECT_EQ(Set({"s-audio", "s-both"}), control->audio_subscribers());

  // The vector is changed in place, so the pointers stay valid, and the count of 1 sends only
  // s-both again. It must leave the video set, while s-audio keeps its mark because this
  // notification doesn't mention it.
  subscribers[0].streams = {audio};  // the video subscription ended
  provider_side->OnParticipantSubscribeNotify(pointers.data(), 1);
  EXPECT_EQ(Set(), control->video_subscribers());
  EXPECT_EQ(Set({"s-audio", "s-both"}), control->audio_subscribers());
  std::vector<ParticipantInfo> gone = {{"u-audio", "", "s-audio"}};
  auto gone_pointers = Pointers(gone);
  provider_side->OnParticipantUnsubscribeNotify(gone_pointers.data(), 1);
  EXPECT_EQ(Set({"s-both"}), control->audio_subscribers());

  // Puts an entry back into the video set, so that the reset has something to clear in both sets.
  control->SetVideoSubscriber("s-both", true);
  control->Reset();
  EXPECT_EQ(Set(), control->video_subscribers());
  EXPECT_EQ(Set(), control->audio_subscribers());
}

TEST(ProviderEventListenerTest, PublishNotificationFillsTheTrackSlots) {
  auto publisher = std::make_unique<RemotePublisherInfo>();
  publisher->user_id = "p1";
  publisher->call_id = "call-p1";
  publisher->display = "Pat";
  publisher->session = "sess-p1";
  RemoteStreamInfo& stream = publisher->streams[0];
  stream.stream_label = "quorix_stream";
  stream.track_count = 5;
  // The fifth value is the track_toggle: 0 on the screen share track, 1 on the others. The order
  // of the tracks matters, since later ones can overwrite a slot.
  stream.tracks[0] = {"quorix_video_camera_small", "video", 1, 1, 1, "vp-small", ""};
  stream.tracks[1] = {"quorix_audio", "audio", 0, 0, 1, "", "ap-audio"};
  stream.tracks[2] = {"quorix_video_screen_share", "video", 1, 1, 0, "vp-screen", ""};
  stream.tracks[3] = {"some_other_video", "video", 1, 1, 1, "vp-other", ""};
  stream.tracks[4] = {"quorix_data", "data", 1, 1, 1, "", ""};
  RemotePublisherInfo* list[] = {publisher.get()};
  kiv_test::CapturingLogSink log;
  std::vector<PublishFeedInfo> feeds = ProviderEventListenerImpl::CopyPublishers(list, 1);
  ASSERT_EQ(1u, feeds.size());
  const PublishFeedInfo& f = feeds[0];
  EXPECT_EQ("p1", f.user_id);
  EXPECT_EQ("sess-p1", f.session);
  EXPECT_EQ("call-p1", f.call_id);
  EXPECT_EQ("Pat", f.display_name);
  EXPECT_EQ("quorix_stream", f.stream_label);
  EXPECT_EQ("quorix_video_camera_small", f.camera_small_track);
  EXPECT_EQ("vp-small", f.camera_small_profile);
  EXPECT_EQ("quorix_audio", f.audio_track);
  EXPECT_EQ("ap-audio", f.audio_profile);
  EXPECT_EQ("", f.screen_share_track);  // announced inactive
  EXPECT_EQ("some_other_video", f.camera_large_track);  // unknown labels land in the large slot
  EXPECT_EQ("", f.camera_super_track);
  EXPECT_TRUE(log.Contains("OnParticipantPublishNotify---is not the supported type:pTrack->type=data"));
  // The inactive screen share track is still logged, although its slot stays empty.
  EXPECT_TRUE(log.Contains(",track_toggle0,video_profile=vp-screen"));
  // A later camera-large track replaces the unknown one.
  stream.track_count = 5;
  // Takes the place of the data track at index 4, after the unknown video at index 3. Both aim for
  // the large slot, so the later one must win.
  stream.tracks[4] = {"quorix_video_camera_large", "video", 1, 1, 1, "vp-large", ""};
  feeds = ProviderEventListenerImpl::CopyPublishers(list, 1);
  EXPECT_EQ("quorix_video_camera_large", feeds[0].camera_large_track);
  EXPECT_EQ("vp-large", feeds[0].camera_large_profile);
}

TEST(ProviderEventListenerTest, TrackLabelIndexes) {
  struct Case {
    const char* label;
    int index;
  } cases[] = {{"quorix_audio", 0}, {"quorix_video_camera_super", 1},
               {"quorix_video_camera_large", 2}, {"quorix_video_camera_small", 3},
               {"quorix_video_screen_share", 4}, {"quorix_video_camera", 5}, {"", 5},
               {"QUORIX_AUDIO", 5}};
  for (const Case& c : cases) EXPECT_EQ(c.index, TrackLabelToIndex(c.label)) << c.label;
}

TEST_F(SdkCoreTest, SignallingStatusReachesTheListenerUnchanged) {
  ASSERT_NE(nullptr, Create());
  script_.listener->OnConnectionStatusChange(3, 1);
  // A negative status and a large reason must both pass through unaltered; the constant appears as
  // 16908812 in the event text.
  script_.listener->OnConnectionStatusChange(-7, kQuorixHeartbeatTimeout);
  ASSERT_TRUE(listener_.WaitFor("OnConnStatusChange -7 16908812"));
  EXPECT_EQ((std::vector<std::string>{"OnConnStatusChange 3 1", "OnConnStatusChange -7 16908812"}),
            listener_.events());
}

TEST_F(SdkCoreTest, ChannelMessagesReachTheListenerInOrderWithoutTheInvokeId) {
  ASSERT_NE(nullptr, Create());
  KivSDKInterfaceImpl* sdk = sdk_;
  ProviderMessageListenerImpl messages(sdk);
  std::thread signalling([&] {
    std::string content = "first";
    messages.OnMessage("tid-1", "text/plain", content);
    content = "changed";  // the task keeps its own copy
    messages.OnMessage("tid-2", "application/json", "");
    // 0x01020301 is 16909057 in decimal, the form the recorded event uses. The invoke id must not
    // appear in that event.
    messages.OnUplinkChannelMessage("invoke-secret-id", 0x01020301, "text/plain", "answer");
  });
  // After the join all three messages have been handed over and content is gone, so the events can
  // only come from copies.
  signalling.join();
  ASSERT_TRUE(listener_.WaitFor("OnUplinkChannelMessage 16909057|text/plain|answer"));
  EXPECT_EQ((std::vector<std::string>{"OnMessage tid-1|text/plain|first",
                                      "OnMessage tid-2|application/json|",
                                      "OnUplinkChannelMessage 16909057|text/plain|answer"}),
            listener_.events());
}

TEST_F(SdkCoreTest, TransportStatusIsAlwaysOne) {
  // A null listener is enough here, since the constructor only stores and logs it and
  // GetTransportStatus never touches it.
  ProviderEventListenerImpl events(nullptr);
  EXPECT_EQ(1, events.GetTransportStatus("any", 0));
  EXPECT_EQ(1, events.GetTransportStatus("", 7));
}

}  // namespace
