/*
 * Keeps the local ICE endpoint's candidates, its connections and its own lifetime, and answers
 * STUN binding checks from remote addresses that have no connection yet. A packet from such an
 * address is parsed and authenticated, then checked for a role conflict, and only then raised as
 * an unknown address, so a listener can make a connection and hand it back to be stored by remote
 * address. A connection's destroyed signal takes it out of that map again. When the map becomes
 * empty, a delayed message to the port's own thread decides whether the port deletes itself. The
 * credentials set here check incoming requests, sign the answers and are copied into each
 * candidate the port makes.
 */
#include "webrtc/p2p/base/port.h"

#include <time.h>

#include <sstream>

#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {

namespace {

// Serves both as the delay of the posted liveness check and as the shortest time without
// connections before that check may destroy the port.
const int kPortTimeoutDelayMs = 44750;
// The ICE standard asks for at least 4 characters in the username fragment and 22 in the password,
// so neither length may go below those.
const int kIceUfragLength = 4;
const int kIcePwdLength = 24;
// Only the first and every 500th non-STUN packet from an unknown address is
// logged.
const int kNonStunLogInterval = 500;
// A count of 5 is still quiet; 6 is the first to be logged. The response is sent either way.
const uint32_t kHighRetransmitCount = 5;

// Indexed by PortServerReport::Result, so the order must follow that enum; FinishServerReport also
// hard-codes the 4 as its upper bound.
const char* const kServerReportResultTexts[] = {"success", "error", "timeout", "none"};

}  // namespace

// A lower cost means a more desirable network. An adapter type not listed gets 50, between Wi-Fi
// and cellular. Types that share a cost, such as Wi-Fi and VPN, are the same to
// OnNetworkTypeChanged, which does nothing when the port moves from one to the other.
uint16_t ComputeNetworkCost(rtc::AdapterType type) {
  switch (type) {
    case rtc::ADAPTER_TYPE_ETHERNET:
    case rtc::ADAPTER_TYPE_LOOPBACK:
      return 0;
    case rtc::ADAPTER_TYPE_WIFI:
    case rtc::ADAPTER_TYPE_VPN:
      return 10;
    case rtc::ADAPTER_TYPE_CELLULAR:
      return 900;
    default:
      return 50;
  }
}

namespace {

// The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits after
// about two seconds' worth of nanoseconds.
int64_t WallClockNanos() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * rtc::kNumNanosecsPerSec + ts.tv_nsec;
}

}  // namespace

// Only the IP of the base address enters the text, not its port. Two candidates of the same type
// and protocols on one IP therefore share a foundation even when their ports differ, which is how
// ICE groups similar candidates.
std::string ComputeFoundation(const std::string& type,
                              const std::string& protocol,
                              const std::string& relay_protocol,
                              const rtc::SocketAddress& base_address) {
  const std::string text = type + base_address.ipaddr().ToString() + protocol + relay_protocol;
  return std::to_string(rtc::UpdateCrc32(0, text.data(), text.size()));
}

// Leaves the port range at 0, 0 and marks the socket as shared. The role stays unknown and the
// tiebreaker 0 until they are set, and no role conflict is found while the role is unknown.
Port::Port(rtc::Thread* thread, const std::string& type, rtc::PacketSocketFactory* factory,
           rtc::Network* network, const rtc::IPAddress& ip, const std::string& username_fragment,
           const std::string& password)
    : thread_(thread),
      factory_(factory),
      type_(type),
      send_retransmit_count_attribute_(false),
      network_(network),
      ip_(ip),
      min_port_(0),
      max_port_(0),
      component_(1),
      generation_(0),
      ice_username_fragment_(username_fragment),
      password_(password),
      timeout_delay_(kPortTimeoutDelayMs),
      enable_port_packets_(false),
      ice_role_(ICEROLE_UNKNOWN),
      tiebreaker_(0),
      shared_socket_(true),
      network_cost_(0),
      state_(INIT),
      last_time_all_connections_removed_(0),
      non_stun_packet_count_(0) {
  Construct();
}

// Delegates first, so Construct has already run, with its signal hookup and posted check, before
// the range is stored and the socket marked as the port's own.
Port::Port(rtc::Thread* thread, const std::string& type, rtc::PacketSocketFactory* factory,
           rtc::Network* network, const rtc::IPAddress& ip, uint16_t min_port,
           uint16_t max_port, const std::string& username_fragment, const std::string& password)
    : Port(thread, type, factory, network, ip, username_fragment, password) {
  min_port_ = min_port;
  max_port_ = max_port;
  shared_socket_ = false;
}

