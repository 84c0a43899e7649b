#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_LISTENER_OWNER_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_LISTENER_OWNER_H_

class AgentClientBase;

// What the listening IPC socket asks of and reports to the module above it;
// network thread.
class AgentListenerOwner {
 public:
  // True while a session holds a connection: a second one is refused.
  virtual bool has_live_session() const = 0;
  // An accepted connection of the allowed peer; the owner takes `socket`.
  virtual void OnClientConnect(AgentClientBase* socket) = 0;
  // An accepted connection closed.
  virtual void OnClientDisConnect(AgentClientBase* socket) = 0;

 protected:
  virtual ~AgentListenerOwner() = default;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_LISTENER_OWNER_H_
