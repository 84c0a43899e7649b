// The shared report information a join hands the statistics before its
// requests go out: the identity of the stored credentials, the environment,
// the listener's device description and, after an allocation only, its load
// report; the join task first asks for the next event to go out at once.
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_report_test_support.h"

namespace {

class SdkReportIdentityTest : public sdk_test::SdkCoreTest {
 protected:
  // The lines of the shared information, the flush request first.
  std::vector<std::string> IdentityLines() {
    std::vector<std::string> lines;
    for (const std::string& line : reports_.lines.lines()) {
      for (const char* prefix : {"FlushNextEvent", "SetSharedInfo ", "SetEnvironment ",
                                 "CollectDeviceInfo ", "SetReportCallback "}) {
        if (line.compare(0, strlen(prefix), prefix) == 0) lines.push_back(line);
      }
    }
    return lines;
  }
  JoinRequestInfo WithSession() {
    JoinRequestInfo request = Request();
    request.session = "s1";
    return request;
  }

  sdk_test::ScopedRecordingStatsReport reports_;
};

constexpr char kDevice[] =
    R"(CollectDeviceInfo {"os_name":"Linux","os_version":"6.1","udid":"test-udid"})";

TEST_F(SdkReportIdentityTest, AllocationSharesIdentityEnvironmentDeviceAndLoad) {
  ASSERT_NE(nullptr,
            Create(R"({"user_specified_groupid":"g7","user_specified_environment":"PRE_RELEASE"})"));
  ASSERT_EQ(0, sdk_->JoinRoom(WithSession(), "alice"));
  ASSERT_TRUE(script_.WaitFor("Gslb"));
  Flush();
  EXPECT_EQ((std::vector<std::string>{
                "FlushNextEvent",
                "SetSharedInfo s1|room1|app1|user1|" + KivSDKInterfaceImpl::GetSDKVersion() + "|g7",
                "SetEnvironment PRE_RELEASE", kDevice, R"(SetReportCallback {"load":1})"}),
            IdentityLines());
}

TEST_F(SdkReportIdentityTest, DirectJoinSharesAllButTheLoadCallable) {
  ASSERT_NE(nullptr, Create(R"({"user_specified_signal_type":"WEBSOCKET"})"));
  ASSERT_EQ(0, sdk_->JoinRoom(WithSession(), "alice"));
  ASSERT_TRUE(script_.WaitFor("JoinChannelDirect"));
  Flush();
  EXPECT_EQ((std::vector<std::string>{
                "FlushNextEvent",
                "SetSharedInfo s1|room1|app1|user1|" + KivSDKInterfaceImpl::GetSDKVersion() + "|",
                "SetEnvironment RELEASE", kDevice}),
            IdentityLines());
}

}  // namespace
