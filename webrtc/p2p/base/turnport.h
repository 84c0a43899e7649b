#ifndef WEBRTC_P2P_BASE_TURNPORT_H_
#define WEBRTC_P2P_BASE_TURNPORT_H_

#include <stdint.h>

#include <string>

#include "webrtc/p2p/base/port.h"

namespace cricket {

// TURN credentials of one server entry.
struct RelayCredentials {
  RelayCredentials() = default;
  RelayCredentials(const std::string& username, const std::string& password)
      : username(username), password(password) {}
  std::string username;
  std::string password;
};

// A port of type "relay" gathering through a TURN server. The allocation
// itself is not available yet: preparing the port logs so and reports a
// port error.
class TurnPort : public Port {
 public:
  // Over a UDP socket the port shares with the UDP port (not owned).
  TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
           rtc::AsyncPacketSocket* socket, const std::string& username,
           const std::string& password, const ProtocolAddress& server_address,
           const RelayCredentials& credentials, int server_priority, const std::string& origin);
  // With a socket of its own.
  TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
           const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
           const std::string& username, const std::string& password,
           const ProtocolAddress& server_address, const RelayCredentials& credentials,
           int server_priority, const std::string& origin);

  const ProtocolAddress& server_address() const { return server_address_; }
  const RelayCredentials& credentials() const { return credentials_; }
  int server_priority() const { return server_priority_; }
  const std::string& origin() const { return origin_; }
  const std::string& island_call_id() const { return island_call_id_; }
  void set_island_call_id(const std::string& id) { island_call_id_ = id; }
  int tls_cert_policy() const { return tls_cert_policy_; }
  void SetTlsCertPolicy(int policy) { tls_cert_policy_ = policy; }

  bool SupportsProtocol(const std::string& protocol) const override;
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote_candidate,
                               CandidateOrigin origin) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }
  // The TURN server's protocol.
  ProtocolType GetProtocol() const override { return server_address_.proto; }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override;
  void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) override;

 private:
  const ProtocolAddress server_address_;
  const RelayCredentials credentials_;
  const int server_priority_;
  const std::string origin_;
  std::string island_call_id_;
  int tls_cert_policy_ = 0;
  int error_ = 0;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TURNPORT_H_
