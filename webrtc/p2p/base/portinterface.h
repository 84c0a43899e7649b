#ifndef WEBRTC_P2P_BASE_PORTINTERFACE_H_
#define WEBRTC_P2P_BASE_PORTINTERFACE_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/protocoltype.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socket.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {
class Network;
}  // namespace rtc

namespace cricket {

class Connection;
class IceMessage;
class StunMessage;

enum IceRole {
  ICEROLE_CONTROLLING = 0,
  ICEROLE_CONTROLLED = 1,
  ICEROLE_UNKNOWN = 2,
};

// A socket address with the protocol that reaches it.
struct ProtocolAddress {
  rtc::SocketAddress address;
  ProtocolType proto = PROTO_UDP;

  ProtocolAddress() = default;
  ProtocolAddress(const rtc::SocketAddress& a, ProtocolType p) : address(a), proto(p) {}
  bool operator==(const ProtocolAddress& o) const {
    return address == o.address && proto == o.proto;
  }
  bool operator!=(const ProtocolAddress& o) const { return !(*this == o); }
};

// What the P2P channel and the allocator see of a port. Every operation runs
// on the port's network thread.
class PortInterface {
 public:
  virtual ~PortInterface() = default;

  virtual const std::string& Type() const = 0;
  virtual rtc::Network* Network() const = 0;

  virtual void SetIceRole(IceRole role) = 0;
  virtual IceRole GetIceRole() const = 0;
  virtual void SetIceTiebreaker(uint64_t tiebreaker) = 0;
  virtual uint64_t IceTiebreaker() const = 0;

  virtual bool SharedSocket() const = 0;
  // Whether the port can make connections to candidates of this protocol.
  virtual bool SupportsProtocol(const std::string& protocol) const = 0;
  // Starts gathering the port's addresses.
  virtual void PrepareAddress() = 0;

  // The connection to that remote address, or null.
  virtual Connection* GetConnection(const rtc::SocketAddress& remote_addr) = 0;
  enum CandidateOrigin { ORIGIN_THIS_PORT, ORIGIN_OTHER_PORT, ORIGIN_MESSAGE };
  // A new connection to the remote candidate, or null when the port cannot
  // reach it.
  virtual Connection* CreateConnection(const Candidate& remote_candidate,
                                       CandidateOrigin origin) = 0;

  virtual int SetOption(rtc::Socket::Option opt, int value) = 0;
  virtual int GetOption(rtc::Socket::Option opt, int* value) = 0;
  virtual int GetError() = 0;
  virtual ProtocolType GetProtocol() const = 0;

  virtual const std::vector<Candidate>& Candidates() const = 0;

  // The bytes sent, or a negative value with the error in GetError.
  virtual int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                     const rtc::PacketOptions& options, bool payload) = 0;

  // Answers a binding request with success, or with the error.
  virtual void SendBindingResponse(StunMessage* request, const rtc::SocketAddress& addr) = 0;
  virtual void SendBindingErrorResponse(StunMessage* request, const rtc::SocketAddress& addr,
                                        int error_code, const std::string& reason) = 0;

  // From now on every packet from an address without a connection is
  // handed on through SignalReadPacket.
  virtual void EnablePortPackets() = 0;

  virtual std::string ToString() const = 0;

  virtual std::vector<Connection*> GetConnections() = 0;
  // Fails and destroys every connection.
  virtual void FailAndDestroyConnections() = 0;

  // A valid binding request from an address without a connection: port,
  // remote address, protocol, the checked request, the remote ICE user
  // fragment, and false (the port is never muxed).
  sigslot::signal6<PortInterface*, const rtc::SocketAddress&, ProtocolType, IceMessage*,
                   const std::string&, bool>
      SignalUnknownAddress;
  sigslot::signal1<PortInterface*> SignalDestroyed;
  // The peer has the same ICE role and wins the tie-break.
  sigslot::signal1<PortInterface*> SignalRoleConflict;
  sigslot::signal4<PortInterface*, const char*, size_t, const rtc::SocketAddress&>
      SignalReadPacket;
  sigslot::signal1<const rtc::SentPacket&> SignalSentPacket;

 protected:
  PortInterface() = default;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_PORTINTERFACE_H_