// Needs thread_ and network_ to be valid, since it posts to the one and reads the other.
void Port::Construct() {
  // An empty fragment means that the caller supplied no credentials: both are then generated, and
  // a password passed along with it is overwritten.
  if (ice_username_fragment_.empty()) {
    ice_username_fragment_ = rtc::CreateRandomString(kIceUfragLength);
    password_ = rtc::CreateRandomString(kIcePwdLength);
  }
  network_->SignalTypeChanged.connect(this, &Port::OnNetworkTypeChangedSlot);
  network_cost_ = ComputeNetworkCost(network_->type());
  // The first liveness check: a port that has gained no connection by then, and was not told to
  // stay, destroys itself.
  thread_->PostDelayed(RTC_FROM_HERE, timeout_delay_, this, MSG_DESTROY_IF_DEAD);
  RTC_LOG_J(LS_INFO, this) << "Port created with network cost " << network_cost_;
}

Port::~Port() {
  // The pointers are copied out first, so a change to the map while a connection is being deleted
  // cannot invalidate the loop.
  std::vector<Connection*> connections;
  for (const auto& entry : connections_)
    connections.push_back(entry.second);
  for (Connection* conn : connections)
    delete conn;
}

Connection* Port::GetConnection(const rtc::SocketAddress& remote_addr) {
  auto iter = connections_.find(remote_addr);
  return iter == connections_.end() ? nullptr : iter->second;
}

// Returns a copy, which lets callers loop over it while connections are destroyed and erased from
// the map. The port still owns the pointers.
std::vector<Connection*> Port::GetConnections() {
  std::vector<Connection*> connections;
  for (const auto& entry : connections_)
    connections.push_back(entry.second);
  return connections;
}

void Port::FailAndDestroyConnections() {
  for (Connection* conn : GetConnections()) {
    // The state is set before Destroy, so whoever is told of the destruction finds the connection
    // already failed.
    conn->set_state(IceCandidatePairState::FAILED);
    conn->Destroy();
  }
}

void Port::SetIceParameters(int component, const std::string& username_fragment,
                            const std::string& password) {
  component_ = component;
  ice_username_fragment_ = username_fragment;
  password_ = password;
  // Stored candidates are rewritten as well, so Candidates() never mixes old and new credentials.
  // None of them is announced again.
  for (Candidate& c : candidates_) {
    c.set_component(component);
    c.set_username(username_fragment);
    c.set_password(password);
  }
}

// The given type goes into the candidate and its foundation and may differ from the port's own
// type. The credentials, generation and network details are those the port holds at the time of
// the call.
void Port::AddAddress(const rtc::SocketAddress& address, const rtc::SocketAddress& base_address,
                      const rtc::SocketAddress& related_address, const std::string& protocol,
                      const std::string& relay_protocol, const std::string& tcptype,
                      const std::string& type, uint32_t type_preference,
                      uint32_t relay_preference, const std::string& url, bool is_final) {
  Candidate c;
  c.set_id(rtc::CreateRandomString(8));
  c.set_component(component_);
  c.set_protocol(protocol);
  c.set_address(address);
  c.set_username(ice_username_fragment_);
  c.set_password(password_);
  c.set_type(type);
  c.set_generation(generation_);
  c.set_foundation(ComputeFoundation(type, protocol, relay_protocol, base_address));
  c.set_network_id(network_->id());
  c.set_network_name(network_->name());
  c.set_network_type(network_->type());
  c.set_network_cost(network_cost_);
  c.set_relay_protocol(relay_protocol);
  c.set_tcptype(tcptype);
  c.set_related_address(related_address);
  c.set_url(url);
  // The network's preference sits above the low 8 bits, which hold the address precedence, and the
  // relay preference is added on top. The sum has to stay within 16 bits, or it would run into the
  // type preference below.
  const uint32_t local_preference =
      ((static_cast<uint32_t>(network_->preference()) << 8) |
       static_cast<uint32_t>(rtc::IPAddressPrecedence(address.ipaddr()))) +
      relay_preference;
  // The ICE priority layout: 8 bits of type, 16 of local preference, 8 of component. With type
  // preference 126, local preference 2600 and component 1 this is 2113929216 + 665600 + 255 =
  // 2114595071. Component numbers start at 1, because 256 - 0 would spill into the local
  // preference.
  c.set_priority((type_preference << 24) | (local_preference << 8) |
                 (256 - static_cast<uint32_t>(component_)));
  // Stored before it is announced, so a listener that asks for Candidates() finds the new one
  // there.
  candidates_.push_back(c);
  SignalCandidateReady(this, candidates_.back());
  if (is_final)
    SignalPortComplete(this);
}

