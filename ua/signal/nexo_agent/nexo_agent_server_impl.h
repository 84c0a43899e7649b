#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SERVER_IMPL_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SERVER_IMPL_H_

// The core service's end: listens on 127.0.0.1 from the start port (adding
// 10 while the port is taken, up to 65535), publishes the bound port in the
// port hand-off segment of this process, and runs one session for the
// connection of the allowed peer. While that connection lives a second one
// is refused, even from the allowed peer; once it has closed, the peer's
// next connection takes the same session (pool, sequence numbers,
// keepalive), which lives as long as the module.

#include <sys/types.h>

#include <memory>

#include "ua/signal/nexo_agent/nexo_agent_listener_owner.h"
#include "ua/signal/nexo_agent/nexo_agent_module.h"

class AgentClientBase;
class AgentClientImpl;
class AgentServerBase;

class AgentServerImpl : public AgentModule, public AgentListenerOwner {
 public:
  static constexpr int kPortStep = 10;

  // Accepts connections only from process `allowed_peer_pid` with our uid.
  AgentServerImpl(int port, AgentModuleObserver* observer, pid_t allowed_peer_pid);
  ~AgentServerImpl() override;

  // 0; -1 when a network thread exists; -2 when it did not start; -3 when
  // no port could be bound or listening failed.
  int CreateListenAsyncSocket();
  // 0, or -1 without a network thread.
  int DestroyListenAsyncSocket();

  // The bound port (the start port until bound).
  int port() const { return port_; }
  // The session, once a connection was accepted; network thread.
  AgentClientImpl* session() { return session_.get(); }
  // True while a session holds a connection (network thread).
  bool has_live_session() const override;

  // AgentListenerOwner: from the listening socket, network thread.
  void OnClientConnect(AgentClientBase* socket) override;
  void OnClientDisConnect(AgentClientBase* socket) override;

 private:
  int SyncCreateListenSocket();

  std::unique_ptr<AgentServerBase> listener_;
  std::unique_ptr<AgentClientImpl> session_;
  int port_;
  const pid_t allowed_peer_pid_;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SERVER_IMPL_H_
