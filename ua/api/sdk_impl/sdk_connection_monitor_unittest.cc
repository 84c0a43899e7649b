#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_monitor_test_fixture.h"
#include "ua/provider/modules/participant_records.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/api/connection_flags.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

using sdk_test::kPublishCallId;
using sdk_test::kSubscribeCallId;
using webrtc::KivGlobalConfig;

const std::vector<std::string> kConnectionEvents = {"OnError", "OnConnectionChange"};
// The codes as the listener records them (decimal).
const std::string kConnectedTimeout = "OnError " + std::to_string(SDK_RESULT_ICE_CONNECTED_TIMEOUT) + " 0";
const std::string kFailedTimeout = "OnError " + std::to_string(SDK_RESULT_ICE_FAILED_TIMEOUT) + " 0";
const std::string kInterrupted = "OnError " + std::to_string(SDK_RESULT_NETWORK_INTERRUPTED) + " 0";

class ConnectionMonitorTest : public sdk_test::SdkMonitorTest {
 protected:
  void TearDown() override {
    SdkMonitorTest::TearDown();
    KivGlobalConfig::connect_to_which_rtc_ = KivGlobalConfig::kStandardRtc;
    SetSignalClientDisconnect(false);
  }
  void Ice(const std::string& call_id, int state) {
    script_.listener->OnConnectionChange(call_id, state);
    Settle();
  }
};

