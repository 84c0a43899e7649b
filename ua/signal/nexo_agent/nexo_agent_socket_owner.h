#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SOCKET_OWNER_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SOCKET_OWNER_H_

#include <cstdint>

#include "ua/signal/nexo_agent/nexo_agent_header.h"

// What a connected IPC socket reports to the module above it; network thread.
class AgentSocketOwner {
 public:
  // The connect started by the module completed.
  virtual void OnConnect() = 0;
  // Bytes of a packet arrived, whole or not yet.
  virtual void OnBytesReceived() = 0;
  // One whole packet cut from the byte stream; the bytes live for the call.
  virtual void OnPacket(const AGENT_HEADER& header, const uint8_t* payload,
                        uint32_t length) = 0;
  // The connection closed.
  virtual void OnDisconnect() = 0;
  // The socket took every byte it kept: queued packets may go on.
  virtual void OnWritable() = 0;

 protected:
  virtual ~AgentSocketOwner() = default;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_SOCKET_OWNER_H_
