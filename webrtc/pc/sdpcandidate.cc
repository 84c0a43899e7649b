/*
 * Turns ICE candidates into SDP candidate lines and back, and picks the address that a media
 * section names as its default. Writing and reading share the attribute names and the type table,
 * so a type has to be in that table to pass in either direction. The standalone form is cut out of
 * the written line, which keeps one layout for both. Reading goes from eight fixed fields to
 * optional ones in a set order and then to free key and value pairs; the caller's candidate is
 * assigned after the last check.
 */
#include "webrtc/pc/sdpcandidate.h"

#include <algorithm>
#include <sstream>

#include "webrtc/p2p/base/protocoltype.h"
#include "webrtc/pc/sdpparsetools.h"
#include "webrtc/rtc_base/stringencode.h"

namespace webrtc {

namespace {

const char kAttributeCandidate[] = "candidate";
const char kAttributeCandidateTyp[] = "typ";
const char kAttributeCandidateRaddr[] = "raddr";
const char kAttributeCandidateRport[] = "rport";
const char kTcpCandidateType[] = "tcptype";
const char kAttributeCandidateGeneration[] = "generation";
const char kAttributeCandidateUfrag[] = "ufrag";
const char kAttributeCandidatePwd[] = "pwd";
const char kAttributeCandidateNetworkId[] = "network-id";
const char kAttributeCandidateNetworkCost[] = "network-cost";

// The largest network cost a peer may announce.
constexpr uint16_t kMaxNetworkCost = 999;
constexpr int kMaxPort = 65535;
// Foundation, component, protocol, priority, address, port, "typ" and the type, which the reader
// takes by index 0 to 7.
constexpr size_t kMinCandidateFields = 8;

struct TypeName {
  const char* internal;
  const char* sdp;
};
// Searched in both directions with an exact match, so "Host" is not taken for "host".
const TypeName kCandidateTypes[] = {{cricket::LOCAL_PORT_TYPE, "host"},
                                    {cricket::STUN_PORT_TYPE, "srflx"},
                                    {cricket::RELAY_PORT_TYPE, "relay"},
                                    {cricket::PRFLX_PORT_TYPE, "prflx"}};

const char* SdpTypeOf(const std::string& type) {
  for (const TypeName& t : kCandidateTypes) {
    if (type == t.internal) return t.sdp;
  }
  return nullptr;
}

const char* InternalTypeOf(const std::string& sdp_type) {
  for (const TypeName& t : kCandidateTypes) {
    if (sdp_type == t.sdp) return t.internal;
  }
  return nullptr;
}

// A port alone is enough, since the reader can produce a related address from "rport" without
// "raddr".
bool RelatedAddressIsSet(const rtc::SocketAddress& address) {
  return !address.hostname().empty() || address.ipaddr().family() != AF_UNSPEC ||
         address.port() != 0;
}

// Reads into an int, so 70000 or -1 gets past the number step and is refused here as out of range.
// |port| already holds the refused value then.
bool ReadPort(const std::string& text, const std::string& field, int* port,
              SdpParseError* error) {
  if (!ReadNumber(text, field, port, error)) return false;
  if (*port < 0 || *port > kMaxPort)
    return ReportParseFailure(text, 0, "Invalid port number.", error);
  return true;
}

}  // namespace

void WriteCandidateLines(const std::vector<cricket::Candidate>& candidates,
                         bool include_ufrag, std::string* output) {
  for (const cricket::Candidate& candidate : candidates) {
    const char* type = SdpTypeOf(candidate.type());
    // Such a candidate gets no line at all; CandidateToSdpText relies on this for its empty
    // result.
    if (!type) continue;
    std::ostringstream os;
    os << "a=" << kAttributeCandidate << ":" << candidate.foundation() << " "
       << candidate.component() << " " << candidate.protocol() << " "
       << candidate.priority() << " "
       << candidate.address().ipaddr().ToString() << " "
       << candidate.address().PortAsString() << " " << kAttributeCandidateTyp
       << " " << type << " ";
    // The related address and then the tcptype must follow the type directly, because the reader
    // looks for them by position before it turns to key and value pairs.
    if (RelatedAddressIsSet(candidate.related_address())) {
      os << kAttributeCandidateRaddr << " "
         << candidate.related_address().ipaddr().ToString() << " "
         << kAttributeCandidateRport << " "
         << candidate.related_address().PortAsString() << " ";
    }
    if (candidate.protocol() == cricket::TCP_PROTOCOL_NAME)
      os << kTcpCandidateType << " " << candidate.tcptype() << " ";
    os << kAttributeCandidateGeneration << " " << candidate.generation();
    if (include_ufrag && !candidate.username().empty())
      os << " " << kAttributeCandidateUfrag << " " << candidate.username();
    // The reader starts the id and the cost at 0, so leaving out a 0 loses nothing.
    if (candidate.network_id() > 0)
      os << " " << kAttributeCandidateNetworkId << " "
         << candidate.network_id();
    if (candidate.network_cost() > 0)
      os << " " << kAttributeCandidateNetworkCost << " "
         << candidate.network_cost();
    *output += os.str();
    *output += "\r\n";
  }
}

std::string CandidateToSdpText(const cricket::Candidate& candidate) {
  std::string line;
  WriteCandidateLines({candidate}, true, &line);
  // Fewer characters than "a=" and the line end together mean that nothing was written. Otherwise
  // 2 go at the front and 2 at the end, hence the length less 4.
  if (line.size() < 4) return std::string();
  return line.substr(2, line.size() - 4);
}

DefaultDestination PickDefaultDestination(
    const std::vector<cricket::Candidate>& candidates, int component) {
  DefaultDestination destination;
  int current_preference = 0;
  int current_family = AF_UNSPEC;
  for (const cricket::Candidate& candidate : candidates) {
    if (candidate.component() != component ||
        candidate.protocol() != cricket::UDP_PROTOCOL_NAME)
      continue;
    // Stays 0 for a peer reflexive candidate, which can still be chosen when it comes first,
    // because its IP family differs from the initial AF_UNSPEC.
    int preference = 0;
    if (candidate.type() == cricket::LOCAL_PORT_TYPE) preference = 1;
    else if (candidate.type() == cricket::STUN_PORT_TYPE) preference = 2;
    else if (candidate.type() == cricket::RELAY_PORT_TYPE) preference = 3;
    const int family = candidate.address().ipaddr().family();
    if ((preference <= current_preference && current_family == family) ||
        (current_family == AF_INET && family == AF_INET6))
      continue;
    if (family == AF_INET) destination.addr_type = "IP4";
    else if (family == AF_INET6) destination.addr_type = "IP6";
    current_preference = preference;
    current_family = family;
    destination.port = candidate.address().port();
    destination.ip = candidate.address().ipaddr().ToString();
  }
  return destination;
}

bool ReadCandidateLine(const std::string& line, cricket::Candidate* candidate,
                       SdpParseError* error) {
  // Errors carry this text, so they show the line without "a=".
  const std::string text = line.compare(0, 2, "a=") == 0 ? line.substr(2) : line;
  std::string name;
  std::string rest;
  if (!rtc::tokenize_first(text, ':', &name, &rest) ||
      name != kAttributeCandidate)
    return ReportParseFailure(text, 0, ExpectLineText('a', kAttributeCandidate),
                              error);
  std::vector<std::string> fields;
  rtc::split(rest, ' ', &fields);
  if (fields.size() < kMinCandidateFields ||
      fields[6] != kAttributeCandidateTyp)
    return ReportParseFailure(text, 0, MinFieldCountText(kMinCandidateFields),
                              error);

  const std::string& foundation = fields[0];
  int component = 0;
  uint32_t priority = 0;
  int port = 0;
  if (!ReadNumber(text, fields[1], &component, error) ||
      !ReadNumber(text, fields[3], &priority, error) ||
      !ReadPort(text, fields[5], &port, error))
    return false;
  rtc::SocketAddress address(fields[4], port);

  cricket::ProtocolType protocol;
  if (!cricket::StringToProto(fields[2].c_str(), &protocol) ||
      protocol == cricket::PROTO_TLS)
    return ReportParseFailure(text, 0, "Unsupported transport type.", error);

  const char* type = InternalTypeOf(fields[7]);
  if (!type)
    return ReportParseFailure(text, 0, "Unsupported candidate type.", error);

  // |i| moves past each optional pair found, in this order only. With rport before raddr, the
  // first test misses, rport is taken and raddr falls to the loop below, which skips it.
  size_t i = kMinCandidateFields;
  rtc::SocketAddress related_address;
  if (fields.size() >= i + 2 && fields[i] == kAttributeCandidateRaddr) {
    related_address.SetIP(fields[i + 1]);
    i += 2;
  }
  if (fields.size() >= i + 2 && fields[i] == kAttributeCandidateRport) {
    int related_port = 0;
    if (!ReadPort(text, fields[i + 1], &related_port, error)) return false;
    related_address.SetPort(related_port);
    i += 2;
  }
  std::string tcptype;
  if (fields.size() >= i + 2 && fields[i] == kTcpCandidateType) {
    tcptype = fields[i + 1];
    if (tcptype != cricket::TCPTYPE_ACTIVE_STR &&
        tcptype != cricket::TCPTYPE_PASSIVE_STR &&
        tcptype != cricket::TCPTYPE_SIMOPEN_STR)
      return ReportParseFailure(text, 0, "Invalid TCP candidate type.", error);
    if (protocol != cricket::PROTO_TCP)
      return ReportParseFailure(text, 0, "Invalid non-TCP candidate", error);
    i += 2;
  }

  uint32_t generation = 0;
  std::string username;
  std::string password;
  uint16_t network_id = 0;
  uint16_t network_cost = 0;
  // These pairs may come in any order. An unknown key is skipped with its value, a repeated key
  // keeps its last value, and a final key without a value is ignored.
  for (; i + 1 < fields.size(); i += 2) {
    const std::string& key = fields[i];
    const std::string& value = fields[i + 1];
    if (key == kAttributeCandidateGeneration) {
      if (!ReadNumber(text, value, &generation, error)) return false;
    } else if (key == kAttributeCandidateUfrag) {
      username = value;
    } else if (key == kAttributeCandidatePwd) {
      password = value;
    } else if (key == kAttributeCandidateNetworkId) {
      if (!ReadNumber(text, value, &network_id, error)) return false;
    } else if (key == kAttributeCandidateNetworkCost) {
      if (!ReadNumber(text, value, &network_cost, error)) return false;
      // A high cost is lowered, not refused: 5000 becomes 999. A number too large for 16 bits has
      // already failed above.
      network_cost = std::min(network_cost, kMaxNetworkCost);
    }
  }

  // The protocol name comes from the enum and not from the line, so "UDP" is stored as "udp", the
  // spelling that the comparisons in this code expect.
  cricket::Candidate parsed(component, cricket::ProtoToString(protocol),
                            address, priority, username, password, type,
                            generation, foundation, network_id, network_cost);
  parsed.set_related_address(related_address);
  parsed.set_tcptype(tcptype);
  *candidate = std::move(parsed);
  return true;
}

}  // namespace webrtc
