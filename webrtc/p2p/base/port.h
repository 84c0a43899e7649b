#ifndef WEBRTC_P2P_BASE_PORT_H_
#define WEBRTC_P2P_BASE_PORT_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/portinterface.h"
#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/ipaddress.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/network.h"
#include "webrtc/rtc_base/proxyinfo.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
class PacketSocketFactory;
}  // namespace rtc

namespace cricket {

// The last attempt of a port to reach its server (TURN ports fill it; the
// allocator session collects it).
struct PortServerReport {
  enum Result { kSuccess = 0, kError = 1, kTimeout = 2, kNone = 3 };

  bool pending = false;
  int result = kNone;
  int code = 0;
  std::string result_text;
  std::string server_ip;
  std::string server_text;
  std::string protocol;
  uint16_t server_port = 0;
  // Wall-clock nanoseconds at the start, and whole milliseconds elapsed.
  int64_t start_ns = 0;
  int64_t elapsed_ms = 0;
  // 0 idle, 1 attempt running, 2 result recorded.
  int report_state = 0;
};

// The record TakeServerReport hands out.
struct PortServerReportRecord {
  int result = 0;
  int code = 0;
  std::string port_type;
  std::string result_text;
  std::string server_ip;
  std::string server_text;
  std::string protocol;
  uint16_t server_port = 0;
  int64_t elapsed_ms = 0;
  bool pending = false;
};

// The foundation of a candidate: the CRC-32 of type, base IP, protocol and
// relay protocol, in decimal.
// The cost of a network of this adapter type, as candidates carry it.
uint16_t ComputeNetworkCost(rtc::AdapterType type);

std::string ComputeFoundation(const std::string& type,
                              const std::string& protocol,
                              const std::string& relay_protocol,
                              const rtc::SocketAddress& base_address);

// One local ICE endpoint on one network: owns its candidates and its
// connections (keyed by remote address), answers binding requests from
// addresses without a connection and destroys itself when it is of no more
// use. Network thread only. Subclasses provide the transport.
class Port : public PortInterface, public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  enum State { INIT = 0, KEEP_ALIVE_UNTIL_PRUNED = 1, PRUNED = 2 };
  // The only message a port posts to itself.
  static constexpr uint32_t MSG_DESTROY_IF_DEAD = 0;

  // The shared-socket form: any port number.
  Port(rtc::Thread* thread, const std::string& type, rtc::PacketSocketFactory* factory,
       rtc::Network* network, const rtc::IPAddress& ip, const std::string& username_fragment,
       const std::string& password);
  // The port-range form.
  Port(rtc::Thread* thread, const std::string& type, rtc::PacketSocketFactory* factory,
       rtc::Network* network, const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
       const std::string& username_fragment, const std::string& password);
  // Deletes the connections still held.
  ~Port() override;

  const std::string& Type() const override { return type_; }
  rtc::Network* Network() const override { return network_; }
  void SetIceRole(IceRole role) override { ice_role_ = role; }
  IceRole GetIceRole() const override { return ice_role_; }
  void SetIceTiebreaker(uint64_t tiebreaker) override { tiebreaker_ = tiebreaker; }
  uint64_t IceTiebreaker() const override { return tiebreaker_; }
  bool SharedSocket() const override { return shared_socket_; }
  void ResetSharedSocket() { shared_socket_ = false; }

  Connection* GetConnection(const rtc::SocketAddress& remote_addr) override;
  const std::vector<Candidate>& Candidates() const override { return candidates_; }
  void SendBindingResponse(StunMessage* request, const rtc::SocketAddress& addr) override;
  void SendBindingErrorResponse(StunMessage* request, const rtc::SocketAddress& addr,
                                int error_code, const std::string& reason) override;
  void EnablePortPackets() override { enable_port_packets_ = true; }
  std::string ToString() const override;
  std::vector<Connection*> GetConnections() override;
  void FailAndDestroyConnections() override;

