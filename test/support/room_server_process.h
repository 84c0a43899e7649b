#ifndef TEST_SUPPORT_ROOM_SERVER_PROCESS_H_
#define TEST_SUPPORT_ROOM_SERVER_PROCESS_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "test/support/child_process.h"

namespace kiv_test {

// The loopback room server (test/fixtures/room_server.py) as a child process,
// with its control endpoint: scripted faults, settings, pushes and the
// requests it recorded.
//
//   kiv_test::RoomServerProcess room({"--hold", "0.3"});
//   ASSERT_TRUE(room.started());
//   room.AddFault(R"({"type": "join", "action": "code", "code": 7})");
//   ... point the client at room.base_url() ...
//   auto joins = room.Requests("join");
class RoomServerProcess {
 public:
  // One request the server saw: "query" is the raw query text as sent.
  struct Request {
    std::string method;
    std::string path;
    std::string type;  // last path segment ("join", "polling", "allocate", "dns" ...)
    std::string query;
    std::string body;
    std::map<std::string, std::string> params;   // decoded query pairs
    std::map<std::string, std::string> headers;
  };

  // Starts the server with extra command-line arguments (e.g. "--hold", "1").
  explicit RoomServerProcess(const std::vector<std::string>& arguments = {});
  ~RoomServerProcess();
  RoomServerProcess(const RoomServerProcess&) = delete;
  RoomServerProcess& operator=(const RoomServerProcess&) = delete;

  // True once the server printed its port.
  bool started() const { return port_ > 0; }
  // Kills the server (SIGKILL) and reaps it: a server that dies under its
  // clients. Its port refuses connections from then on.
  void Kill();
  // After Kill: a new server process with the same arguments on the same
  // port, knowing nothing of the old one's rooms and sessions (a restarted
  // server). True once it listens there.
  bool StartAgain();
  // Waits for the server to end by itself (a fault that exits it); its exit
  // status as waitpid reports it, or -1 on time-out.
  int WaitForExit(int timeout_ms) { return process_->Wait(timeout_ms); }
  pid_t pid() const { return process_->pid(); }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string base_url() const;

  // Every request recorded so far, in arrival order; only those of `type`
  // when it is not empty.
  std::vector<Request> Requests(const std::string& type = "") const;
  // Waits (at the server, up to `timeout_ms`, at most 9 s) until `count`
  // requests of `type` were seen; returns them all (fewer on time-out).
  std::vector<Request> WaitForRequests(const std::string& type, size_t count,
                                       int timeout_ms = 9000) const;
  // Appends one fault script (a JSON object, see the fixture's header).
  bool AddFault(const std::string& fault_json);
  bool ClearFaults();
  // Changes settings: a JSON object such as {"hold": 0.2}.
  bool Configure(const std::string& settings_json);
  // Sends a push to a session: {"session": S, "event": E, "data": {...}};
  // returns the fixture's answer text ({"ok": true, "tid": T}).
  std::string Push(const std::string& push_json);
  // Raw control call: `name` below "/_fixture/", `body` JSON or empty.
  // Returns the answer body; empty when the call failed.
  std::string Control(const std::string& method, const std::string& name,
                      const std::string& body = "") const;
  // One plain HTTP exchange with the server (a POST when `body` is not empty
  // and `method` says so); the answer body, its status in `status`.
  std::string Fetch(const std::string& method, const std::string& path_and_query,
                    const std::string& body = "", long* status = nullptr) const;

 private:
  // The requests listed by the control call `control` ("requests?...").
  std::vector<Request> RequestsAnswered(const std::string& control) const;

  const std::vector<std::string> arguments_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

// The JSON value of `text`; null when it does not parse.
Json::Value ParseJson(const std::string& text);

// Whether the stand-in behind `room` saw the end of `call`: it told of the
// call's closed connection (aiortc), or no longer knows the call (webrtcbin
// just drops it).
bool StandinEnded(const RoomServerProcess& room, const std::string& call);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_ROOM_SERVER_PROCESS_H_
