#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PEER_CHECK_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PEER_CHECK_H_

// Who is at the other end of a loopback TCP connection. The kernel gives no
// peer credentials for TCP sockets, so the answer comes from its socket tables
// (/proc/net/tcp and tcp6): the peer's socket is the entry whose addresses
// mirror ours, and it belongs to a process when that process holds it open.

#include <sys/types.h>

#include <cstdint>
#include <string>

// One IPv4 endpoint, address in host order.
struct AgentEndpoint {
  uint32_t ip = 0;
  uint16_t port = 0;
};

// True when the socket at the far end of the connection local -> remote has
// our effective uid and is held open by process `pid`. A peer socket that is
// still waiting in the listener's accept queue counts as held by whoever
// holds every socket listening on `remote`. On false, `reason` (when given)
// says why.
bool IsConnectionPeerHeldBy(const AgentEndpoint& local,
                            const AgentEndpoint& remote,
                            pid_t pid,
                            std::string* reason);

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PEER_CHECK_H_
