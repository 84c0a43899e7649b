// Participant notifications from the provider listener to the SDK listener:
// joins and publications as lists, an unpublication that takes the
// subscription and its parked operations with it, and status changes.
#include <thread>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_stream_test_fixture.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

using sdk_test::RemoteCamera;
using webrtc::KivGlobalConfig;

template <typename Entry>
std::vector<Entry*> Pointers(std::vector<Entry>& entries) {
  std::vector<Entry*> pointers;
  for (Entry& e : entries) pointers.push_back(&e);
  return pointers;
}

class SdkParticipantsTest : public sdk_test::SdkStreamTest {
 protected:
  // Raises the status notification of `statuses` (user id, status text) on
  // a thread of its own, as the provider does.
  void NotifyStatus(std::vector<ParticipantStatusInfo> statuses) {
    auto pointers = Pointers(statuses);
    std::thread signalling(
        [&] { script_.listener->OnParticipantStatusNotify(pointers.data(), pointers.size()); });
    signalling.join();
  }
};

TEST_F(SdkParticipantsTest, JoinAndPublishNotificationsReachTheListenerAsCopies) {
  ASSERT_NE(nullptr, Create());
  {
    std::vector<ParticipantInfo> peers = {
        {"u1", "d1", "s1"}, {"u2", "d2", "s2"}, {"u3", "d3", "s3"}};
    auto pointers = Pointers(peers);
    std::thread signalling(
        [&] { script_.listener->OnParticipantJoinNofity(pointers.data(), 3, 4); });
    signalling.join();
    peers.assign(3, ParticipantInfo{"freed", "freed", "freed"});  // the provider's entries go
  }
  script_.listener->OnParticipantJoinNofity(nullptr, 0, 1);
  {
    std::vector<RemotePublisherInfo> publishers(2);
    publishers[0].user_id = "p1";
    publishers[1].user_id = "p2";
    auto pointers = Pointers(publishers);
    script_.listener->OnParticipantPublishNotify(pointers.data(), 2);
  }
  ASSERT_TRUE(listener_.WaitForPrefix("OnParticipantPublishNotify"));
  EXPECT_EQ((std::vector<std::string>{"OnParticipantJoinNotify 3 [u1,d1,s1] [u2,d2,s2] [u3,d3,s3]",
                                      "OnParticipantJoinNotify 0 null",
                                      "OnParticipantPublishNotify 2 p1 p2"}),
            listener_.events());
  for (const std::string& thread : listener_.threads()) EXPECT_EQ("KivRTCSDKLooper", thread);
}

TEST_F(SdkParticipantsTest, UnpublishTakesTheSubscriptionAndItsParkedOperations) {
  CreateAndJoin();
  Subscribed("remote-a", "sub-a");
  ASSERT_EQ(0, sdk_->Resubscribe("remote-a", RemoteCamera("B")));
  const std::string resubscribe = InvokeOf("Resubscribe");
  ASSERT_EQ(SDK_RESULT_PARKED, sdk_->Unsubscribe("remote-a"));
  ASSERT_EQ(0, sdk_->Subscribe("remote-b", RemoteCamera()));
  ASSERT_EQ(SDK_RESULT_PARKED, sdk_->Resubscribe("remote-b", RemoteCamera("B")));
  const int subscribes = script_.Count("Subscribe");

  std::vector<ParticipantCallInfo> calls = {
      {"u-a", "s-a", "remote-a"}, {"u-b", "s-b", "remote-b"}, {"u-c", "s-c", "never-subscribed"}};
  auto pointers = Pointers(calls);
  script_.listener->OnParticipantUnpublishNotify(pointers.data(), 3);
  ASSERT_TRUE(listener_.WaitFor(
      "OnParticipantUnpublishNotify 3 [u-a,s-a,remote-a] [u-b,s-b,remote-b] "
      "[u-c,s-c,never-subscribed]"));
  // The parked operations never run.
  Advance(1000);
  EXPECT_EQ(0, script_.Count("Unsubscribe"));
  EXPECT_EQ(1, script_.Count("Resubscribe"));
  // Both call ids are free and unsubscribed: a new subscribe goes out at once.
  EXPECT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera()));
  EXPECT_EQ(0, sdk_->Subscribe("remote-b", RemoteCamera()));
  EXPECT_EQ(subscribes + 2, script_.Count("Subscribe"));
  // The dropped resubscribe's late result is not heard of and does not end
  // the new subscribe.
  const size_t before = listener_.events().size();
  script_.listener->OnResubscribeResult(resubscribe, 0, "sub-a", "t");
  Flush();
  EXPECT_TRUE(EventsFrom(before).empty()) << testing::PrintToString(EventsFrom(before));
  EXPECT_EQ(SDK_RESULT_PARKED, sdk_->Subscribe("remote-a", RemoteCamera()));
}

TEST_F(SdkParticipantsTest, StatusNotificationsReportTheUsersWhoseStatusChanged) {
  ASSERT_NE(nullptr, Create());
  const int low_performance_mode = KivGlobalConfig::GetLowPerformanceMode();
  kiv_test::CapturingLogSink log;
  // Bits 0 and 2 (microphone and camera open), then bit 0 alone, bit 2 alone.
  NotifyStatus({{"0000000000000005", "bob"}, {"0000000000000001", "carol"}});
  NotifyStatus({{"0000000000000005", "bob"}, {"0000000000000001", "carol"}});  // unchanged
  NotifyStatus({{"0000000000000005", "bob"}, {"0000000000000004", "carol"}});
  KivGlobalConfig::SetLowPerformanceMode(low_performance_mode | 4);
  NotifyStatus({{"0000000000000020", "bob"}});  // switched off: no effect at all
  KivGlobalConfig::SetLowPerformanceMode(low_performance_mode & ~4);
  NotifyStatus({{"0000000000000020", "bob"}});
  KivGlobalConfig::SetLowPerformanceMode(low_performance_mode);
  ASSERT_TRUE(listener_.WaitFor("OnParticipantStatusNotify 1 bob:000001"));
  EXPECT_EQ((std::vector<std::string>{"OnParticipantStatusNotify 2 bob:101000 carol:100000",
                                      "OnParticipantStatusNotify 1 carol:001000",
                                      "OnParticipantStatusNotify 1 bob:000001"}),
            listener_.events());
  // An accepted entry is paired with its own user's record, not with the
  // record at its position in the notification.
  EXPECT_TRUE(log.Contains(
      " OnParticipantStatusNotify, user_id=carol,index=0,status_info=0000000000000004"));
  EXPECT_FALSE(log.Contains("user_id=carol,index=0,status_info=0000000000000005"));
}

}  // namespace
