// The results of the stream operations as the SDK core handles them: the
// configurations they report, the results it drops, and how a key whose
// result never comes is released.
#include "gtest/gtest.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_stream_test_fixture.h"
#include "ua/provider/modules/provider_result_codes.h"

namespace {

using sdk_test::CameraAndAudio;
using sdk_test::RemoteCamera;

// The tests call sdk_, answer for the provider through script_.listener and read what the
// application would hear from listener_ as lines of text.
class SdkStreamResultsTest : public sdk_test::SdkStreamTest {};


TEST_F(SdkStreamResultsTest, SubscribeSideReportsTheRequestedAndTheAppliedConfiguration) {
  CreateAndJoin();
  // A configuration in its text form has five fields between bars. RemoteCamera("A") fills the
  // first three from its suffix, and none is the form of a default configuration.
  const std::string a = "[streamA|audioA|largeA||]", b = "[streamB|audioB|largeB||]",
                    c = "[streamC|audioC|largeC||]", none = "[||||]";
  Subscribed("remote-a", "sub-a", RemoteCamera("A"));
  // A failed resubscribe keeps the applied configuration and the subscription.
  ASSERT_EQ(0, sdk_->Resubscribe("remote-a", RemoteCamera("B")));
  // The code serves only as some non-zero result; SubscribeResultTask tests for zero alone.
  script_.listener->OnResubscribeResult(InvokeOf("Resubscribe"), kPublishInProgress, "sub-a", "t");
  ASSERT_TRUE(listener_.WaitForPrefix("OnResubscribeResult " + std::to_string(kPublishInProgress)));
  ASSERT_EQ(0, sdk_->Resubscribe("remote-a", RemoteCamera("C")));
  EXPECT_EQ("sub-a", script_.Last("Resubscribe").detail);
  script_.listener->OnResubscribeResult(InvokeOf("Resubscribe"), 0, "sub-a", "t");
  ASSERT_TRUE(listener_.WaitFor("OnResubscribeResult 0 remote-a"));
  // A failed first subscribe reports a default applied configuration and
  // removes the subscription, so the next subscribe starts afresh.
  ASSERT_EQ(0, sdk_->Subscribe("remote-b", RemoteCamera("A")));
  script_.listener->OnSubscribeResult(InvokeOf("Subscribe"), kPublishInProgress, "sub-b", "t");
  ASSERT_TRUE(listener_.WaitFor("OnSubscribeResult " + std::to_string(kPublishInProgress) + " remote-b"));
  // Returning 0 rather than SDK_RESULT_PARKED shows that the failed result freed the key. This
  // call gets no answer, so it adds no line to the reports.
  ASSERT_EQ(0, sdk_->Subscribe("remote-b", RemoteCamera("B")));
  // An unsubscribe forgets what was applied.
  ASSERT_EQ(0, sdk_->Unsubscribe("remote-a"));
  EXPECT_EQ("sub-a", script_.Last("Unsubscribe").detail);
  script_.listener->OnUnsubscribeResult(InvokeOf("Unsubscribe"), 0, "sub-a", "t");
  ASSERT_TRUE(listener_.WaitFor("OnUnsubscribeResult 0 remote-a"));
  // Refused on purpose below: had the unsubscribe left C applied, the report would show it in
  // place of the default configuration.
  ASSERT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera("C")));
  script_.listener->OnSubscribeResult(InvokeOf("Subscribe"), kPublishInProgress, "sub-a2", "t");
  ASSERT_TRUE(listener_.WaitForCount("OnSubscribeResult " + std::to_string(kPublishInProgress) + " remote-a", 1));

  std::vector<std::string> reports;
  for (const std::string& event : listener_.events()) {
    if (event.find("Result2 ") != std::string::npos) reports.push_back(event);
  }
  const std::string refused = std::to_string(kPublishInProgress);
  // Request and applied stand side by side: A is accepted (A, A), B refused (B, A), C accepted (C,
  // C). The refusals for remote-b, and for remote-a after its unsubscribe, have nothing applied
  // before them.
  EXPECT_EQ((std::vector<std::string>{
                "OnSubscribeResult2 0 remote-a " + a + " " + a,
                "OnResubscribeResult2 " + refused + " remote-a " + b + " " + a,
                "OnResubscribeResult2 0 remote-a " + c + " " + c,
                "OnSubscribeResult2 " + refused + " remote-b " + a + " " + none,
                "OnSubscribeResult2 " + refused + " remote-a " + c + " " + none}),
            reports);
  // Each "2" form comes right before its plain result.
  const std::vector<std::string> events = listener_.events();
  // rfind with position 0 serves as a prefix test. The bound is asserted before events[i + 1] is
  // read, since a "2" form as the last event would otherwise index past the end.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].rfind("OnSubscribeResult2 ", 0) == 0) {
      ASSERT_LT(i + 1, events.size());
      EXPECT_EQ(0u, events[i + 1].rfind("OnSubscribeResult ", 0)) << events[i + 1];
    }
  }
}

