#ifndef TEST_IPC_IPC_TEST_PEER_H_
#define TEST_IPC_IPC_TEST_PEER_H_

// The test's handles on the two ends: the peer program as a child process,
// and a probe that records what a handler in the test process raises.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test/ipc/ipc_test_protocol.h"
#include "test/support/child_process.h"
#include "test/support/recorded_lines.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"

namespace ipc_test {

// The peer program, started with `args`; every stdout line is kept.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args);
  ~Peer();

  pid_t pid() const { return child_.pid(); }
  // Reads lines until one starts with `prefix`; its rest goes to `rest`.
  bool WaitFor(const std::string& prefix, std::string* rest = nullptr,
               int timeout_ms = 10000);
  // Reads until `count` kept lines start with `prefix`.
  bool WaitForCount(const std::string& prefix, int count, int timeout_ms = 10000);
  int Count(const std::string& prefix) const;
  // Whether a kept or a new line contains `text`, reading up to `timeout_ms`.
  bool WaitForText(const std::string& text, int timeout_ms = 10000);
  // The packets the peer reported receiving, in order.
  std::vector<PacketReport> Packets() const;
  const std::vector<std::string>& lines() const { return lines_; }
  kiv_test::ChildProcess& child() { return child_; }

 private:
  kiv_test::ChildProcess child_;
  std::vector<std::string> lines_;
};

// A service peer listening from `start_port`; null when it did not start.
// A quiet one reports no packets.
std::unique_ptr<Peer> StartServicePeer(int start_port, int* port, bool quiet = false);
// A start port that is free now (and its +10 neighbour too).
int TestStartPort();

// Records what an AgentClientHandler raises.
class ClientProbe : public sigslot::has_slots<> {
 public:
  explicit ClientProbe(AgentClientHandler* handler);
  // Disconnects before the members go: the handler's network thread may be
  // raising into this probe meanwhile (the base would disconnect only after
  // the records it writes to were destroyed).
  ~ClientProbe() override { disconnect_all(); }

  bool WaitConnected(int timeout_ms = 5000);
  bool WaitDisconnects(int count, int timeout_ms = 5000);
  bool WaitTimeOuts(int count, int timeout_ms = 5000);
  // Waits for a packet matching `match`; copies it to `out` unless that is null.
  bool WaitPacket(const std::function<bool(const PacketReport&)>& match,
                  PacketReport* out = nullptr, int timeout_ms = 5000);
  std::vector<PacketReport> packets() const;
  int connects() const;
  int disconnects() const;
  int timeouts() const;

 private:
  void OnConnect();
  void OnPacket(const AGENT_HEADER& header, const uint8_t* payload, uint32_t length);
  void OnTimeOut();
  void OnDisconnect();

  static constexpr char kConnect[] = "connect";
  static constexpr char kDisconnect[] = "disconnect";
  static constexpr char kTimeOut[] = "timeout";

  kiv_test::Recorded<PacketReport> packets_;
  kiv_test::RecordedLines signals_;  // kConnect, kDisconnect, kTimeOut in order
};

}  // namespace ipc_test

#endif  // TEST_IPC_IPC_TEST_PEER_H_
