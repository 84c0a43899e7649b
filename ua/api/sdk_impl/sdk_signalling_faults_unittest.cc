// The SDK core over the real media provider and HTTP signalling, joining at a
// room server scripted to fail. Each fault that ends in a signalling time-out
// runs on the fake clock and must end in the time-out's code at the listener,
// with the SDK idle again; a server that goes silent under a joined
// participant ends in the connection loss.
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/media_provider_adapter.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/base/http_dns.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_signal_session_impl.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

constexpr int64_t kStartNanos = 5000LL * 1000 * 1000 * 1000;  // 5000 s

JoinRequestInfo RequestFor(const kiv_test::RoomServerProcess& room) {
  JoinRequestInfo request;
  request.channel = "room-faults";
  request.user_id = "user-faults";
  request.appid = "app-faults";
  request.nonce = "NONCE-FAULTS";
  request.token = "TOKEN-FAULTS";
  request.gslb = {room.base_url()};
  request.timestamp = 1700000000;
  return request;
}

// One participant's SDK core in this process, on the fake clock.
class SdkSignallingFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KivSDKInterfaceImpl::SetLogRootPath(root_.path());
    SetSdkMediaProviderFactory(&CreateMediaProviderAdapter);
    InstallQuorixHttpSession();
  }
  void TearDown() override {
    SetSdkMediaProviderFactory(nullptr);
    SetHttpDnsSettings({});
  }

  // Moves the clock on in quarter seconds until the join is answered; the
  // fake milliseconds that took, from the first send. Each step gives the
  // threads a moment (real time) to run what fell due.
  int64_t AdvanceUntilJoinAnswered() {
    const int64_t start = rtc::TimeMillis();
    while (rtc::TimeMillis() - start < 60000) {
      clock_.AdvanceTimeMillis(250);
      if (listener_.WaitForPrefix("OnJoinChannelResult ", 20)) break;
    }
    return rtc::TimeMillis() - start;
  }

  // Waits (real time) until the request of `type` has left: the server saw
  // it, or the server died under it.
  static bool WaitForFirstSend(const kiv_test::RoomServerProcess& room, const std::string& type,
                               const kiv_test::CapturingLogSink& log) {
    const int64_t deadline = rtc::SystemTimeMillis() + 10000;
    while (rtc::SystemTimeMillis() < deadline) {
      if (!room.WaitForRequests(type, 1, 200).empty() || log.Contains("Quorix Transport Error:")) {
        return true;
      }
    }
    return false;
  }

  // Ends the SDK core also when a test stops at a failed assertion, so the
  // next test can create its own.
  using SdkCore = std::unique_ptr<KivSDKInterfaceImpl, void (*)(KivSDKInterfaceImpl*)>;
  SdkCore CreateSdk() {
    return SdkCore(KivSDKInterfaceImpl::Create(&listener_, "{}", nullptr, nullptr),
                   &KivSDKInterfaceImpl::Destroy);
  }

  rtc::ScopedFakeClock clock_{kStartNanos};
  kiv_test::ScopedTempDir root_;
  sdk_test::RecordingListener listener_;
};

