/*
 * Runs the room server on port 80 and gets later services onto the WebSocket road. Start and
 * StartRoomAgain differ only in the launch step they hand to StartConfigured, which then
 * configures the running server. PrepareWebSocketStart needs that configured room, because its
 * short first participation is what leaves the configuration below the log path.
 */
#include "test/participation/websocket_room.h"

#include <stdlib.h>

namespace kiv_test {

bool WebSocketRoom::Fail(const std::string& step) {
  error_ = step;
  return false;
}

bool WebSocketRoom::Start() {
  // No Fail here: error() returns the namespace's own message while ns_ is not ok.
  if (!ns_.ok()) return false;
  if (!ns_.Run({"ip", "link", "set", "lo", "up"})) return Fail("the loopback did not come up");
  if (!ca_.Create({"agent.test"})) return Fail("the test CA could not be made");
  return StartConfigured([this] {
    room_.reset(new RoomServerProcess({"--hold", "1", "--port", "80"}));
    return room_->started();
  });
}

bool WebSocketRoom::StartRoomAgain() {
  return StartConfigured([this] { return room_->StartAgain(); });
}

bool WebSocketRoom::StartConfigured(const std::function<bool()>& start) {
  // Set only around the launch, so that applications started later do not inherit them; they are
  // cleared before the result is checked, so a failed start leaves none behind.
  setenv("ROOM_WS_TLS_CERT", ca_.server_cert_path().c_str(), 1);
  setenv("ROOM_WS_TLS_KEY", ca_.server_key_path().c_str(), 1);
  const bool started = start();
  unsetenv("ROOM_WS_TLS_CERT");
  unsetenv("ROOM_WS_TLS_KEY");
  if (!started) return Fail("the room server did not start on port 80");
  if (!room_->Configure(R"({"adapt": {"config": {}, "user_specifed_group": {},
        "user_specified": {"enable_signal_mode": 4, "enable_signal_mode_permillage": 1000}}})")) {
    return Fail("the room server took no configuration");
  }
  return true;
}

bool WebSocketRoom::PrepareWebSocketStart(const std::string& log_path,
                                          ParticipantProcess::Options* options) {
  *options = ParticipantProcess::Options{log_path, ca_.ca_cert_path()};
  // Must be released before the caller starts an application on the same log path.
  ParticipantProcess first(*options);
  return first.ready() && first.Join("room-config", "first", room_->base_url(), {kAgent}) &&
         first.WaitForEvent("join:0") && first.Leave() && first.WaitForEvent("leave:0") &&
         first.Release();
}

Json::Value WebSocketRoom::AgentLog() const {
  return ParseJson(room_->Fetch("GET", "/_fixture/ws/log"));
}

std::set<std::string> WebSocketRoom::AgentMessages(const std::string& type) const {
  // A set, so a message re-sent with the same tid counts once: two joins with one repeated give
  // size 2.
  std::set<std::string> tids;
  const Json::Value log = AgentLog();
  for (const Json::Value& m : log["messages"]) {
    if (m["messagetype"].asString() == type) tids.insert(m["header"]["tid"].asString());
  }
  return tids;
}

}  // namespace kiv_test
