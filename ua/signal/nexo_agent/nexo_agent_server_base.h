#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SERVER_BASE_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SERVER_BASE_H_

// The listening IPC socket of the core service. It accepts a connection only
// from the allowed peer process (the engine library that started the
// service), wraps it in an AgentClientBase and hands it to its server module.
// Network thread only.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>

#include "ua/signal/nexo_agent/nexo_agent_listener_owner.h"
#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/sigslot.h"

class AgentClientBase;

class AgentServerBase : public sigslot::has_slots<> {
 public:
  static constexpr int kListenBacklog = 5;

  // Takes the bound `socket`.
  AgentServerBase(rtc::AsyncSocket* socket, AgentListenerOwner* owner,
                  pid_t allowed_peer_pid);
  ~AgentServerBase() override;
  AgentServerBase(const AgentServerBase&) = delete;
  AgentServerBase& operator=(const AgentServerBase&) = delete;

  int Listen();
  int Close() { return socket_->Close(); }
  // Called by an accepted socket when its connection closed.
  void OnClientClose(AgentClientBase* client);
  // Forgets an accepted socket that its session closes and deletes.
  void Forget(AgentClientBase* client);

  rtc::AsyncSocket* socket() { return socket_.get(); }
  int open_count() const { return open_count_; }

 private:
  void OnAcceptEvent(rtc::AsyncSocket* socket);
  void OnConnectEvent(rtc::AsyncSocket* socket);

  std::unique_ptr<rtc::AsyncSocket> socket_;
  AgentListenerOwner* owner_;  // Not owned.
  const pid_t allowed_peer_pid_;
  int open_count_ = 0;
  uint32_t next_sid_ = 0;
  std::map<uint32_t, AgentClientBase*> clients_;  // Owned by the session.
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SERVER_BASE_H_
