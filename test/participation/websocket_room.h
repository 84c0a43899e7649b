#ifndef TEST_PARTICIPATION_WEBSOCKET_ROOM_H_
#define TEST_PARTICIPATION_WEBSOCKET_ROOM_H_

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <json/json.h>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/test_ca.h"

namespace kiv_test {

// The room server with its WebSocket agent, for applications on the
// WebSocket road. The agent and key URLs name no port, so the server serves
// its agent on port 80 and the key endpoint on 443 inside a network namespace
// of its own (entered by the constructing thread, left by the destructor);
// the applications trust the room's CA through a mount namespace of their
// own. A service takes the WebSocket road when the remote configuration it
// stored on an earlier start says so:
//
//   kiv_test::WebSocketRoom ws;
//   if (!ws.namespace_ok()) GTEST_SKIP() << ws.error();
//   ASSERT_TRUE(ws.Start()) << ws.error();
//   ParticipantProcess::Options options;
//   ASSERT_TRUE(ws.PrepareWebSocketStart(logs.path(), &options));
//   ParticipantProcess alice(options);
//   alice.Join("room", "alice", ws.room().base_url(), {WebSocketRoom::kAgent});
class WebSocketRoom {
 public:
  // The agent server an application names in its join.
  static constexpr char kAgent[] = "127.0.0.1";

  WebSocketRoom() = default;
  WebSocketRoom(const WebSocketRoom&) = delete;
  WebSocketRoom& operator=(const WebSocketRoom&) = delete;

  // False when the network namespace could not be made (no permission).
  bool namespace_ok() const { return ns_.ok(); }
  // Why the namespace or Start failed.
  const std::string& error() const { return ns_.ok() ? error_ : ns_.error(); }

  // Brings the namespace's loopback up, makes the CA and starts the room
  // server with the configuration that puts services on the WebSocket road;
  // false (and error()) when a step failed.
  bool Start();
  // Only after a successful Start.
  RoomServerProcess& room() { return *room_; }
  // After room().Kill(): the room server started again on its ports, with
  // the same configuration and no memory of the old one's sessions.
  bool StartRoomAgain();

  // Fills `options` for an application whose service starts on the WebSocket
  // road and trusts the room's CA: one participation over HTTP with
  // `log_path` stores the configuration there. False when that
  // participation failed.
  bool PrepareWebSocketStart(const std::string& log_path, ParticipantProcess::Options* options);

  // The agent's log: the decrypted messages it received, its events, the key
  // requests and the connection count.
  Json::Value AgentLog() const;
  // The tids of the messages of `type` the agent received.
  std::set<std::string> AgentMessages(const std::string& type) const;

 private:
  bool Fail(const std::string& step);
  // Starts `start` with the agent's TLS files in the environment, then
  // configures the room for the WebSocket road; false (and error()) if not.
  bool StartConfigured(const std::function<bool()>& start);

  // Declared first: the server and the CA files go before the namespace.
  ScopedNetNamespace ns_;
  TestCa ca_;
  std::unique_ptr<RoomServerProcess> room_;
  std::string error_;
};

// A test on the WebSocket road: skipped where no network namespace can be
// made, failed when the room cannot start.
class WebSocketRoomTest : public ::testing::Test {
 protected:
  static constexpr const char* kAgent = WebSocketRoom::kAgent;

  void SetUp() override {
    if (!ws_.namespace_ok()) GTEST_SKIP() << ws_.error();
    ASSERT_TRUE(ws_.Start()) << ws_.error();
    room_ = &ws_.room();
  }

  WebSocketRoom ws_;
  RoomServerProcess* room_ = nullptr;
};

}  // namespace kiv_test

#endif  // TEST_PARTICIPATION_WEBSOCKET_ROOM_H_
