#ifndef WEBRTC_P2P_BASE_CANDIDATE_H_
#define WEBRTC_P2P_BASE_CANDIDATE_H_

#include <stdint.h>

#include <string>

#include "webrtc/rtc_base/networkmonitor.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace cricket {

// Candidate types as they are stored ("host" in SDP is "local" here).
extern const char LOCAL_PORT_TYPE[];
extern const char STUN_PORT_TYPE[];
extern const char PRFLX_PORT_TYPE[];
extern const char RELAY_PORT_TYPE[];

// TCP candidate types.
extern const char TCPTYPE_ACTIVE_STR[];
extern const char TCPTYPE_PASSIVE_STR[];
extern const char TCPTYPE_SIMOPEN_STR[];

// One ICE candidate: a transport address of one component with its
// priority, credentials and origin. A plain value; copies copy every field.
class Candidate {
 public:
  // A fresh random 8-character id; every other field empty, zero or nil.
  Candidate();
  Candidate(int component, const std::string& protocol,
            const rtc::SocketAddress& address, uint32_t priority,
            const std::string& username, const std::string& password,
            const std::string& type, uint32_t generation,
            const std::string& foundation, uint16_t network_id = 0,
            uint16_t network_cost = 0);
  Candidate(const Candidate&) = default;
  Candidate& operator=(const Candidate&) = default;
  Candidate(Candidate&&) = default;
  Candidate& operator=(Candidate&&) = default;

  const std::string& id() const { return id_; }
  void set_id(const std::string& id) { id_ = id; }

  int component() const { return component_; }
  void set_component(int component) { component_ = component; }

  const std::string& protocol() const { return protocol_; }
  void set_protocol(const std::string& protocol) { protocol_ = protocol; }

  // The protocol between a relay candidate and its TURN server.
  const std::string& relay_protocol() const { return relay_protocol_; }
  void set_relay_protocol(const std::string& p) { relay_protocol_ = p; }

  const rtc::SocketAddress& address() const { return address_; }
  void set_address(const rtc::SocketAddress& address) { address_ = address; }

  uint32_t priority() const { return priority_; }
  void set_priority(uint32_t priority) { priority_ = priority; }

  const std::string& username() const { return username_; }
  void set_username(const std::string& username) { username_ = username; }

  const std::string& password() const { return password_; }
  void set_password(const std::string& password) { password_ = password; }

  const std::string& type() const { return type_; }
  void set_type(const std::string& type) { type_ = type; }

  const std::string& network_name() const { return network_name_; }
  void set_network_name(const std::string& name) { network_name_ = name; }

  rtc::AdapterType network_type() const { return network_type_; }
  void set_network_type(rtc::AdapterType type) { network_type_ = type; }

  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }

  const std::string& foundation() const { return foundation_; }
  void set_foundation(const std::string& foundation) {
    foundation_ = foundation;
  }

  const rtc::SocketAddress& related_address() const {
    return related_address_;
  }
  void set_related_address(const rtc::SocketAddress& address) {
    related_address_ = address;
  }

  const std::string& tcptype() const { return tcptype_; }
  void set_tcptype(const std::string& tcptype) { tcptype_ = tcptype; }

  // The content name (mid) of the media section the candidate belongs to.
  const std::string& transport_name() const { return transport_name_; }
  void set_transport_name(const std::string& name) { transport_name_ = name; }

  uint16_t network_id() const { return network_id_; }
  void set_network_id(uint16_t network_id) { network_id_ = network_id; }

  uint16_t network_cost() const { return network_cost_; }
  void set_network_cost(uint16_t network_cost) {
    network_cost_ = network_cost;
  }

  const std::string& url() const { return url_; }
  void set_url(const std::string& url) { url_ = url; }

  // Equal component, protocol, address, username, password, type,
  // generation, foundation, related address and network id.
  bool IsEquivalent(const Candidate& other) const;

  // The log text "Cand[...]"; never holds the password. With |sensitive|
  // both addresses are masked.
  std::string ToString(bool sensitive) const;

 private:
  std::string id_;
  int component_ = 0;
  std::string protocol_;
  std::string relay_protocol_;
  rtc::SocketAddress address_;
  uint32_t priority_ = 0;
  std::string username_;
  std::string password_;
  std::string type_;
  std::string network_name_;
  rtc::AdapterType network_type_ = rtc::ADAPTER_TYPE_UNKNOWN;
  uint32_t generation_ = 0;
  std::string foundation_;
  rtc::SocketAddress related_address_;
  std::string tcptype_;
  std::string transport_name_;
  uint16_t network_id_ = 0;
  uint16_t network_cost_ = 0;
  std::string url_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_CANDIDATE_H_