// The index stays good because candidates are only ever appended. A reference into the list does
// not, since a later append may move the elements.
size_t Port::AddPrflxCandidate(const Candidate& local) {
  candidates_.push_back(local);
  return candidates_.size() - 1;
}

// The port takes ownership of the connection. One remote address maps to one connection, and a
// newcomer displaces the one already there.
void Port::AddOrReplaceConnection(Connection* conn) {
  auto ret = connections_.insert(std::make_pair(conn->remote_candidate().address(), conn));
  if (!ret.second && ret.first->second != conn) {
    RTC_LOG_J(LS_WARNING, this) << "A new connection was created on an existing remote address. "
                                << "New remote candidate: "
                                << conn->remote_candidate().ToString(true);
    // Disconnecting must come before Destroy. Otherwise OnConnectionDestroyed could erase this
    // very map entry, leaving the iterator used two lines down invalid.
    ret.first->second->SignalDestroyed.disconnect(this);
    ret.first->second->Destroy();
    ret.first->second = conn;
  }
  conn->SignalDestroyed.connect(this, &Port::OnConnectionDestroyed);
  SignalConnectionCreated(this, conn);
}

void Port::OnConnectionDestroyed(Connection* conn) {
  auto iter = connections_.find(conn->remote_candidate().address());
  // The entry is erased only if it still holds this connection, as the address may by now belong
  // to a replacement.
  if (iter != connections_.end() && iter->second == conn)
    connections_.erase(iter);
  // The subclass hook runs after the map entry is gone, so it sees the connections that remain.
  HandleConnectionDestroyed(conn);
  if (connections_.empty()) {
    // Stamped before the check is posted, so that when the message arrives the full delay has
    // passed, unless a later connection has come and gone and moved the stamp on.
    last_time_all_connections_removed_ = rtc::TimeMillis();
    thread_->PostDelayed(RTC_FROM_HERE, timeout_delay_, this, MSG_DESTROY_IF_DEAD);
  }
}

void Port::OnReadPacket(const char* data, size_t size, const rtc::SocketAddress& addr,
                        ProtocolType proto) {
  // In this mode the listener gets the raw bytes of every packet that arrives here; the port
  // neither parses nor answers them.
  if (enable_port_packets_) {
    SignalReadPacket(this, data, size, addr);
    return;
  }
  std::unique_ptr<IceMessage> msg;
  std::string remote_username;
  if (!GetStunMessage(data, size, addr, &msg, &remote_username)) {
    // Tested before the increment, so packets 1, 501, 1001 and so on are logged.
    if (non_stun_packet_count_ % kNonStunLogInterval == 0) {
      RTC_LOG_J(LS_ERROR, this) << "Received non-STUN packet from unknown address ("
                                << addr.ToSensitiveString() << ")";
    }
    ++non_stun_packet_count_;
    return;
  }
  // It was STUN, but GetStunMessage has already answered or dropped it.
  if (!msg)
    return;
  if (msg->type() == STUN_BINDING_REQUEST) {
    RTC_LOG(LS_INFO) << "Received STUN ping "
                     << " id=" << rtc::hex_encode(msg->transaction_id())
                     << " from unknown address " << addr.ToSensitiveString();
    // The role check comes first, so that a request answered with 487 is
    // neither reported nor answered with success as well: the peer gets one
    // answer per check.
    if (!MaybeIceRoleConflict(addr, msg.get(), remote_username)) {
      RTC_LOG(LS_INFO) << "Received conflicting role from the peer.";
      return;
    }
    // Reached only by a request that carries our fragment and a valid integrity check. The port
    // sends no success response itself; that is left to the listener.
    SignalUnknownAddress(this, addr, proto, msg.get(), remote_username, false);
  } else if (msg->type() == STUN_BINDING_RESPONSE) {
    // Answers to checks of connections that are gone.
  } else {
    RTC_LOG_J(LS_ERROR, this) << "Received unexpected STUN message type (" << msg->type()
                              << ") from unknown address (" << addr.ToSensitiveString() << ")";
  }
}