  // Packets of the port's own socket; false when not taken.
  virtual bool HandleIncomingPacket(rtc::AsyncPacketSocket* /*socket*/, const char* /*data*/,
                                    size_t /*size*/, const rtc::SocketAddress& /*remote_addr*/,
                                    const rtc::PacketTime& /*packet_time*/) {
    return false;
  }
  void OnMessage(rtc::Message* pmsg) override;
  virtual void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) = 0;
  // Takes the new network cost into the port, its candidates and its
  // connections' rankings.
  virtual void OnNetworkTypeChanged(const rtc::Network* network);
  virtual void HandleConnectionDestroyed(Connection* /*conn*/) {}

  rtc::Thread* thread() { return thread_; }
  rtc::PacketSocketFactory* socket_factory() const { return factory_; }
  const std::string& content_name() const { return content_name_; }
  void set_content_name(const std::string& name) { content_name_ = name; }
  int component() const { return component_; }
  void set_component(int component) { component_ = component; }
  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }
  const std::string username_fragment() const { return ice_username_fragment_; }
  const std::string& password() const { return password_; }
  bool send_retransmit_count_attribute() const { return send_retransmit_count_attribute_; }
  void set_send_retransmit_count_attribute(bool enable) {
    send_retransmit_count_attribute_ = enable;
  }
  void set_user_agent(const std::string& user_agent) { user_agent_ = user_agent; }
  const std::string& user_agent() const { return user_agent_; }
  void set_proxy(const rtc::ProxyInfo& proxy) { proxy_ = proxy; }
  const rtc::ProxyInfo& proxy() const { return proxy_; }
  uint16_t network_cost() const { return network_cost_; }
  const rtc::IPAddress& ip() const { return ip_; }
  uint16_t min_port() const { return min_port_; }
  uint16_t max_port() const { return max_port_; }
  State state() const { return state_; }

  // Takes the credentials into the port and every candidate it made.
  void SetIceParameters(int component, const std::string& username_fragment,
                        const std::string& password);

  // Makes and announces a local candidate.
  void AddAddress(const rtc::SocketAddress& address, const rtc::SocketAddress& base_address,
                  const rtc::SocketAddress& related_address, const std::string& protocol,
                  const std::string& relay_protocol, const std::string& tcptype,
                  const std::string& type, uint32_t type_preference, uint32_t relay_preference,
                  const std::string& url, bool is_final);
  // Keeps a peer-reflexive candidate a connection learned; not announced.
  // Returns its index.
  size_t AddPrflxCandidate(const Candidate& local);
  void AddOrReplaceConnection(Connection* conn);

  // A packet from an address without a connection.
  void OnReadPacket(const char* data, size_t size, const rtc::SocketAddress& addr,
                    ProtocolType proto);
  // True when the bytes are STUN. `out_msg` stays empty when the port has
  // answered or dropped the message itself.
  bool GetStunMessage(const char* data, size_t size, const rtc::SocketAddress& addr,
                      std::unique_ptr<IceMessage>* out_msg, std::string* out_username);
  // False when the port answered the request with 487 "Role Conflict".
  bool MaybeIceRoleConflict(const rtc::SocketAddress& addr, IceMessage* stun_msg,
                            const std::string& remote_ufrag);
  // Same IP family; for IPv6 also both link-local or both not.
  bool IsCompatibleAddress(const rtc::SocketAddress& addr);
  // Splits USERNAME "local:remote".
  bool ParseStunUsername(const StunMessage* stun_msg, std::string* local_username,
                         std::string* remote_username) const;
  // "remote:local".
  void CreateStunUsername(const std::string& remote_username, std::string* stun_username) const;

  // INIT becomes KEEP_ALIVE_UNTIL_PRUNED: kept without connections.
  void KeepAliveUntilPruned();
  // Dies once its connections are gone.
  void Prune();
  // Raises SignalDestroyed and deletes the port.
  void Destroy();
  // Every connection may send again.
  void OnReadyToSend();

  void StartServerReport(const std::string& server_text);
  void FinishServerReport(int result, const ProtocolAddress& server);
  PortServerReportRecord TakeServerReport();
  PortServerReport* server_report() { return &server_report_; }

  sigslot::signal2<Port*, const Candidate&> SignalCandidateReady;
  sigslot::signal1<Port*> SignalPortComplete;
  sigslot::signal1<Port*> SignalPortError;
  sigslot::signal1<Port*> SignalNotifiedToReallocate;
  sigslot::signal2<Port*, Connection*> SignalConnectionCreated;

 private:
  void Construct();
  void OnConnectionDestroyed(Connection* conn);
  void OnNetworkTypeChangedSlot(const rtc::Network* network) { OnNetworkTypeChanged(network); }
  // Writes and sends a STUN answer; the send result.
  int SendStunAnswer(const StunMessage& response, const rtc::SocketAddress& addr);

  rtc::Thread* thread_;
  rtc::PacketSocketFactory* factory_;
  std::string type_;
  bool send_retransmit_count_attribute_;
  rtc::Network* network_;
  rtc::IPAddress ip_;
  uint16_t min_port_;
  uint16_t max_port_;
  std::string content_name_;
  int component_;
  uint32_t generation_;
  std::string ice_username_fragment_;
  std::string password_;
  std::vector<Candidate> candidates_;
  std::map<rtc::SocketAddress, Connection*> connections_;
  int timeout_delay_;
  bool enable_port_packets_;
  IceRole ice_role_;
  uint64_t tiebreaker_;
  bool shared_socket_;
  std::string user_agent_;
  rtc::ProxyInfo proxy_;
  uint16_t network_cost_;
  State state_;
  int64_t last_time_all_connections_removed_;
  int non_stun_packet_count_;
  PortServerReport server_report_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_PORT_H_
