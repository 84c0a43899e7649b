#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_HANDLER_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_HANDLER_H_

// What a program sees of the IPC agent. AgentClientHandler is the engine
// library's end, AgentServerHandler the core service's. Each owns its module,
// raises the six signals below on the module's network thread, and builds and
// sends packets from any thread.
//
// Slots run on the network thread: they must not block it, must copy a packet
// they keep, and must not Close or destroy the handler from inside a signal.
// The handler keeps no lock: callers serialise Init, Close and the sends.
//
// Sends return 0 when the packet was sent or queued, kAgentNotConnected
// without a module (or, on the service side, before a connection came),
// kAgentNoBuffer when no pool buffer was free or the body passes the packet
// limit, kAgentNotQueued when the network thread could not take it.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "ua/signal/nexo_agent/nexo_agent_module.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/sigslot.h"

class AgentClientImpl;
class AgentServerImpl;

constexpr int kAgentNotConnected = -1;
constexpr int kAgentNoBuffer = -2;
constexpr int kAgentNotQueued = -3;

// The six signals both handlers raise.
class AgentSignals {
 public:
  sigslot::signal0<> SignalConnectSucc;    // Client side only.
  sigslot::signal0<> SignalClientConnect;  // Server side only.
  sigslot::signal3<const AGENT_HEADER&, const uint8_t*, uint32_t>
      SignalProcessPacket;
  sigslot::signal0<> SignalTimeOut;  // Every 800 ms tick while silent.
  sigslot::signal1<int> SignalError;  // Nothing raises it.
  sigslot::signal0<> SignalDisconnect;  // Twice per peer close on the server.
};

class AgentClientHandler : public AgentSignals, public AgentModuleObserver {
 public:
  AgentClientHandler() = default;
  ~AgentClientHandler() override;
  AgentClientHandler(const AgentClientHandler&) = delete;
  AgentClientHandler& operator=(const AgentClientHandler&) = delete;

  // Starts connecting to host:port; the connection is accepted only when its
  // peer is process `service_pid` (the service this library started).
  // 0 when connecting; -1 when a module exists; -2 when it could not be made;
  // -3 when the connect could not start.
  int Init(const std::string& host, int port, pid_t service_pid);
  // 0, or -1 without a module.
  int Close();

  // One command with a new sequence number and `text` as its body.
  int Send(uint16_t cmd, const std::string& text);
  // `event` (null: none) is set whenever a packet buffer of the module comes
  // back, from Init on; it must outlive the handler.
  void SetBufferReturnedEvent(rtc::Event* event) { buffer_returned_ = event; }
  // Keeps a copy of a non-empty join body; SendJoinInfo sends it as command
  // 17 (kAgentNotConnected as well when nothing is kept).
  void SetJoinInfo(const std::string& text);
  int SendJoinInfo();

  // AgentModuleObserver, network thread.
  void OnConnectSucc() override;
  void OnClientConnect(AgentClientImpl* session) override;
  void OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload,
                       uint32_t length) override;
  void OnTimeOut() override;
  void OnError(int code) override;
  void OnDisconnect() override;

 private:
  AgentClientImpl* client_impl_ = nullptr;
  std::string join_info_;
  rtc::Event* buffer_returned_ = nullptr;
};

class AgentServerHandler : public AgentSignals, public AgentModuleObserver {
 public:
  AgentServerHandler() = default;
  ~AgentServerHandler() override;
  AgentServerHandler(const AgentServerHandler&) = delete;
  AgentServerHandler& operator=(const AgentServerHandler&) = delete;

  // Listens from `port`, accepting only the parent process (the engine
  // library that started this service). 0; -1 when a server module exists;
  // -2 when it could not be made.
  int InitServer(int port);
  // The same, accepting only process `allowed_peer_pid`.
  int InitServer(int port, pid_t allowed_peer_pid);
  // Deletes the server module and its session. 0, or -1 without one.
  int Close();
  // The bound port, 0 before InitServer.
  int port() const;

  // An answer carrying the request's `seq`, sent after at most `delay_ms`.
  int SendAnswer(uint32_t seq, uint16_t cmd, const std::string& text, int delay_ms);
  // A notification with a new sequence number.
  int SendNotify(uint16_t cmd, const std::string& text);
  // One 0x6006 packet of samples × bytes × channels bytes (none for null
  // data); param1 the rate, param2 the channels.
  int SendAudioData(const void* data, uint32_t samples_per_channel,
                    uint32_t bytes_per_sample, uint32_t channels,
                    uint32_t sample_rate);
  // One 0x6007 packet: `text` as its chunk, then `length` bytes; param2
  // `value`.
  int SendVideoData(const std::string& text, uint32_t value, const void* data,
                    uint32_t length);

  // AgentModuleObserver, network thread.
  void OnConnectSucc() override;
  void OnClientConnect(AgentClientImpl* session) override;
  void OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload,
                       uint32_t length) override;
  void OnTimeOut() override;
  void OnError(int code) override;
  void OnDisconnect() override;

 private:
  AgentServerImpl* server_impl_ = nullptr;
  // Set on the network thread, read by senders on any thread.
  std::atomic<AgentClientImpl*> session_{nullptr};
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_HANDLER_H_
