#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_MODULE_FACTORY_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_MODULE_FACTORY_H_

// Creates the IPC modules, each ready to use or none.

#include <sys/types.h>

class AgentClientImpl;
class AgentModuleObserver;
class AgentServerImpl;

class AgentModuleFactory {
 public:
  // The process-wide factory, made on first use.
  static AgentModuleFactory* Instance();

  // A client module with its network thread and socket, not yet connected;
  // null when either could not be made. Freed with Release.
  AgentClientImpl* CreateAgentClientImpl(AgentModuleObserver* observer);
  // A server module listening from `port`, accepting only `allowed_peer_pid`;
  // null when it could not listen. Freed with delete.
  AgentServerImpl* CreateAgentServerImpl(int port, AgentModuleObserver* observer,
                                         pid_t allowed_peer_pid);
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_MODULE_FACTORY_H_
