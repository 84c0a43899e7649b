// Remote media enable and the state queries of the SDK core.
#include "gtest/gtest.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_stream_test_fixture.h"
#include "ua/provider/modules/provider_result_codes.h"

namespace {

using sdk_test::RemoteCamera;

class SdkRemoteMediaTest : public sdk_test::SdkStreamTest {};


TEST_F(SdkRemoteMediaTest, EnableNamesTheSubscriptionsOwnCallIdAndTrackLabel) {
  CreateAndJoin();
  // Without a subscription the stream lookup fails first, for video and audio alike.
  EXPECT_EQ(SDK_RESULT_NO_SUBSCRIBE_STREAM, sdk_->EnableRemoteVideo("remote-a", 0, true));
  EXPECT_EQ(SDK_RESULT_NO_SUBSCRIBE_STREAM, sdk_->EnableRemoteAudio("remote-a", true));
  // Subscribed, but its result (and the subscription's own call id) not there yet.
  ASSERT_EQ(0, sdk_->Subscribe("remote-a", RemoteCamera("A")));
  // The labels are known from the subscribe request already, so the lookup gets past them and
  // stops at the missing call id.
  EXPECT_EQ(SDK_RESULT_NO_SUBSCRIBE_CALL_ID, sdk_->EnableRemoteVideo("remote-a", 0, true));
  EXPECT_EQ(SDK_RESULT_NO_SUBSCRIBE_CALL_ID, sdk_->EnableRemoteAudio("remote-a", false));
  // Delivers the result by hand; "sub-a" is the call id that the provider calls below must carry.
  script_.listener->OnSubscribeResult(InvokeOf("Subscribe"), 0, "sub-a", "t");
  ASSERT_TRUE(listener_.WaitFor("OnSubscribeResult 0 remote-a"));

  struct Case {
    const char* name;
    // A callable, so that the request runs only after the loop has set the provider's code for its
    // row.
    std::function<int()> enable;
    int provider_code;
    int result;
    const char* provider_call;  // empty: the provider is not asked
  } cases[] = {
      {"large camera on", [&] { return sdk_->EnableRemoteVideo("remote-a", 0, true); }, 0, 0,
       "sub-a largeA 1"},
      {"large camera off", [&] { return sdk_->EnableRemoteVideo("remote-a", 0, false); }, 0, 0,
       "sub-a largeA 0"},
      {"audio off", [&] { return sdk_->EnableRemoteAudio("remote-a", false); }, 0, 0,
       "sub-a audioA 0"},
      {"provider refusal passes through",
       [&] { return sdk_->EnableRemoteAudio("remote-a", true); }, kNoPCClient, kNoPCClient,
       "sub-a audioA 1"},
      {"small camera not subscribed", [&] { return sdk_->EnableRemoteVideo("remote-a", 1, true); },
       0, SDK_RESULT_NO_TRACK_LABEL, ""},
      {"type 4 names no track", [&] { return sdk_->EnableRemoteVideo("remote-a", 4, true); }, 0,
       SDK_RESULT_NO_TRACK_LABEL, ""},
      {"negative type names no track",
       [&] { return sdk_->EnableRemoteVideo("remote-a", -1, true); }, 0, SDK_RESULT_NO_TRACK_LABEL, ""},
      {"another call id", [&] { return sdk_->EnableRemoteVideo("remote-b", 0, true); }, 0,
       SDK_RESULT_NO_SUBSCRIBE_STREAM, ""},
  };
  for (const Case& c : cases) {
    // The script counts calls over the whole test, so each row compares with the count just before
    // it.
    const int calls = script_.Count("SetRemoteMediaEnabled");
    script_.SetCode("SetRemoteMediaEnabled", c.provider_code);
    EXPECT_EQ(c.result, c.enable()) << c.name;
    const std::string expected = c.provider_call;
    // A row with an empty provider_call must leave the count as it was: those requests are refused
    // before the provider is reached.
    EXPECT_EQ(calls + (expected.empty() ? 0 : 1), script_.Count("SetRemoteMediaEnabled")) << c.name;
    if (!expected.empty()) {
      // The detail reads call id, track label, enable flag, so "sub-a largeA 0" switches the large
      // camera off.
      EXPECT_EQ(expected, script_.Last("SetRemoteMediaEnabled").detail) << c.name;
    }
  }
}

TEST_F(SdkRemoteMediaTest, StateQueriesOfUnknownStreamsAndTheTransport) {
  ASSERT_NE(nullptr, Create());
  struct Case {
    int type;
    // Types 1 to 4 give the type plus one. The neighbours 0 and 5, and the negative type, fall
    // back to 1.
    int state;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {-1, 1}};
  for (const Case& c : cases) EXPECT_EQ(c.state, sdk_->GetStreamState("nobody", c.type)) << c.type;
  EXPECT_EQ(1, sdk_->GetTransportStatus("any", 0));
  // An empty call id and a type of 9 get the same answer as the ordinary query above.
  EXPECT_EQ(1, sdk_->GetTransportStatus("", 9));
}

}  // namespace
