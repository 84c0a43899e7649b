/*
 * Pairs the construction of an IPC module with the step that makes its socket, and hands the
 * module out only when that step returned 0; a module that failed is deleted and the caller gets
 * null.
 */
#include "ua/signal/nexo_agent/nexo_agent_module_factory.h"

#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_server_impl.h"

AgentModuleFactory* AgentModuleFactory::Instance() {
  // Made once even when threads race here, and never deleted.
  static AgentModuleFactory* const factory = new AgentModuleFactory();
  return factory;
}

AgentClientImpl* AgentModuleFactory::CreateAgentClientImpl(
    AgentModuleObserver* observer) {
  AgentClientImpl* module = new AgentClientImpl(observer);
  if (module->CreateConnectAsyncSocket() != 0) {
    delete module;
    return nullptr;
  }
  return module;
}

AgentServerImpl* AgentModuleFactory::CreateAgentServerImpl(
    int port, AgentModuleObserver* observer, pid_t allowed_peer_pid) {
  AgentServerImpl* module = new AgentServerImpl(port, observer, allowed_peer_pid);
  if (module->CreateListenAsyncSocket() != 0) {
    delete module;
    return nullptr;
  }
  return module;
}
