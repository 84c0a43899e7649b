#include "ua/api/sdk_impl/sdk_join_leave.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Every field of the direct join is filled from its own source field: each
// source holds a value no other field holds, and each flag of the join
// settings is set alone in one case so that two crossed flags show.
TEST(SdkJoinLeaveTest, DirectJoinRecordCopiesEveryFieldFromItsSource) {
  AuthInfo auth;
  auth.channel = "room-7";
  auth.user_id = "user-3";
  auth.appid = "app-5";
  auth.nonce = "nonce-11";
  auth.timestamp = 1700000000123u;
  auth.token = "token-13";
  auth.session = "session-17";
  auth.generate_session = true;
  auth.gslb = {"https://gslb-a.example", "https://gslb-b.example"};
  auth.gslbAddresses = {{"https://gslb-a.example", {"192.0.2.1"}}};
  auth.agent = {"wss://agent.example"};
  auth.agentAddresses = {{"wss://agent.example", {"198.51.100.9", "198.51.100.10"}}};
  auth.turnCredentialInfo = {"turn-user", "turn-secret"};
  auth.tcpTurn = true;
  auth.channelProfile = 1;

  JoinConfig config;
  config.display_name = "alice";
  config.channel_profile = 2;
  config.client_role = 3;

  const JoinDirectInfo info = SdkJoinLeave::MakeJoinDirectInfo(auth, config);
  EXPECT_EQ("room-7", info.room);
  EXPECT_EQ("user-3", info.userid);
  EXPECT_EQ("app-5", info.appid);
  EXPECT_EQ("nonce-11", info.nonce);
  EXPECT_EQ(1700000000123u, info.timestamp);
  EXPECT_EQ("token-13", info.token);
  EXPECT_EQ("session-17", info.session);
  EXPECT_FALSE(info.tokenSid);  // the session was generated, not the request's
  EXPECT_EQ(auth.gslb, info.gslb);
  EXPECT_EQ(auth.gslbAddresses, info.gslbAddresses);
  EXPECT_EQ(auth.agent, info.agent);
  EXPECT_EQ(auth.agentAddresses, info.agentAddresses);
  // The TURN credentials come with the join's answer, not from the request.
  EXPECT_EQ("", info.turnCredentialInfo.username);
  EXPECT_EQ("", info.turnCredentialInfo.password);
  EXPECT_TRUE(info.tcpTurn);
  EXPECT_EQ("alice", info.displayName);
  EXPECT_EQ(2, info.channelProfile);  // the join settings', not the record's
  EXPECT_EQ(3, info.clientRole);

  auth.generate_session = false;
  auth.tcpTurn = false;
  EXPECT_TRUE(SdkJoinLeave::MakeJoinDirectInfo(auth, config).tokenSid);
  EXPECT_FALSE(SdkJoinLeave::MakeJoinDirectInfo(auth, config).tcpTurn);

  struct Case {
    const char* name;
    bool JoinConfig::*setting;
    bool JoinDirectInfo::*field;
  } cases[] = {
      {"simulcast", &JoinConfig::simulcast, &JoinDirectInfo::downlinkSimulcastCamera},
      {"conf_flag", &JoinConfig::conf_flag, &JoinDirectInfo::subSuperStreamEnable},
      {"singlestream", &JoinConfig::singlestream, &JoinDirectInfo::enable1v1Singlestream},
      {"bwe_status_report", &JoinConfig::bwe_status_report,
       &JoinDirectInfo::enableBweStatusReport},
      {"adapt_nack_rs", &JoinConfig::adapt_nack_rs, &JoinDirectInfo::enableVideoAdaptNackRS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinConfig one;
    one.*c.setting = true;
    const JoinDirectInfo flags = SdkJoinLeave::MakeJoinDirectInfo(auth, one);
    for (const Case& other : cases) {
      EXPECT_EQ(other.field == c.field, flags.*other.field) << other.name;
    }
  }
}

}  // namespace