// Returning true says only that the bytes are STUN. The caller must also look at out_msg, which is
// filled at the very end, so each early return leaves it empty.
bool Port::GetStunMessage(const char* data, size_t size, const rtc::SocketAddress& addr,
                          std::unique_ptr<IceMessage>* out_msg, std::string* out_username) {
  // Cleared first, so that no exit leaves a value from an earlier call in the outputs.
  out_username->clear();
  out_msg->reset();
  // Checked on the raw bytes first: media from unknown addresses is refused
  // before any message object is made.
  if (!StunMessage::ValidateFingerprint(data, size))
    return false;
  auto stun_msg = std::make_unique<IceMessage>();
  rtc::ByteBufferReader buf(data, size);
  // Bytes left over after the message also disqualify the packet, which is then counted as
  // non-STUN.
  if (!stun_msg->Read(&buf) || buf.Length() > 0)
    return false;

  const std::string from = addr.ToSensitiveString();
  if (stun_msg->type() == STUN_BINDING_REQUEST) {
    // A request lacking either attribute cannot be authenticated and gets error 400.
    if (!stun_msg->GetByteString(STUN_ATTR_USERNAME) ||
        !stun_msg->GetByteString(STUN_ATTR_MESSAGE_INTEGRITY)) {
      RTC_LOG_J(LS_ERROR, this) << "Received STUN request without username/M-I "
                                << "from " << from;
      SendBindingErrorResponse(stun_msg.get(), addr, STUN_ERROR_BAD_REQUEST,
                               STUN_ERROR_REASON_BAD_REQUEST);
      return true;
    }
    std::string local_ufrag;
    std::string remote_ufrag;
    // A request names the receiver's fragment first. With our fragment "abcd", the username
    // "abcd:wxyz" passes and yields "wxyz" as the remote fragment, while "wxyz:abcd" is answered
    // with 401.
    if (!ParseStunUsername(stun_msg.get(), &local_ufrag, &remote_ufrag) ||
        local_ufrag != ice_username_fragment_) {
      RTC_LOG_J(LS_ERROR, this) << "Received STUN request with bad local username "
                                << local_ufrag << " from " << from;
      SendBindingErrorResponse(stun_msg.get(), addr, STUN_ERROR_UNAUTHORIZED,
                               STUN_ERROR_REASON_UNAUTHORIZED);
      return true;
    }
    // The integrity is computed over the raw bytes as received and keyed with our own password,
    // which the peer learned through signaling.
    if (!StunMessage::ValidateMessageIntegrity(data, size, password_)) {
      RTC_LOG_J(LS_ERROR, this) << "Received STUN request with bad M-I "
                                << "from " << from;
      SendBindingErrorResponse(stun_msg.get(), addr, STUN_ERROR_UNAUTHORIZED,
                               STUN_ERROR_REASON_UNAUTHORIZED);
      return true;
    }
    *out_username = remote_ufrag;
  } else if (stun_msg->type() == STUN_BINDING_RESPONSE) {
  } else if (stun_msg->type() == STUN_BINDING_ERROR_RESPONSE) {
    const StunErrorCodeAttribute* error = stun_msg->GetErrorCode();
    // Without a code there is nothing to report, so the message is dropped, though still counted
    // as STUN.
    if (!error) {
      RTC_LOG_J(LS_ERROR, this) << "Received STUN binding error without a error "
                                << "code from " << from;
      return true;
    }
    RTC_LOG_J(LS_ERROR, this) << "Received STUN binding error:"
                              << " class=" << error->eclass() << " number=" << error->number()
                              << " reason='" << error->reason() << "'"
                              << " id=" << rtc::hex_encode(stun_msg->transaction_id())
                              << " from " << from;
  } else if (stun_msg->type() == STUN_BINDING_INDICATION) {
    // An indication expects no answer, so it is only logged and passed on.
    RTC_LOG_J(LS_VERBOSE, this) << "Received STUN binding indication:"
                                << " from " << from;
  } else {
    RTC_LOG_J(LS_ERROR, this) << "Received STUN packet with invalid type (" << stun_msg->type()
                              << ") from " << from;
    return true;
  }
  *out_msg = std::move(stun_msg);
  return true;
}