// One call's ICE reports at given times (ms after the first), then the clock
// runs on to 40 s: the time-outs of 10 s after "checking" and 30 s after
// "failed" report only what still holds when they run.
TEST_F(ConnectionMonitorTest, IceTimeoutsAndReconnectionStates) {
  struct Step {
    int64_t at_ms;
    int state;
  };
  struct Case {
    const char* name;
    const char* call_id;
    std::vector<Step> steps;
    std::vector<std::string> events;
  } cases[] = {
      {"checking then connected in time", kPublishCallId, {{0, 1}, {5000, 2}}, {}},
      {"stuck in checking", kPublishCallId, {{0, 1}}, {kConnectedTimeout}},
      {"checking twice, 3 s apart: two time-outs", kPublishCallId, {{0, 1}, {3000, 1}},
       {kConnectedTimeout, kConnectedTimeout}},
      {"first report failed", kSubscribeCallId, {{0, 4}},
       {kFailedTimeout, "OnConnectionChange 3"}},
      {"connected, disconnected, connected", kPublishCallId, {{0, 2}, {1000, 5}, {2000, 2}},
       {"OnConnectionChange 1", "OnConnectionChange 2"}},
      {"failed then connected before the time-out", kPublishCallId,
       {{0, 2}, {1000, 4}, {5000, 2}}, {"OnConnectionChange 1", "OnConnectionChange 2"}},
      {"completed is not connected for the failed time-out", kPublishCallId,
       {{0, 2}, {1000, 4}, {2000, 3}},
       {"OnConnectionChange 1", kFailedTimeout, "OnConnectionChange 3"}},
      {"a call that is no stream has no time-outs", "unknown-call", {{0, 1}, {100, 4}},
       {"OnConnectionChange 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinWithStreams();
    listener_.Clear();
    int64_t now = 0;
    for (const Step& step : c.steps) {
      Advance(step.at_ms - now);
      now = step.at_ms;
      Ice(c.call_id, step.state);
    }
    for (; now < 40000; now += 500) Advance(500);
    EXPECT_EQ(c.events, Events(kConnectionEvents));
    LeaveToIdle();
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
  }
}

TEST_F(ConnectionMonitorTest, AggregateOverCallsPrefersInterruptedThenFailed) {
  JoinWithStreams();
  Ice(kPublishCallId, 2);
  Ice(kSubscribeCallId, 2);
  listener_.Clear();
  Ice(kPublishCallId, 5);   // interrupted: aggregate 1
  Ice(kSubscribeCallId, 4);  // also interrupted: still 1
  Advance(30000);           // the subscription failed for good: 3, but one is interrupted
  EXPECT_EQ((std::vector<std::string>{"OnConnectionChange 1", kFailedTimeout}),
            Events(kConnectionEvents));
  Ice(kPublishCallId, 2);  // restored: the failed call decides
  EXPECT_EQ((std::vector<std::string>{"OnConnectionChange 1", kFailedTimeout,
                                      "OnConnectionChange 3"}),
            Events(kConnectionEvents));
  // A leave forgets the monitors and the aggregate: the next change starts from 0.
  LeaveToIdle();
  JoinToJoined();
  listener_.Clear();
  Ice(kPublishCallId, 2);
  Ice(kPublishCallId, 5);
  EXPECT_EQ(std::vector<std::string>{"OnConnectionChange 1"}, Events(kConnectionEvents));
}

// A call that goes away takes its monitors with it: the aggregate is
// reported again without it, and its pending time-outs never run.
TEST_F(ConnectionMonitorTest, RemovedCallsLeaveTheAggregate) {
  struct Case {
    const char* name;
    const char* call_id;
    std::function<void()> remove;
  } cases[] = {
      {"unsubscribe result", kSubscribeCallId,
       [this] {
         ASSERT_EQ(0, sdk_->Unsubscribe(sdk_test::kRemoteCallId));
         ASSERT_TRUE(script_.WaitFor("Unsubscribe"));
         script_.listener->OnUnsubscribeResult(script_.Last("Unsubscribe").invoke_id, 0,
                                               kSubscribeCallId, "t");
       }},
      {"participant unpublish", kSubscribeCallId,
       [this] {
         ParticipantCallInfo gone{"bob", "session-b", sdk_test::kRemoteCallId};
         ParticipantCallInfo* list[] = {&gone};
         script_.listener->OnParticipantUnpublishNotify(list, 1);
       }},
      {"unpublish result", kPublishCallId,
       [this] {
         ASSERT_EQ(0, sdk_->Unpublish());
         ASSERT_TRUE(script_.WaitFor("Unpublish"));
         script_.listener->OnUnpublishResult(script_.Last("Unpublish").invoke_id, 0,
                                             kPublishCallId, "t");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinWithStreams();
    listener_.Clear();
    Ice(c.call_id, 2);
    Ice(c.call_id, 5);
    Ice(c.call_id, 1);  // arms the 10 s time-out
    c.remove();
    Settle();
    Advance(40000);
    EXPECT_EQ((std::vector<std::string>{"OnConnectionChange 1", "OnConnectionChange 0"}),
              Events(kConnectionEvents));
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
  }
}

TEST_F(ConnectionMonitorTest, ZephrinModeReportsFailureAtOnceAndMonitorsNothing) {
  KivGlobalConfig::connect_to_which_rtc_ = KivGlobalConfig::kZephrinStandardRtc;
  JoinWithStreams();
  listener_.Clear();
  Ice(kPublishCallId, 4);
  EXPECT_EQ(std::vector<std::string>{kInterrupted}, Events(kConnectionEvents));
  Ice(kSubscribeCallId, 1);  // arms the 10 s time-out, which finds no monitored state
  Ice(kPublishCallId, 5);
  Ice(kPublishCallId, 2);
  Advance(40000);
  EXPECT_EQ(std::vector<std::string>{kInterrupted}, Events(kConnectionEvents));
}

// The first signalling status change of a burst arms one check; it reports
// a provisional loss 10 s later only while still joining or when the
// signalling reads disconnected, and a leave cancels it.
TEST_F(ConnectionMonitorTest, ProvisionalConnectionLossIsCheckedOncePerBurst) {
  ASSERT_NE(nullptr, Create());
  ASSERT_EQ(0, sdk_->JoinRoom(Request(), "alice"));
  ASSERT_TRUE(script_.WaitFor("Gslb"));
  script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
  ASSERT_TRUE(script_.WaitFor("JoinChannel"));
  Flush();
  ASSERT_EQ(SDK_STATE_JOINING, sdk_->state());
  for (int i = 0; i < 3; ++i) {
    script_.listener->OnConnectionStatusChange(2, i);
    Advance(1000);
  }
  // The status itself reaches the listener unchanged.
  EXPECT_EQ(1, listener_.Count("OnConnStatusChange 2 1"));
  Advance(6999);  // 9999 ms after the first change
  EXPECT_EQ(0, listener_.Count("OnConnectionChange 3"));
  Advance(1);
  EXPECT_EQ(1, listener_.Count("OnConnectionChange 3"));
  Advance(20000);
  EXPECT_EQ(1, listener_.Count("OnConnectionChange 3"));

  // Joined with the signalling connected: the check finds nothing to report.
  script_.listener->OnJoinRoomResult(script_.Last("JoinChannel").invoke_id, 0, "t");
  ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 0"));
  Flush();
  script_.listener->OnConnectionStatusChange(2, 7);
  Advance(10000);
  EXPECT_EQ(1, listener_.Count("OnConnectionChange 3"));

  // A leave within the 10 s cancels the check, even with the signalling down
  // when it would have run (the leave's reset clears the flag, so set it after).
  script_.listener->OnConnectionStatusChange(2, 8);
  Advance(5000);
  LeaveToIdle();
  SetSignalClientDisconnect(true);
  Advance(10000);
  EXPECT_EQ(1, listener_.Count("OnConnectionChange 3"));
  // Without the leave the same check reports (idle, signalling down).
  script_.listener->OnConnectionStatusChange(2, 9);
  Advance(10000);
  EXPECT_EQ(2, listener_.Count("OnConnectionChange 3"));
}

TEST_F(ConnectionMonitorTest, HeartbeatLossEndsTheConnectionOnce) {
  JoinWithStreams();
  listener_.Clear();
  ProviderErrorInfo heartbeat;
  heartbeat.code = kQuorixHeartbeatTimeout;
  heartbeat.message = "heartbeat timeout";
  script_.listener->OnError("", heartbeat);
  ASSERT_TRUE(listener_.WaitFor("OnConnStatusChange 5 2"));
  Flush();
  EXPECT_EQ(SDK_STATE_CONNECTION_LOST, sdk_->state());
  EXPECT_EQ(1, script_.Count("ClosePeerConnections"));
  const std::vector<std::string> events = Events({"OnError", "OnConnStatusChange"});
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(0u, events[0].rfind("OnError " + std::to_string(kQuorixHeartbeatTimeout) + " ", 0)) << events[0];
  EXPECT_EQ("OnConnStatusChange 5 2", events[1]);
  // A second loss, and any error while lost, is dropped.
  script_.listener->OnError("", heartbeat);
  script_.listener->OnMediaEvent(0x01030708);
  Settle();
  EXPECT_EQ(events, Events({"OnError", "OnConnStatusChange"}));
  EXPECT_EQ(1, script_.Count("ClosePeerConnections"));
}

TEST_F(ConnectionMonitorTest, ErrorsReachTheListenerWithTheirCode) {
  struct Case {
    const char* name;
    int code;
    int64_t data;
    const char* event;
  } cases[] = {
      {"a media event", 0x01030708, 0, "OnError 16975624 0"},
      {"a WebSocket server error after the join", kQuorixServerClosed1011, 42, "OnError 16908835 42"},
      {"another connection loss code", SDK_RESULT_CONNECTION_LOST, 0, "OnConnStatusChange 5 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, Create());
    JoinToJoined();
    sdk_->OnError(c.code, c.data);
    EXPECT_TRUE(listener_.WaitFor(c.event));
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
    listener_.Clear();
  }
}

TEST_F(ConnectionMonitorTest, WebSocketServerErrorWhileJoiningSwitchesToHttpAndJoinsAgain) {
  ASSERT_NE(nullptr, Create());
  ASSERT_EQ(0, sdk_->JoinRoom(Request(), "alice"));
  ASSERT_TRUE(script_.WaitFor("Gslb"));
  script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
  ASSERT_TRUE(script_.WaitFor("JoinChannel"));
  Flush();
  ASSERT_EQ(SDK_STATE_JOINING, sdk_->state());
  script_.listener->OnError("", ProviderErrorInfo{kQuorixServerClosed1011, "ws server error"});
  // The new join starts with a new allocation for the same request.
  ASSERT_TRUE(script_.WaitFor("Gslb", 2));
  Settle();
  EXPECT_EQ(1u, sdk_->signal_mode());
  EXPECT_EQ(21, KivGlobalConfig::signal_mode_.load());
  EXPECT_EQ("room1", script_.Last("Gslb").auth.channel);
  EXPECT_TRUE(Events({"OnError"}).empty());
}

TEST_F(ConnectionMonitorTest, ByeLeavesAtOnceAndTellsTheCode) {
  JoinWithStreams();
  script_.listener->OnByeMessage(-1234);
  ASSERT_TRUE(listener_.WaitFor("OnBye -1234"));
  ASSERT_TRUE(script_.WaitFor("LeaveChannelTimeout"));
  EXPECT_EQ(0, script_.Last("LeaveChannelTimeout").timeout_ms);
  EXPECT_EQ(SDK_STATE_LEAVING, sdk_->state());
}

TEST_F(ConnectionMonitorTest, StatusCheckRunsOnlyWhenJoined) {
  ASSERT_NE(nullptr, Create());
  script_.listener->OnCheckStatus();
  Settle();
  EXPECT_EQ(0, listener_.Count("onNetworkQualityChanged 1"));
  JoinToJoined();
  script_.listener->OnCheckStatus();
  Settle();
  // The local user's entry; the first check also hands the local status over.
  EXPECT_EQ(1, listener_.Count("onNetworkQualityChanged 1"));
  EXPECT_EQ(1, script_.Count("UpdateStatus"));
  KivGlobalConfig::SetLowPerformanceMode(2);
  script_.listener->OnCheckStatus();
  Settle();
  KivGlobalConfig::SetLowPerformanceMode(0);
  EXPECT_EQ(1, listener_.Count("onNetworkQualityChanged 1"));
}

// The status check warns the listener when the local network (signalling
// and ICE down) or the remote side (silent while subscribed) goes and comes
// back, once per change.
TEST_F(ConnectionMonitorTest, NetworkDisconnectsAndReturnsAreWarnedOnce) {
  JoinWithStreams();
  struct Step {
    const char* name;
    bool signalling_down;
    bool ice_down;
    bool remote_silent;
    std::vector<std::string> warnings;
  } steps[] = {
      {"all well", false, false, false, {}},
      {"local network lost", true, true, false, {"OnWarning 259 0"}},
      {"still lost", true, true, false, {}},
      {"local network back", false, true, false, {"OnWarning 261 0"}},
      {"remote side silent", false, false, true, {"OnWarning 260 0"}},
      {"remote side heard again", false, false, false, {"OnWarning 262 0"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    listener_.Clear();
    const int64_t now = rtc::TimeMillis();
    SetSignalClientDisconnect(step.signalling_down);
    SetIceDisconnectStartTime(step.ice_down ? now - 8001 : now);
    SetRemoteDisconnectStartTime(step.remote_silent ? now - 12001 : now);
    script_.listener->OnCheckStatus();
    Settle();
    EXPECT_EQ(step.warnings, Events({"OnWarning"}));
  }
  SetIceDisconnectStartTime(0);
  SetRemoteDisconnectStartTime(0);
}

}  // namespace
