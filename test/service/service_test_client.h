#ifndef TEST_SERVICE_SERVICE_TEST_CLIENT_H_
#define TEST_SERVICE_SERVICE_TEST_CLIENT_H_

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "ua/signal/nexo_agent/nexo_agent_module.h"

// Plays the engine library's side of the IPC with a service started by this
// process: a real client module (its own network thread and keepalives) whose
// packets are collected for the test. Sends return the packet's seq, so a
// test can match answers to requests.
class ServiceTestClient : public AgentModuleObserver {
 public:
  struct Packet {
    AGENT_HEADER header = {};
    std::string payload;
    // The payload up to its first NUL.
    std::string text() const { return std::string(payload.c_str()); }
  };

  ServiceTestClient() = default;
  ~ServiceTestClient() override;
  ServiceTestClient(const ServiceTestClient&) = delete;
  ServiceTestClient& operator=(const ServiceTestClient&) = delete;

  // Connects to 127.0.0.1:`port` of the service `service_pid`; true once up.
  bool Connect(pid_t service_pid, int port, int timeout_ms = 5000);
  // Sends `body` and its NUL as command `cmd`; the packet's seq, 0 when not
  // sent.
  uint32_t Send(uint16_t cmd, const std::string& body);
  // Sends exactly `length` bytes (none for 0) as the payload.
  uint32_t SendRaw(uint16_t cmd, const void* bytes, uint32_t length);
  // Takes the first packet (keepalives aside) for which `cmd` and, when not
  // 0, `seq` match; other packets stay for later. False on time-out.
  bool WaitFor(uint16_t cmd, uint32_t seq, Packet* packet, int timeout_ms = 3000);
  // Takes the next packet whatever it is. False on time-out.
  bool Next(Packet* packet, int timeout_ms = 3000);
  // True when no packet but keepalives is waiting.
  bool Empty();
  // True once the service closed the connection (within `timeout_ms`).
  bool WaitDisconnected(int timeout_ms);
  // Closes the connection and the client's network thread.
  void Close();

  // AgentModuleObserver, on the client's network thread.
  void OnConnectSucc() override;
  void OnClientConnect(AgentClientImpl* session) override;
  void OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload,
                       uint32_t length) override;
  void OnTimeOut() override;
  void OnError(int code) override;
  void OnDisconnect() override;

 private:
  AgentClientImpl* module_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  bool disconnected_ = false;
  std::deque<Packet> packets_;
};

#endif  // TEST_SERVICE_SERVICE_TEST_CLIENT_H_