// True means that the caller may go on with the request, even when a conflict was found and
// signalled. The larger tiebreaker ends up controlling: either this port raises SignalRoleConflict
// to have its own role changed, or it answers 487 so that the peer changes.
bool Port::MaybeIceRoleConflict(const rtc::SocketAddress& addr, IceMessage* stun_msg,
                                const std::string& remote_ufrag) {
  IceRole remote_ice_role = ICEROLE_UNKNOWN;
  uint64_t remote_tiebreaker = 0;
  // The looped-back case has to be caught here, because equal tiebreakers would otherwise count as
  // a conflict and make the port signal against itself.
  if (const StunUInt64Attribute* controlling = stun_msg->GetUInt64(STUN_ATTR_ICE_CONTROLLING)) {
    remote_tiebreaker = controlling->value();
    // Our own request, looped back.
    if (remote_ufrag == ice_username_fragment_ && remote_tiebreaker == IceTiebreaker())
      return true;
    remote_ice_role = ICEROLE_CONTROLLING;
  }
  // Read second, so if a request carries both role attributes, this one decides. With neither, the
  // remote role stays unknown and no conflict is found.
  if (const StunUInt64Attribute* controlled = stun_msg->GetUInt64(STUN_ATTR_ICE_CONTROLLED)) {
    remote_ice_role = ICEROLE_CONTROLLED;
    remote_tiebreaker = controlled->value();
  }
  if (ice_role_ == ICEROLE_CONTROLLING && remote_ice_role == ICEROLE_CONTROLLING) {
    // Both sides claim control. With our tiebreaker at 100, a peer with 200 or exactly 100 makes
    // us signal the conflict, and a peer with 50 gets the 487.
    if (remote_tiebreaker >= tiebreaker_) {
      SignalRoleConflict(this);
      return true;
    }
    SendBindingErrorResponse(stun_msg, addr, STUN_ERROR_ROLE_CONFLICT,
                             STUN_ERROR_REASON_ROLE_CONFLICT);
    return false;
  }
  if (ice_role_ == ICEROLE_CONTROLLED && remote_ice_role == ICEROLE_CONTROLLED) {
    // The mirror case, where both sides are controlled: against our 100, a peer with 50 makes us
    // signal, since we should be the one in control, and a peer with 100 or more gets the 487.
    if (remote_tiebreaker < tiebreaker_) {
      SignalRoleConflict(this);
      return true;
    }
    SendBindingErrorResponse(stun_msg, addr, STUN_ERROR_ROLE_CONFLICT,
                             STUN_ERROR_REASON_ROLE_CONFLICT);
    return false;
  }
  return true;
}

bool Port::IsCompatibleAddress(const rtc::SocketAddress& addr) {
  const int family = ip_.family();
  if (addr.ipaddr().family() != family)
    return false;
  // A link-local IPv6 address is reachable only on its own link, so pairing it with one of wider
  // scope could not work. IPv4 addresses are compared by family alone.
  if (family == AF_INET6 &&
      rtc::IPIsLinkLocalV6(ip_) != rtc::IPIsLinkLocalV6(addr.ipaddr()))
    return false;
  return true;
}

// Splits at the first colon: "abcd:wxyz" gives "abcd" and "wxyz", and "a:b:c" gives "a" and "b:c".
// On failure both outputs are left empty.
bool Port::ParseStunUsername(const StunMessage* stun_msg, std::string* local_username,
                             std::string* remote_username) const {
  local_username->clear();
  remote_username->clear();
  const StunByteStringAttribute* username = stun_msg->GetByteString(STUN_ATTR_USERNAME);
  if (!username)
    return false;
  const std::string& text = username->GetString();
  const size_t colon = text.find(':');
  if (colon == std::string::npos)
    return false;
  *local_username = text.substr(0, colon);
  *remote_username = text.substr(colon + 1);
  return true;
}

// The peer's fragment goes first, because the receiver reads the first part as its own. This is
// the order ParseStunUsername expects at the other end.
void Port::CreateStunUsername(const std::string& remote_username,
                              std::string* stun_username) const {
  *stun_username = remote_username + ":" + ice_username_fragment_;
}