TEST_F(SdkStreamResultsTest, ResultsArrivingWhileLeavingAreDropped) {
  CreateAndJoin();
  Published("pub-1");
  ASSERT_EQ(0, sdk_->Republish(CameraAndAudio()));
  const std::string republish = InvokeOf("Republish");
  ASSERT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera()));
  const std::string subscribe = InvokeOf("Subscribe");
  const size_t before = listener_.events().size();
  sdk_->LeaveChannel();
  ASSERT_TRUE(script_.WaitFor("LeaveChannel"));
  Flush();
  ASSERT_EQ(SDK_STATE_LEAVING, sdk_->state());
  script_.listener->OnRepublishResult(republish, 0, "pub-1", "t");
  script_.listener->OnSubscribeResult(subscribe, 0, "sub-a", "t");
  // The invoke id is arbitrary, as the state check comes before anything is looked up.
  script_.listener->OnUnpublishResult("any", 0, "pub-1", "t");
  // Without the flush an empty list could mean that the result tasks had not run yet.
  Flush();
  EXPECT_TRUE(EventsFrom(before).empty()) << testing::PrintToString(EventsFrom(before));
  script_.listener->OnLeaveChannelResult(InvokeOf("LeaveChannel"), 0, "t");
  ASSERT_TRUE(listener_.WaitFor("OnLeaveChannelResult 0"));
  // Only the leave is heard of, with its connection status.
  EXPECT_EQ((std::vector<std::string>{"OnConnStatusChange 1 10", "OnLeaveChannelResult 0"}),
            EventsFrom(before));
}

TEST_F(SdkStreamResultsTest, ResultOfAnUnknownInvokeIdLeavesTheKeyToTheResultTimeOut) {
  CreateAndJoin();
  const size_t joined = listener_.events().size();
  ASSERT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera("A")));
  const std::string first = InvokeOf("Subscribe");
  ASSERT_EQ(SDK_RESULT_PARKED, sdk_->Subscribe("remote-a", RemoteCamera("B")));
  // An unknown invoke id yields no remote call id, so the task neither calls the listener nor
  // resumes the parked subscribe.
  script_.listener->OnSubscribeResult("unknown-invoke", 0, "sub-x", "t");
  // One millisecond short of the limit nothing may have happened yet; the single one added below
  // completes it.
  Advance(kStreamResultTimeoutMs - 1);
  EXPECT_TRUE(EventsFrom(joined).empty()) << testing::PrintToString(EventsFrom(joined));
  EXPECT_EQ(1, script_.Count("Subscribe"));
  // The time-out reports the first subscribe and the parked one starts.
  Advance(1);
  // 16974606 is 0x0103030E in decimal.
  ASSERT_TRUE(listener_.WaitFor("OnSubscribeResult 16974606 remote-a"));
  Advance(100);
  ASSERT_EQ(2, script_.Count("Subscribe"));
  EXPECT_EQ("streamB", script_.Last("Subscribe").subscribe->streams[0].stream_label);
  // The first one's late result cannot end the second.
  const size_t before = listener_.events().size();
  // SubscribeResultTask would call the listener for an invoke id it can still look up, so the
  // silence checked below shows that the first id was forgotten by the time its result came.
  script_.listener->OnSubscribeResult(first, 0, "sub-a", "t");
  Flush();
  EXPECT_TRUE(EventsFrom(before).empty()) << testing::PrintToString(EventsFrom(before));
  // Still parked, so the second subscribe holds the key.
  EXPECT_EQ(SDK_RESULT_PARKED, sdk_->Subscribe("remote-a", RemoteCamera("C")));
}

}  // namespace
