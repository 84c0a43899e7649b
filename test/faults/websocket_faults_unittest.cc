// Faults of the WebSocket join: the agent of the room server fails the
// join-direct as scripted. A join that the agent refuses, cuts or leaves
// unanswered before it completes switches to the HTTP road and succeeds
// there; answers that come late or twice still make one join. Each ends with
// one join answer at the application and a service that leaves cleanly.
#include <stdlib.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"

namespace {

using kiv_test::ParticipantProcess;
using kiv_test::RoomServerProcess;

constexpr char kAgent[] = "127.0.0.1";

struct Case {
  const char* name;
  const char* fault;
  bool over_http;  // the join ended on the HTTP road
};

const Case kCases[] = {
    {"join refused by the agent", R"({"type": "join", "stage": "ws", "action": "code", "code": 7})",
     true},
    {"agent closes with 1011 on the join",
     R"({"type": "join", "stage": "ws", "action": "close1011"})", true},
    {"join unanswered until its time-out", R"({"type": "join", "stage": "ws", "action": "drop"})",
     true},
    {"join answered late", R"({"type": "join", "stage": "ws", "action": "delay", "delay": 1.5})",
     false},
    {"join answered twice", R"({"type": "join", "stage": "ws", "action": "duplicate"})", false},
};

// The agent serves on port 80 and the key endpoint on 443 inside a network
// namespace of the test's own; the applications trust the test's CA.
TEST(WebSocketFaultsTest, EachJoinFaultEndsInOneJoinAnswer) {
  kiv_test::ScopedNetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << ns.error();
  ASSERT_TRUE(ns.Run({"ip", "link", "set", "lo", "up"}));
  kiv_test::TestCa ca;
  ASSERT_TRUE(ca.Create({"agent.test"}));
  setenv("ROOM_WS_TLS_CERT", ca.server_cert_path().c_str(), 1);
  setenv("ROOM_WS_TLS_KEY", ca.server_key_path().c_str(), 1);
  RoomServerProcess room({"--hold", "1", "--port", "80"});
  unsetenv("ROOM_WS_TLS_CERT");
  unsetenv("ROOM_WS_TLS_KEY");
  ASSERT_TRUE(room.started());
  // The remote configuration that puts a service on the WebSocket road at
  // its next start.
  ASSERT_TRUE(room.Configure(R"({"adapt": {"config": {}, "user_specifed_group": {},
      "user_specified": {"enable_signal_mode": 4, "enable_signal_mode_permillage": 1000}}})"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kiv_test::ScopedTempDir logs;
    const ParticipantProcess::Options options{logs.path(), ca.ca_cert_path()};
    {
      ParticipantProcess first(options);  // stores the configuration
      ASSERT_TRUE(first.Join("config-room", "first", room.base_url(), {kAgent}));
      ASSERT_TRUE(first.WaitForEvent("join:0"));
      ASSERT_TRUE(first.Leave());
      ASSERT_TRUE(first.WaitForEvent("leave:0"));
      ASSERT_TRUE(first.Release());
    }
    ASSERT_TRUE(room.AddFault(c.fault));
    const size_t allocations = room.Requests("allocate").size();
    ParticipantProcess alice(options);
    ASSERT_TRUE(alice.ready());
    ASSERT_TRUE(alice.Join("fault-room", "alice", room.base_url(), {kAgent}));
    EXPECT_EQ("join:0", alice.WaitForEventPrefix("join:", 1, 20000));
    EXPECT_EQ(c.over_http ? allocations + 1 : allocations, room.Requests("allocate").size());
    ASSERT_TRUE(alice.Leave());
    EXPECT_TRUE(alice.WaitForEvent("leave:0"));
    EXPECT_EQ("", alice.WaitForEventPrefix("join:", 2, 100)) << "one join answer";
    EXPECT_TRUE(alice.Release());
    EXPECT_TRUE(alice.ServiceLeftovers().empty());
  }
}

}  // namespace
