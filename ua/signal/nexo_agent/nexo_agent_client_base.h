#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_CLIENT_BASE_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_CLIENT_BASE_H_

// A connected IPC socket: cuts incoming packets from the byte stream and hands
// them to its owner, and keeps what the socket did not take of outgoing ones
// until it can write again. Network thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "ua/signal/nexo_agent/nexo_agent_packet_reader.h"
#include "ua/signal/nexo_agent/nexo_agent_socket_owner.h"
#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/sigslot.h"

class AgentServerBase;

class AgentClientBase : public sigslot::has_slots<> {
 public:
  // Takes `socket`. `server` is the listener that accepted it, null on the
  // client side; `sid` its number there.
  AgentClientBase(rtc::AsyncSocket* socket, AgentSocketOwner* owner,
                  AgentServerBase* server, uint32_t sid);
  ~AgentClientBase() override;
  AgentClientBase(const AgentClientBase&) = delete;
  AgentClientBase& operator=(const AgentClientBase&) = delete;

  // Sends `n` bytes or keeps what the socket does not take now. `n` (sent or
  // kept), or -1 when the packet was dropped: the socket failed, or kept
  // bytes would pass the out-buffer limit (socket error EMSGSIZE).
  int Send(const void* bytes, size_t n);
  int Close();

  rtc::AsyncSocket* socket() { return socket_.get(); }
  void set_owner(AgentSocketOwner* owner) { owner_ = owner; }
  uint32_t sid() const { return sid_; }
  size_t out_buffered() const { return out_.size() - out_sent_; }
  // Takes in what the socket holds now, as its read event would.
  void ReadAvailable();

 private:
  void OnConnectEvent(rtc::AsyncSocket* socket);
  void OnReadEvent(rtc::AsyncSocket* socket);
  void OnWriteEvent(rtc::AsyncSocket* socket);
  void OnCloseEvent(rtc::AsyncSocket* socket, int error);
  // The connection is gone, closed by either end: the owner and the server
  // are told, the buffers emptied.
  void EndConnection();
  void FlushOutBuffer();

  std::unique_ptr<rtc::AsyncSocket> socket_;
  AgentPacketReader in_;
  std::vector<uint8_t> out_;
  // Bytes at the front of out_ the socket took already. A 12 MB frame leaves
  // the buffer in many writes; erasing the sent bytes after each one moved
  // the rest every time, seconds of the network thread on a busy machine.
  size_t out_sent_ = 0;
  AgentSocketOwner* owner_;  // Not owned.
  AgentServerBase* server_;  // Not owned; null on the client side.
  const uint32_t sid_;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_CLIENT_BASE_H_
