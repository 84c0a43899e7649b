/*
 * Creates ICE candidates with random ids, compares them and turns them into log text. Both
 * constructors draw a new id, while a copy keeps the id of its source. The comparison ignores the
 * id, so two candidates built separately from the same values still match.
 */
#include "webrtc/p2p/base/candidate.h"

#include <sstream>

#include "webrtc/rtc_base/helpers.h"

namespace cricket {

const char LOCAL_PORT_TYPE[] = "local";
const char STUN_PORT_TYPE[] = "stun";
const char PRFLX_PORT_TYPE[] = "prflx";
const char RELAY_PORT_TYPE[] = "relay";

const char TCPTYPE_ACTIVE_STR[] = "active";
const char TCPTYPE_PASSIVE_STR[] = "passive";
const char TCPTYPE_SIMOPEN_STR[] = "so";

namespace {
constexpr size_t kCandidateIdLength = 8;
}  // namespace

Candidate::Candidate() : id_(rtc::CreateRandomString(kCandidateIdLength)) {}

// Fields without a parameter, such as the related address, the relay protocol and the transport
// name, start out empty and have to be set afterwards.
Candidate::Candidate(int component, const std::string& protocol,
                     const rtc::SocketAddress& address, uint32_t priority,
                     const std::string& username, const std::string& password,
                     const std::string& type, uint32_t generation,
                     const std::string& foundation, uint16_t network_id,
                     uint16_t network_cost)
    : id_(rtc::CreateRandomString(kCandidateIdLength)),
      component_(component),
      protocol_(protocol),
      address_(address),
      priority_(priority),
      username_(username),
      password_(password),
      type_(type),
      generation_(generation),
      foundation_(foundation),
      network_id_(network_id),
      network_cost_(network_cost) {}

// Priority, network cost, TCP type, transport name, network name and type, relay protocol and url
// are left out as well. A cost that changes during a session therefore does not make a candidate a
// different one.
bool Candidate::IsEquivalent(const Candidate& other) const {
  return component_ == other.component_ && protocol_ == other.protocol_ &&
         address_ == other.address_ && username_ == other.username_ &&
         password_ == other.password_ && type_ == other.type_ &&
         generation_ == other.generation_ &&
         foundation_ == other.foundation_ &&
         related_address_ == other.related_address_ &&
         network_id_ == other.network_id_;
}

std::string Candidate::ToString(bool sensitive) const {
  // The sensitive form masks the related address as well: for a server
  // reflexive or relay candidate it is the host's own address.
  const std::string address =
      sensitive ? address_.ToSensitiveString() : address_.ToString();
  const std::string related = sensitive ? related_address_.ToSensitiveString()
                                        : related_address_.ToString();
  // The numbers at the end are network id, network cost and generation. A candidate with user name
  // "ufrag", id 7, cost 50 and generation 2 ends in "ufrag::7:50:2]", where the double colon is
  // the empty password position.
  std::ostringstream ost;
  // The password position stays empty: passwords never reach a log.
  ost << "Cand[" << transport_name_ << ":" << foundation_ << ":" << component_
      << ":" << protocol_ << ":" << priority_ << ":" << address << ":" << type_
      << ":" << related << ":" << username_ << "::" << network_id_ << ":"
      << network_cost_ << ":" << generation_ << "]";
  return ost.str();
}

}  // namespace cricket