TEST_F(SdkSignallingFaultsTest, UnansweredRequestsOfTheJoinEndInTheirTimeOutCodes) {
  struct Case {
    const char* name;
    const char* type;
    const char* fault;
    int code;                 // at OnJoinChannelResult
    const char* conn_status;  // the failure's connection status
  } cases[] = {
      {"allocation lost", "allocate", R"({"type": "allocate", "action": "drop", "count": -1})", kQuorixGslbTimeout,
       "OnConnStatusChange 5 6"},
      {"server dies on the allocation", "allocate", R"({"type": "allocate", "action": "exit"})", kQuorixGslbTimeout,
       "OnConnStatusChange 5 6"},
      {"allocation answered with error pages only", "allocate",
       R"({"type": "allocate", "action": "http500", "count": -1})", kQuorixGslbTimeout,
       "OnConnStatusChange 5 6"},
      {"join lost", "join", R"({"type": "join", "action": "drop", "count": -1})", kQuorixJoinTimeout,
       "OnConnStatusChange 5 8"},
      {"join acknowledged, final answer lost", "join",
       R"({"type": "join", "stage": "final", "action": "drop"})", kQuorixJoinTimeout,
       "OnConnStatusChange 5 8"},
      {"server dies on the join", "join", R"({"type": "join", "action": "exit"})", kQuorixJoinTimeout,
       "OnConnStatusChange 5 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv_test::RoomServerProcess room({"--hold", "0.2"});
    ASSERT_TRUE(room.started());
    const std::string service = "127.0.0.1:" + std::to_string(room.port());
    SetHttpDnsSettings({{service, service, service, service}, "acct"});
    ASSERT_TRUE(room.AddFault(c.fault));
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    listener_.Clear();
    SdkCore sdk = CreateSdk();
    ASSERT_NE(nullptr, sdk);
    EXPECT_EQ(0, sdk->JoinRoom(RequestFor(room), "faulty"));
    ASSERT_TRUE(WaitForFirstSend(room, c.type, log));
    const int64_t waited = AdvanceUntilJoinAnswered();
    ASSERT_TRUE(listener_.WaitForPrefix("OnJoinChannelResult ", 10000));
    // Sent four times, given up 30 s after the first send.
    EXPECT_TRUE(log.Contains(",_responseTimeoutsIndex=3"));
    EXPECT_GE(waited, 30000);
    EXPECT_LE(waited, 32000);
    EXPECT_EQ(1, listener_.Count("OnJoinChannelResult " + std::to_string(c.code)))
        << ::testing::PrintToString(listener_.events());
    EXPECT_TRUE(listener_.WaitFor(c.conn_status));
    EXPECT_EQ(SDK_STATE_IDLE, sdk->state());
    sdk.reset();
    EXPECT_EQ("OnSDKDestroyed", listener_.events().back());
  }
}

// The server goes silent under a joined participant: 100 s without an
// answer end the signalling, the SDK core reports the connection as lost
// once, and the application can still leave.
TEST_F(SdkSignallingFaultsTest, SilentServerWhileJoinedEndsInConnectionLoss) {
  kiv_test::RoomServerProcess room({"--hold", "0.2"});
  ASSERT_TRUE(room.started());
  const std::string service = "127.0.0.1:" + std::to_string(room.port());
  SetHttpDnsSettings({{service, service, service, service}, "acct"});
  SdkCore sdk = CreateSdk();
  ASSERT_NE(nullptr, sdk);
  EXPECT_EQ(0, sdk->JoinRoom(RequestFor(room), "silenced"));
  ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 0", 10000));
  // One poll is held at a time while the clock stands, so the first poll
  // after the count below comes once the held one is answered, or at once.
  // Counted before the fault: a poll that comes between the fault and a
  // later count is silenced, and no poll would follow it.
  const size_t polls = room.Requests("polling").size();
  ASSERT_TRUE(room.AddFault(R"({"type": "polling", "action": "silence", "count": -1})"));
  ASSERT_GT(room.WaitForRequests("polling", polls + 1, 9000).size(), polls);
  for (int second = 0; second < 99; ++second) clock_.AdvanceTimeMillis(1000);
  EXPECT_EQ(0, listener_.Count("OnConnStatusChange 5 2")) << "lost before 100 s";
  // A loaded machine may run the signalling's checks later than the clock
  // moved, and may even take in the last answer only after the jump above,
  // which starts the 100 s anew: go on in steps, giving the threads a moment
  // each, until the loss.
  const std::string lost = "OnError " + std::to_string(kQuorixHeartbeatTimeout) + " ";
  bool reported = false;
  for (int step = 0; step < 150 && !reported; ++step) {
    clock_.AdvanceTimeMillis(1000);
    reported = listener_.WaitForPrefix(lost, 200);
  }
  ASSERT_TRUE(reported) << ::testing::PrintToString(listener_.events());
  EXPECT_TRUE(listener_.WaitFor("OnConnStatusChange 5 2"));
  EXPECT_EQ(SDK_STATE_CONNECTION_LOST, sdk->state());
  sdk->LeaveChannel();
  EXPECT_TRUE(listener_.WaitFor("OnLeaveChannelResult 0", 10000))
      << ::testing::PrintToString(listener_.events());
  EXPECT_EQ(1, listener_.Count("OnConnStatusChange 5 2"));
}

}  // namespace