// The message must be complete, with integrity and fingerprint already added, because it is
// serialized here as it stands.
int Port::SendStunAnswer(const StunMessage& response, const rtc::SocketAddress& addr) {
  rtc::ByteBufferWriter buf;
  response.Write(&buf);
  rtc::PacketOptions options;
  return SendTo(buf.Data(), buf.Length(), addr, options, false);
}

// Answers a request that has already been authenticated; the only check made here is that a
// username is present, and without one nothing is sent.
void Port::SendBindingResponse(StunMessage* request, const rtc::SocketAddress& addr) {
  if (!request->GetByteString(STUN_ATTR_USERNAME))
    return;
  StunMessage response;
  response.SetType(STUN_BINDING_RESPONSE);
  response.SetTransactionID(request->transaction_id());
  // The count is echoed so that the sender can tell which of its transmissions this response
  // belongs to.
  if (const StunUInt32Attribute* retransmit = request->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT)) {
    response.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_RETRANSMIT_COUNT,
                                                                retransmit->value()));
    if (retransmit->value() > kHighRetransmitCount) {
      RTC_LOG_J(LS_INFO, this) << "Received a remote ping with high retransmit count: "
                               << retransmit->value();
    }
  }
  // Tells the peer the address its request came from, which is how it discovers a peer-reflexive
  // address.
  response.AddAttribute(std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_MAPPED_ADDRESS,
                                                                  addr));
  // The order is fixed: the integrity covers the attributes before it, and the fingerprint covers
  // everything including the integrity, so it must come last. An attribute added later would not
  // be protected.
  response.AddMessageIntegrity(password_);
  response.AddFingerprint();

  const int result = SendStunAnswer(response, addr);
  const std::string id = rtc::hex_encode(response.transaction_id());
  if (result < 0) {
    RTC_LOG_J(LS_ERROR, this) << "Failed to send STUN ping response"
                              << ", to=" << addr.ToSensitiveString() << ", err=" << result
                              << ", id=" << id;
    return;
  }
  Connection* conn = GetConnection(addr);
  // Responses are logged at info level while the connection is not yet writable, when they help to
  // trace its setup, and only verbosely afterwards or when there is no connection.
  const rtc::LoggingSeverity sev = (conn && !conn->writable()) ? rtc::LS_INFO : rtc::LS_VERBOSE;
  RTC_LOG_JV(sev, this) << "Sent STUN ping response"
                        << ", to=" << addr.ToSensitiveString() << ", id=" << id;
  // Recorded only after a successful send. The address may have no connection yet, as when the
  // request came from an unknown address.
  if (conn)
    conn->RecordSentPingResponse();
}

// Sends on a best-effort basis: the result is not examined, so the log line below appears even
// when the send failed.
void Port::SendBindingErrorResponse(StunMessage* request, const rtc::SocketAddress& addr,
                                    int error_code, const std::string& reason) {
  StunMessage response;
  response.SetType(STUN_BINDING_ERROR_RESPONSE);
  response.SetTransactionID(request->transaction_id());
  response.AddAttribute(
      std::make_unique<StunErrorCodeAttribute>(STUN_ATTR_ERROR_CODE, error_code, reason));
  // A peer that failed authentication gets no answer signed with our key.
  if (error_code != STUN_ERROR_BAD_REQUEST && error_code != STUN_ERROR_UNAUTHORIZED)
    response.AddMessageIntegrity(password_);
  response.AddFingerprint();
  SendStunAnswer(response, addr);
  RTC_LOG_J(LS_INFO, this) << "Sending STUN binding error: reason=" << reason
                           << " ec=" << error_code
                           << " id=" << rtc::hex_encode(response.transaction_id()) << " to "
                           << addr.ToSensitiveString();
}

// The message is not inspected, as the port posts only one kind to itself. A port in
// KEEP_ALIVE_UNTIL_PRUNED is never dead here. Checks may overlap: if the last connection goes at 0
// s and another comes and goes by 20 s, the check at 44.75 s finds only 24.75 s elapsed and does
// nothing, and the one at 64.75 s destroys the port.
void Port::OnMessage(rtc::Message* /*pmsg*/) {
  const bool dead = (state_ == INIT || state_ == PRUNED) && connections_.empty() &&
                    rtc::TimeMillis() - last_time_all_connections_removed_ >= timeout_delay_;
  // Must stay the last statement, since the port no longer exists once Destroy returns.
  if (dead)
    Destroy();
}

