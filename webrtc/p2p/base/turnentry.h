#ifndef WEBRTC_P2P_BASE_TURNENTRY_H_
#define WEBRTC_P2P_BASE_TURNENTRY_H_

#include <stdint.h>

#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace cricket {

class StunMessage;
class TurnPort;

// One peer of a TurnPort: the server's permission for the peer's address
// and, once payload flows, a channel bound to it. Port thread only.
class TurnEntry : public sigslot::has_slots<> {
 public:
  enum BindState { STATE_UNBOUND = 0, STATE_BINDING = 1, STATE_BOUND = 2 };

  // Asks the server for the permission at once.
  TurnEntry(TurnPort* port, int channel_id, const rtc::SocketAddress& ext_addr);
  TurnEntry(const TurnEntry&) = delete;
  TurnEntry& operator=(const TurnEntry&) = delete;

  TurnPort* port() const { return port_; }
  int channel_id() const { return channel_id_; }
  const rtc::SocketAddress& address() const { return ext_addr_; }
  BindState state() const { return state_; }
  int64_t destruction_timestamp() const { return destruction_timestamp_; }
  void set_destruction_timestamp(int64_t stamp) { destruction_timestamp_ = stamp; }

  // As ChannelData once bound, else as a Send indication (payload starts the
  // bind); the socket's result.
  int Send(const void* data, size_t size, bool payload, const rtc::PacketOptions& options);

  void OnCreatePermissionSuccess();
  void OnCreatePermissionError(StunMessage* response, int code);
  void OnChannelBindSuccess();
  void OnChannelBindError(StunMessage* response, int code);
  // A bind that timed out: unbound, the peer's connection pruned.
  void OnChannelBindTimeout();

  sigslot::signal1<TurnEntry*> SignalDestroyed;

 private:
  void SendCreatePermissionRequest(int delay);
  void SendChannelBindRequest(int delay);

  TurnPort* const port_;
  const int channel_id_;
  const rtc::SocketAddress ext_addr_;
  BindState state_ = STATE_UNBOUND;
  int64_t destruction_timestamp_ = 0;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TURNENTRY_H_
