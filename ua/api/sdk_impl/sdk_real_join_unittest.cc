// The SDK core over the real media provider and HTTP signalling, joining and
// leaving a room of the loopback room server.
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/media_provider_adapter.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/base/http_dns.h"

namespace {

TEST(SdkRealJoinTest, JoinThroughTheRealProviderEndsInItsResult) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  const std::string service = "127.0.0.1:" + std::to_string(room.port());
  SetHttpDnsSettings({{service, service, service, service}, "acct"});
  kiv_test::ScopedTempDir root;
  KivSDKInterfaceImpl::SetLogRootPath(root.path());
  SetSdkMediaProviderFactory(&CreateMediaProviderAdapter);
  kiv_test::CapturingLogSink log(rtc::LS_SENSITIVE);
  sdk_test::RecordingListener listener;
  KivSDKInterfaceImpl* sdk = KivSDKInterfaceImpl::Create(&listener, "{}", nullptr, nullptr);
  ASSERT_NE(nullptr, sdk);
  JoinRequestInfo request;
  request.channel = "room-real";
  request.user_id = "user-real";
  request.appid = "app-real";
  request.nonce = "NONCE-REAL-3141";
  request.token = "TOKEN-REAL-2718";
  request.gslb = {room.base_url()};
  request.timestamp = 1700000000;
  EXPECT_EQ(0, sdk->JoinRoom(request, "real"));
  ASSERT_TRUE(listener.WaitForPrefix("OnJoinChannelResult ", 20000));
  std::string result;
  for (const std::string& e : listener.events()) {
    if (e.rfind("OnJoinChannelResult ", 0) == 0) result = e;
  }
  if (result == "OnJoinChannelResult 0") {
    EXPECT_EQ(SDK_STATE_JOINED, sdk->state());
    EXPECT_EQ(1u, room.Requests("allocate").size());
    EXPECT_EQ(1u, room.Requests("join").size());
    sdk->LeaveChannel();
    EXPECT_TRUE(listener.WaitFor("OnLeaveChannelResult 0", 20000));
  } else {
    // A program without the HTTP signalling stack: the provider reports the
    // allocation as not sent, and the join ends there.
    EXPECT_EQ("OnJoinChannelResult 16909057", result);
    EXPECT_TRUE(listener.WaitFor("OnConnStatusChange 5 6"));
    EXPECT_EQ(SDK_STATE_IDLE, sdk->state());
  }
  KivSDKInterfaceImpl::Destroy(sdk);
  EXPECT_EQ("OnSDKDestroyed", listener.events().back());
  SetSdkMediaProviderFactory(nullptr);
  SetHttpDnsSettings({});
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("NONCE-REAL-3141")) << line;
    EXPECT_EQ(std::string::npos, line.find("TOKEN-REAL-2718")) << line;
  }
}

}  // namespace