void Port::OnNetworkTypeChanged(const rtc::Network* network) {
  const uint16_t new_cost = ComputeNetworkCost(network->type());
  if (new_cost == network_cost_)
    return;
  RTC_LOG(LS_INFO) << "Network cost changed from " << network_cost_ << " to " << new_cost
                   << ". Number of candidates created: " << candidates_.size()
                   << ". Number of connections created: " << connections_.size();
  network_cost_ = new_cost;
  for (Candidate& c : candidates_)
    c.set_network_cost(network_cost_);
  // The connections' states have not changed; the signal is raised so that listeners rank them
  // again with the new cost. Looping over a copy allows a listener to destroy connections
  // meanwhile.
  for (Connection* conn : GetConnections())
    conn->SignalStateChange(conn);
}

// The prefix of the port's log lines, first used from Construct, so it may rely only on members
// set by then. The state is printed as its number, and the trailing numbers are the remote ports
// of the connections.
std::string Port::ToString() const {
  std::ostringstream ost;
  ost << "Port[" << static_cast<const void*>(this) << ":" << content_name_ << ":" << component_
      << ":" << generation_ << ":" << type_ << ":" << network_->ToString() << ":" << state_;
  for (const auto& entry : connections_)
    ost << ":" << entry.first.port();
  ost << "]";
  return ost.str();
}

// Only INIT is changed, so a late call cannot bring a pruned port back to being kept alive.
void Port::KeepAliveUntilPruned() {
  if (state_ == INIT)
    state_ = KEEP_ALIVE_UNTIL_PRUNED;
}

void Port::Prune() {
  RTC_LOG_J(LS_INFO, this) << " pruned";
  state_ = PRUNED;
  // Posted instead of run directly, so the port still exists when Prune returns. If connections
  // remain, or the last one went too recently, this check does nothing and the one posted by
  // OnConnectionDestroyed finishes the job.
  thread_->Post(RTC_FROM_HERE, this, MSG_DESTROY_IF_DEAD);
}

void Port::Destroy() {
  RTC_LOG_J(LS_INFO, this) << "Port deleted";
  // Listeners are told while the port is still whole, so they can read it and drop their pointers.
  // Neither they nor the caller may use it after this call.
  SignalDestroyed(this);
  delete this;
}

void Port::OnReadyToSend() {
  for (Connection* conn : GetConnections())
    conn->OnReadyToSend();
}

// Restarts the timing and withdraws a result that was not yet collected. The other fields,
// report_state among them, keep their values.
void Port::StartServerReport(const std::string& server_text) {
  server_report_.pending = false;
  server_report_.start_ns = WallClockNanos();
  server_report_.server_text = server_text;
}

void Port::FinishServerReport(int result, const ProtocolAddress& server) {
  // Once the state is 2 the recorded outcome stands, and later results of the same attempt are
  // ignored.
  if (server_report_.report_state == 2)
    return;
  // Integer division drops the fraction: 2,999,999 ns gives 2 ms.
  server_report_.elapsed_ms = (WallClockNanos() - server_report_.start_ns) / 1000000;
  server_report_.result = result;
  // A result outside 0 to 3 keeps its number but gets an empty text, which avoids reading past the
  // table.
  server_report_.result_text =
      (result >= 0 && result < 4) ? kServerReportResultTexts[result] : "";
  server_report_.pending = true;
  server_report_.server_ip = server.address.ipaddr().ToString();
  const char* protocol = ProtoToString(server.proto);
  server_report_.protocol = protocol ? protocol : "";
  server_report_.server_port = server.address.port();
}

// Before a result is recorded this returns a default record, whose result of 0 equals kSuccess, so
// callers must test pending and not result alone.
PortServerReportRecord Port::TakeServerReport() {
  PortServerReportRecord record;
  if (server_report_.report_state != 2)
    return record;
  record.result = server_report_.result;
  record.code = server_report_.code;
  record.port_type = type_;
  record.result_text = server_report_.result_text;
  record.server_ip = server_report_.server_ip;
  record.server_text = server_report_.server_text;
  record.protocol = server_report_.protocol;
  record.server_port = server_report_.server_port;
  record.elapsed_ms = server_report_.elapsed_ms;
  // Copied before it is cleared, so a result is handed out as pending once. A repeated call
  // returns the same details with pending false.
  record.pending = server_report_.pending;
  server_report_.pending = false;
  return record;
}

}  // namespace cricket
