#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_MODULE_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_MODULE_H_

// A module owns one end of the IPC connection (AgentClientImpl) or the
// listening end (AgentServerImpl) and reports to an AgentModuleObserver. All
// socket work and every observer call runs on the module's network thread.

#include <cstdint>
#include <memory>

#include "ua/signal/nexo_agent/nexo_agent_header.h"
#include "webrtc/rtc_base/thread.h"

class AgentClientImpl;

class AgentModuleObserver {
 public:
  virtual ~AgentModuleObserver() = default;
  // The client's connection is up (client side only).
  virtual void OnConnectSucc() = 0;
  // The server attached an accepted connection to its session.
  virtual void OnClientConnect(AgentClientImpl* session) = 0;
  // One whole packet; both pointers are valid only during the call.
  virtual void OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload,
                               uint32_t length) = 0;
  // Nothing arrived for kAgentTimeoutMs or more; repeated every tick.
  virtual void OnTimeOut() = 0;
  // Declared for module errors; no module raises it.
  virtual void OnError(int code) = 0;
  // The connection closed.
  virtual void OnDisconnect() = 0;
};

constexpr int kAgentKeepaliveIntervalMs = 800;
// Silence of this many milliseconds or more is a time-out.
constexpr int64_t kAgentTimeoutMs = 2401;
// A session's peer has this long from the accept to its first packet. The
// library checks who the service is before it sends anything (it reads the
// kernel's socket tables), which takes seconds on a loaded machine; from its
// first packet on, the silence rule above holds.
constexpr int64_t kAgentStartUpTimeoutMs = 10000;
// Send and receive buffer of every IPC socket.
constexpr int kAgentSocketBufferSize = 524288;

class AgentModule {
 public:
  virtual ~AgentModule() = default;
  AgentModule(const AgentModule&) = delete;
  AgentModule& operator=(const AgentModule&) = delete;

  rtc::Thread* network_thread() const { return network_thread_; }

 protected:
  explicit AgentModule(AgentModuleObserver* observer) : observer_(observer) {}

  // Makes and starts the module's own network thread; false when it did not
  // start.
  bool StartOwnNetworkThread();
  // Stops (joins) and frees the module's own network thread.
  void StopOwnNetworkThread();

  AgentModuleObserver* observer_;               // Not owned.
  rtc::Thread* network_thread_ = nullptr;       // Own or borrowed.
  std::unique_ptr<rtc::Thread> owned_thread_;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_MODULE_H_
