#ifndef WEBRTC_P2P_BASE_UDPPORT_H_
#define WEBRTC_P2P_BASE_UDPPORT_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/base/stunrequest.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/asyncresolverinterface.h"

namespace cricket {

// STUN servers, in address order.
typedef std::set<rtc::SocketAddress> ServerAddresses;

// Gathers the host candidate of one UDP socket and, for each STUN server, a
// server-reflexive candidate, and keeps the NAT binding open with binding
// requests. Network thread only.
class UDPPort : public Port {
 public:
  // Over a socket the port shares (not owned); its packets come through
  // HandleIncomingPacket.
  UDPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
          rtc::AsyncPacketSocket* socket, const std::string& username,
          const std::string& password, const std::string& origin,
          bool emit_local_for_anyaddress);
  // With a socket of its own, bound in [min_port, max_port] by Init.
  UDPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
          const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
          const std::string& username, const std::string& password, const std::string& origin,
          bool emit_local_for_anyaddress);
  ~UDPPort() override;

  // Makes the socket (unless shared) and connects its signals; a port whose
  // Init fails is discarded.
  bool Init();

  const ServerAddresses& server_addresses() const { return server_addresses_; }
  void set_server_addresses(const ServerAddresses& addresses) { server_addresses_ = addresses; }
  int stun_keepalive_delay() const { return stun_keepalive_delay_; }
  int stun_keepalive_lifetime() const { return stun_keepalive_lifetime_; }

  bool SupportsProtocol(const std::string& protocol) const override;
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& address, CandidateOrigin origin) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }
  ProtocolType GetProtocol() const override { return PROTO_UDP; }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override;
  bool HandleIncomingPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time) override;
  void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) override;
  void OnNetworkTypeChanged(const rtc::Network* network) override;

 protected:
  // The own-socket form with the port's type text.
  UDPPort(rtc::Thread* thread, const std::string& type, rtc::PacketSocketFactory* factory,
          rtc::Network* network, const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
          const std::string& username, const std::string& password, const std::string& origin,
          bool emit_local_for_anyaddress);

  void SendStunBindingRequests();

 private:
  friend class StunBindingRequest;
  class AddressResolver;

  void OnLocalAddressReady(rtc::AsyncPacketSocket* socket, const rtc::SocketAddress& address);
  void OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                    const rtc::SocketAddress& remote_addr, const rtc::PacketTime& packet_time);
  void OnReadyToSendSlot(rtc::AsyncPacketSocket* /*socket*/) { OnReadyToSend(); }
  void OnSendPacket(const void* data, size_t size, StunRequest* request);
  void SendStunBindingRequest(const rtc::SocketAddress& server);
  void ResolveStunAddress(const rtc::SocketAddress& server);
  void OnResolveResult(const rtc::SocketAddress& server, int error);
  void OnStunBindingRequestSucceeded(const rtc::SocketAddress& server,
                                     const rtc::SocketAddress& reflected);
  void OnStunBindingOrResolveRequestFailed(const rtc::SocketAddress& server);
  void MaybeSetPortCompleteOrError();
  // The default local address of |address|'s family when |address| is the
  // any-address and the port may use it; false otherwise.
  bool DefaultLocalAddress(const rtc::SocketAddress& address, rtc::IPAddress* ip) const;
  static int KeepaliveLifetime(uint16_t network_cost);

  ServerAddresses server_addresses_;
  ServerAddresses succeeded_server_addresses_;
  ServerAddresses bind_error_server_addresses_;
  StunRequestManager requests_;
  rtc::AsyncPacketSocket* socket_;
  std::unique_ptr<rtc::AsyncPacketSocket> owned_socket_;
  int error_;
  std::unique_ptr<AddressResolver> resolver_;
  bool ready_;
  const int stun_keepalive_delay_;
  int stun_keepalive_lifetime_;
  const bool emit_local_for_anyaddress_;
};

// A UDP port that gathers server-reflexive candidates only.
class StunPort : public UDPPort {
 public:
  StunPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
           const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
           const std::string& username, const std::string& password,
           const ServerAddresses& servers, const std::string& origin);

  // Binding requests to every server; no host candidate.
  void PrepareAddress() override;
};

// One binding request of a server's keep-alive chain.
class StunBindingRequest : public StunRequest {
 public:
  StunBindingRequest(UDPPort* port, const rtc::SocketAddress& server_addr, int64_t start_time);

  const rtc::SocketAddress& server_addr() const { return server_addr_; }

 protected:
  void Prepare(StunMessage* request) override;
  void OnResponse(StunMessage* response) override;
  void OnErrorResponse(StunMessage* response) override;
  void OnTimeout() override;

 private:
  // Whether the chain may go on: within the port's keep-alive lifetime.
  bool WithinLifetime(int64_t now) const;

  UDPPort* port_;
  const rtc::SocketAddress server_addr_;
  const int64_t start_time_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_UDPPORT_H_
