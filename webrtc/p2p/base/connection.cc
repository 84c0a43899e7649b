/*
 * Runs one candidate pair of an ICE port: it sends connectivity checks, judges from answers and
 * incoming packets whether the path can be written to and read from, and removes itself when the
 * pair is dead. Ping sends a request whose callbacks lead back into the pair, and packets enter
 * through OnReadPacket, which separates data from STUN. Both paths feed the same timestamps and
 * the list of unanswered checks. UpdateState compares these with the time it is given, so it has
 * to be called regularly for anything to time out.
 */
#include "webrtc/p2p/base/connection.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "webrtc/api/connection_flags.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/base/turnport.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {

namespace {

// Ten buckets of 100 ms make the one-second window over which stats() computes its rates.
const int kRateBucketMs = 100;
const size_t kRateBuckets = 10;
// Stands in until the first sample replaces it. ToString prints "-" for any RTT that is not below
// it.
const int kInitialRttMs = 3000;
const int kDefaultReceivingTimeoutMs = 2500;
// Unreliable: this many checks unanswered, the oldest older than the minimum
// time, and no data for as long.
const size_t kUnreliablePingCount = 5;
const int64_t kUnreliableMinTimeMs = 5000;
const int64_t kUnwritableLogIntervalMs = 5000;
const int64_t kWriteTimeoutMs = 15000;
const int64_t kDeadTimeoutMs = 30000;
// A pair that never received anything dies this long after its creation
// once timed out.
const int64_t kMinLifetimeMs = 10000;
// These limits apply to twice the RTT estimate, not to the estimate itself; see UpdateState.
const int kMinRttEstimateMs = 100;
const int kMaxRttEstimateMs = 60000;
const int kStableRttSamples = 5;
const int kMaxPingsLogged = 5;
const int kPingLogInterval = 15;
const int64_t kCountWindowMs = 60000;
const int kConnectionRequestTimeoutMs = 60000;
// Peer-reflexive local candidates a port learns from check answers.
const size_t kMaxLearnedLocalCandidates = 8;
const uint32_t kTcpPingTypePreference = 80;
const uint32_t kUdpPingTypePreference = 110;
const char kIllegalZephrinRequests[] = "Illegal requests to zephrin RTC";

std::string JoinCounts(const std::array<int, 12>& counts) {
  std::ostringstream ost;
  for (size_t i = 0; i < counts.size(); ++i)
    ost << (i ? "|" : "") << counts[i];
  return ost.str();
}

}  // namespace

// Checks.

ConnectionRequest::ConnectionRequest(Connection* connection)
    : StunRequest(new IceMessage()), connection_(connection) {}

// Fills in a check from the current state of the pair and its port. The peer's password signs it,
// and the role decides whether it can carry a nomination.
void ConnectionRequest::Prepare(StunMessage* request) {
  RTC_LOG(LS_VERBOSE) << "ConnectionRequest prepared";
  request->SetType(STUN_BINDING_REQUEST);
  Port* port = connection_->port();
  std::string username;
  port->CreateStunUsername(connection_->remote_candidate().username(), &username);
  request->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, username));

  // This check must already be in the list, which is why Ping adds it before sending. The size
  // less one is then the number of earlier checks in the list, 0 for the first; an empty list
  // would make the subtraction wrap around.
  if (port->send_retransmit_count_attribute()) {
    request->AddAttribute(std::make_unique<StunUInt32Attribute>(
        STUN_ATTR_RETRANSMIT_COUNT,
        static_cast<uint32_t>(connection_->pings_since_last_response_.size() - 1)));
  }
  // The id takes the upper 16 bits and the cost the lower 16: id 3 with cost 10 gives 0x0003000A.
  // HandleBindingRequest reads the lower half on the other side.
  const uint32_t network_info =
      (static_cast<uint32_t>(port->Network()->id()) << 16) | port->network_cost();
  request->AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_NETWORK_INFO, network_info));

  if (port->GetIceRole() == ICEROLE_CONTROLLING) {
    request->AddAttribute(
        std::make_unique<StunUInt64Attribute>(STUN_ATTR_ICE_CONTROLLING, port->IceTiebreaker()));
    if (connection_->use_candidate_attr())
      request->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USE_CANDIDATE));
    // The value is repeated in every check until an answer has acknowledged it. With nomination 2
    // and acknowledged 1 it is sent; once both are 2 it is left out.
    if (connection_->nomination() &&
        connection_->nomination() != connection_->acked_nomination()) {
      request->AddAttribute(
          std::make_unique<StunUInt32Attribute>(STUN_ATTR_NOMINATION, connection_->nomination()));
    }
  } else if (port->GetIceRole() == ICEROLE_CONTROLLED) {
    request->AddAttribute(
        std::make_unique<StunUInt64Attribute>(STUN_ATTR_ICE_CONTROLLED, port->IceTiebreaker()));
  }

  // This is the priority of a peer-reflexive candidate found through this check: the top 8 bits
  // are replaced and the lower 24 kept. For UDP, 0x7E7F1EFF becomes 0x6E7F1EFF.
  // MaybeUpdateLocalCandidate reads the value back from the request when it learns such a
  // candidate.
  const Candidate& local = connection_->local_candidate();
  const uint32_t type_preference =
      local.protocol() == TCP_PROTOCOL_NAME ? kTcpPingTypePreference : kUdpPingTypePreference;
  const uint32_t prflx_priority = (type_preference << 24) | (local.priority() & 0x00FFFFFF);
  request->AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_PRIORITY, prflx_priority));

  // These two come last and in this order. The integrity value covers the attributes before it, so
  // one added later would be unsigned, and STUN requires the fingerprint to be the final
  // attribute.
  request->AddMessageIntegrity(connection_->remote_candidate().password());
  request->AddFingerprint();
}

void ConnectionRequest::OnResponse(StunMessage* response) {
  connection_->OnConnectionRequestResponse(this, response);
}

void ConnectionRequest::OnErrorResponse(StunMessage* response) {
  connection_->OnConnectionRequestErrorResponse(this, response);
}

void ConnectionRequest::OnTimeout() {
  connection_->OnConnectionRequestTimeout(this);
}

void ConnectionRequest::OnSent() {
  connection_->OnConnectionRequestSent(this);
  // Every check is sent once: the next firing ends it.
  set_timeout(true);
}

// Since a check is never resent, this is the time an answer may take. Ping uses the same constant
// to decide which old entries can be dropped.
int ConnectionRequest::resend_delay() {
  return kConnectionRequestTimeoutMs;
}

// The pair.

Connection::Connection(Port* port, size_t index, const Candidate& remote_candidate)
    : recv_rate_tracker_(kRateBucketMs, kRateBuckets),
      send_rate_tracker_(kRateBucketMs, kRateBuckets),
      port_(port),
      local_candidate_index_(index),
      remote_candidate_(remote_candidate),
      write_state_(STATE_WRITE_INIT),
      receiving_(false),
      connected_(true),
      pruned_(false),
      selected_(false),
      use_candidate_attr_(false),
      nomination_(0),
      acked_nomination_(0),
      remote_nomination_(0),
      requests_(port->thread()),
      rtt_(kInitialRttMs),
      rtt_samples_(0),
      total_round_trip_time_ms_(0),
      last_ping_sent_(0),
      last_ping_received_(0),
      last_data_received_(0),
      last_ping_response_received_(0),
      receiving_unchanged_since_(0),
      reported_(false),
      state_(IceCandidatePairState::WAITING),
      receiving_timeout_(kDefaultReceivingTimeoutMs),
      time_created_ms_(rtc::TimeMillis()),
      num_pings_sent_(0),
      recv_data_counts_{},
      recv_stun_counts_{},
      recv_window_start_(0),
      last_unwritable_log_(0),
      recv_slot_(0),
      sent_ping_counts_{},
      sent_window_start_(0),
      sent_slot_(0) {
  // The index names a candidate of the port; every later read relies on it.
  RTC_CHECK_LT(local_candidate_index_, port_->Candidates().size());
  // The request manager decides when a check goes out; this handler puts its bytes on the wire
  // through the port.
  requests_.SignalSendPacket.connect(this, &Connection::OnSendStunPacket);
  RTC_LOG_J(LS_INFO, this) << "Connection created. p " << port_->ToString();
}

Connection::~Connection() {
  RTC_LOG_J(LS_INFO, this) << "Connection freed. " << CheckSummaryText() << " rpn "
                           << ReceivedCountsText() << " spn " << SentPingCountsText();
}

const Candidate& Connection::local_candidate() const {
  // Indexes only ever point into the port's list, which never shrinks; the
  // check keeps a broken index from reading past it.
  RTC_CHECK_LT(local_candidate_index_, port_->Candidates().size());
  return port_->Candidates()[local_candidate_index_];
}

namespace {

// The TURN port under a relay connection; none for any other port (the
// legacy relay port is of type "relay" too).
TurnPort* AsTurnPort(Port* port) {
  return port->Type() == RELAY_PORT_TYPE ? dynamic_cast<TurnPort*>(port) : nullptr;
}

}  // namespace

const ProtocolAddress& Connection::relay_server_address() const {
  // The result is a reference, so a pair without a TURN port needs an object that outlives the
  // call. This one is created once and never destroyed, which keeps the reference valid even
  // during shutdown.
  static const ProtocolAddress* const kEmpty = new ProtocolAddress();
  const TurnPort* turn = AsTurnPort(port_);
  return turn ? turn->server_address() : *kEmpty;
}

std::string Connection::ToDebugId() const {
  std::ostringstream ost;
  ost << static_cast<const void*>(this);
  return ost.str();
}

// Tests the index itself instead of calling local_candidate(), so a bad index gives false here and
// does not abort. The url test also catches a server url that ends in "transport=tcp".
bool Connection::IsTcpRelayPair() const {
  if (local_candidate_index_ >= port_->Candidates().size() || port_->Type() != RELAY_PORT_TYPE)
    return false;
  const Candidate& local = port_->Candidates()[local_candidate_index_];
  return local.relay_protocol() == TCP_PROTOCOL_NAME ||
         local.url().find("=tcp") != std::string::npos;
}

std::string Connection::ToString() const {
  // The write and state letters are indexed by enum value, so their order has to follow the order
  // of the enumerators.
  static const char kConnectLetters[] = {'-', 'C'};
  static const char kReceiveLetters[] = {'-', 'R'};
  static const char kWriteLetters[] = {'W', 'w', '-', 'x'};
  static const char kStateLetters[] = {'W', 'I', 'S', 'F'};
  const Candidate& local = local_candidate();
  const Candidate& remote = remote_candidate_;
  std::ostringstream ost;
  ost << "Conn[" << ToDebugId() << ":" << port_->content_name() << ":" << local.id() << ":"
      << local.component() << ":" << local.generation() << ":" << local.type() << ":"
      << local.protocol() << (IsTcpRelayPair() ? ":T:" : ":U:") << local.address().ToString()
      << "->" << remote.id() << ":" << remote.component() << ":" << remote.priority() << ":"
      << remote.type() << ":" << remote.protocol() << ":" << remote.address().ToString() << "|"
      << kConnectLetters[connected_] << kReceiveLetters[receiving_]
      << kWriteLetters[write_state_] << kStateLetters[static_cast<int>(state_)] << "|"
      << (selected_ ? "S" : "-") << "|" << remote_nomination_ << "|" << acked_nomination_ << "|"
      << nomination_ << "|" << priority() << "|" << ComputeNetworkCost() << "|";
  // A pair without a sample shows "-", but so does one with a measured RTT of 3000 ms or more.
  if (rtt_ < kInitialRttMs)
    ost << rtt_ << "]";
  else
    ost << "-]";
  return ost.str();
}

// Computes the ICE pair priority, 2^32 * min + 2 * max + (g > d), where g belongs to the
// controlling side. The swap makes both ends get the same number: local 100 and remote 200 while
// controlling, or local 200 and remote 100 while controlled, both give g = 100 and d = 200.
// Without a role there is no order yet, and the result is 0.
uint64_t Connection::priority() const {
  const IceRole role = port_->GetIceRole();
  if (role == ICEROLE_UNKNOWN)
    return 0;
  uint32_t g = local_candidate().priority();
  uint32_t d = remote_candidate_.priority();
  if (role != ICEROLE_CONTROLLING)
    std::swap(g, d);
  return (uint64_t{std::min(g, d)} << 32) + 2 * uint64_t{std::max(g, d)} + (g > d ? 1 : 0);
}

// Widened to 32 bits before adding, because two 16-bit costs can reach 131070.
uint32_t Connection::ComputeNetworkCost() const {
  return uint32_t{port_->network_cost()} + remote_candidate_.network_cost();
}

// The new value is stored before the signal, so listeners that read the pair see it. Setting the
// same value again signals nothing.
void Connection::set_write_state(WriteState value) {
  const WriteState old_value = write_state_;
  if (value == old_value)
    return;
  RTC_LOG_J(LS_VERBOSE, this) << "set_write_state from: " << old_value << " to " << value;
  write_state_ = value;
  SignalStateChange(this);
}

int64_t Connection::LastReceived() const {
  return std::max({last_ping_received_, last_data_received_, last_ping_response_received_});
}

// The limit is inclusive: with a time-out of 2500 ms, a packet at 10000 keeps the pair receiving
// at 12500 but not at 12501. A last time of 0 means nothing has arrived yet and never counts as
// receiving.
void Connection::UpdateReceiving(int64_t now) {
  const int64_t last_received = LastReceived();
  const bool receiving = last_received > 0 && last_received + receiving_timeout_ >= now;
  if (receiving == receiving_)
    return;
  RTC_LOG_J(LS_VERBOSE, this) << "set_receiving to " << receiving;
  receiving_ = receiving;
  receiving_unchanged_since_ = now;
  SignalStateChange(this);
}

// Unlike the write, receiving and connected states, a change here is only logged. Listeners learn
// of it through another signal or by reading stats().
void Connection::set_state(IceCandidatePairState state) {
  const IceCandidatePairState old_state = state_;
  state_ = state;
  if (state != old_state) {
    RTC_LOG_J(LS_VERBOSE, this) << "set_state from " << static_cast<int>(old_state) << " to "
                                << static_cast<int>(state);
  }
}

void Connection::set_connected(bool value) {
  const bool old_value = connected_;
  connected_ = value;
  if (value != old_value) {
    RTC_LOG_J(LS_VERBOSE, this) << "set_connected from: " << old_value << " to " << value;
    SignalStateChange(this);
  }
}

// Applies the rules that depend on time. The write state is settled first, because the test for a
// dead pair reads it. One call can take a writable pair through unreliable to timed out when its
// oldest check is old enough. Even for a dead pair the object is still valid on return, since
// Destroy only posts a message.
void Connection::UpdateState(int64_t now) {
  // Twice the estimate, kept within limits: 20 ms gives 100, the initial 3000 gives 6000, and
  // 40000 gives 60000.
  const int rtt = std::min(std::max(2 * rtt_, kMinRttEstimateMs), kMaxRttEstimateMs);
  if (rtc::LogMessage::Loggable(rtc::LS_VERBOSE)) {
    std::string pings;
    PrintPingsSinceLastResponse(&pings, kMaxPingsLogged);
    RTC_LOG_J(LS_VERBOSE, this) << "UpdateState()"
                                << ", ms since last received response="
                                << now - last_ping_response_received_
                                << ", ms since last received data=" << now - last_data_received_
                                << ", rtt=" << rtt << ", pings_since_last_response=" << pings
                                << ", p " << port_->ToString();
  }

  // The fifth check must have had time to be answered, and the oldest must be over five seconds
  // old. With checks at 10000, 11000, 12000, 13000 and 14000 and `rtt` at 100, this first holds at
  // 15001.
  if (write_state_ == STATE_WRITABLE &&
      pings_since_last_response_.size() >= kUnreliablePingCount &&
      pings_since_last_response_[kUnreliablePingCount - 1].sent_time + rtt < now &&
      pings_since_last_response_[0].sent_time + kUnreliableMinTimeMs < now) {
    if (last_unwritable_log_ == 0 || now - last_unwritable_log_ >= kUnwritableLogIntervalMs) {
      RTC_LOG_J(LS_INFO, this) << "Unwritable after " << kUnreliablePingCount
                               << " ping failures and "
                               << now - pings_since_last_response_[0].sent_time
                               << " ms without a response,"
                               << " ms since last received ping=" << now - last_ping_received_
                               << " ms since last received data=" << now - last_data_received_
                               << " rtt=" << rtt << " p " << port_->ToString() << " rpn "
                               << ReceivedCountsText();
      last_unwritable_log_ = now;
    }
    // Data that still arrives holds the state back even though the checks fail. The log line above
    // is written either way, at most once in five seconds.
    if (now - last_data_received_ >= kUnreliableMinTimeMs) {
      RTC_LOG_J(LS_INFO, this)
          << "Set such connection as unreliable, because of not receiving any data for 5s times";
      set_write_state(STATE_WRITE_UNRELIABLE);
    }
  }

  // Covers pairs that were never answered as well as those that went unreliable. The 15 seconds
  // count from the oldest unanswered check, so a pair that sends no checks does not time out here.
  if ((write_state_ == STATE_WRITE_UNRELIABLE || write_state_ == STATE_WRITE_INIT) &&
      !pings_since_last_response_.empty() &&
      pings_since_last_response_[0].sent_time + kWriteTimeoutMs < now) {
    RTC_LOG_J(LS_INFO, this) << "Timed out after "
                             << now - pings_since_last_response_[0].sent_time
                             << " ms without a response"
                             << ", rtt=" << rtt << ", p " << port_->ToString() << " rpn "
                             << ReceivedCountsText() << " spn " << SentPingCountsText();
    set_write_state(STATE_WRITE_TIMEOUT);
  }

  UpdateReceiving(now);

  // A pair that has received something dies after 30 seconds of silence, whatever its write state.
  // One that never has must be timed out and older than ten seconds; the age matters for a pruned
  // pair, which is timed out at once.
  const int64_t last_received = LastReceived();
  const bool dead = last_received > 0
                        ? last_received + kDeadTimeoutMs < now
                        : write_state_ == STATE_WRITE_TIMEOUT &&
                              time_created_ms_ + kMinLifetimeMs < now;
  if (dead)
    Destroy();
}

// Maps the time to one of twelve five-second slots of a minute: 98000 ms is second 38 of its
// minute, which is slot 7. The result indexes the twelve-entry count arrays.
int Connection::SlotOf(int64_t now) {
  return static_cast<int>(((now / 1000) % 60) / 5);
}

void Connection::Ping(int64_t now) {
  last_ping_sent_ = now;
  ConnectionRequest* req = new ConnectionRequest(this);
  // A check past its answer time-out can match no answer any more. Beyond
  // the oldest few, which the state rules read, such checks are dropped: a
  // peer that keeps sending data but answers no check would otherwise grow
  // the list for as long as the pair lives.
  const auto first_droppable =
      pings_since_last_response_.begin() +
      std::min(pings_since_last_response_.size(), kUnreliablePingCount);
  // Entries are added in sending order, so the old ones form one run after the first five. At
  // 100000 the entries from the sixth on that were sent before 40000 are removed, and the search
  // stops at the first younger one.
  pings_since_last_response_.erase(
      first_droppable,
      std::find_if(first_droppable, pings_since_last_response_.end(),
                   [now](const SentPing& ping) {
                     return ping.sent_time + kConnectionRequestTimeoutMs >= now;
                   }));
  // The nomination in force now is stored with the check, so that its answer acknowledges the
  // value actually sent, even if nomination_ has changed by then. A bare use-candidate flag counts
  // as 1.
  pings_since_last_response_.emplace_back(req->id(), now,
                                          nomination_ ? nomination_ : (use_candidate_attr_ ? 1 : 0));
  RTC_LOG_J(LS_VERBOSE, this) << "Sending STUN ping "
                              << ", id=" << rtc::hex_encode(req->id())
                              << ", nomination=" << nomination_;
  requests_.Send(req);
  state_ = IceCandidatePairState::IN_PROGRESS;
  ++num_pings_sent_;
  // Starts a new minute of counts. Without the reset, a slot would add up checks from different
  // minutes.
  if (sent_window_start_ == 0 || now - sent_window_start_ >= kCountWindowMs) {
    sent_ping_counts_.fill(0);
    sent_window_start_ = now;
  }
  sent_slot_ = SlotOf(now);
  ++sent_ping_counts_[sent_slot_];
}

void Connection::ReceivedPingResponse(int rtt, const std::string& request_id) {
  AcceptAnswer(request_id, &rtt);
}

// Marks the pair as working, either for a real answer or for traffic that MaybeRecover accepts as
// one. A null `rtt` means that there is no sample, and then every RTT figure stays as it was.
void Connection::AcceptAnswer(const std::string& request_id, const int* rtt) {
  // Has to run before the list is cleared below. The acknowledged value only rises, so a late
  // answer to an older check cannot lower it, and an id that is no longer listed changes nothing.
  for (const SentPing& ping : pings_since_last_response_) {
    if (ping.id == request_id) {
      if (ping.nomination > acked_nomination_)
        acked_nomination_ = ping.nomination;
      break;
    }
  }
  if (rtt) {
    total_round_trip_time_ms_ += static_cast<uint64_t>(*rtt);
    current_round_trip_time_ms_ = static_cast<uint32_t>(*rtt);
  }
  // One answer settles all outstanding checks, including ones sent after it, so the count towards
  // unreliable starts again from zero.
  pings_since_last_response_.clear();
  last_ping_response_received_ = rtc::TimeMillis();
  SetIceDisconnectStartTime(last_ping_response_received_);
  UpdateReceiving(last_ping_response_received_);
  set_write_state(STATE_WRITABLE);
  set_state(IceCandidatePairState::SUCCEEDED);
  if (rtt) {
    // The first sample replaces the initial 3000 ms entirely; later ones count for a quarter. An
    // estimate of 100 and a sample of 200 give (300 + 200) / 4 = 125.
    rtt_ = rtt_samples_ > 0 ? (3 * rtt_ + *rtt) / 4 : *rtt;
    ++rtt_samples_;
  }
}

// Needs five samples and no overdue check: with an estimate of 50 ms, the oldest unanswered check
// may be at most 100 ms old.
bool Connection::stable(int64_t now) const {
  if (rtt_samples_ < kStableRttSamples)
    return false;
  if (pings_since_last_response_.empty())
    return true;
  return now - pings_since_last_response_[0].sent_time <= 2 * rtt_;
}

// Treats a packet from the peer as an answer to the oldest open check when the pair is unreliable
// or timed out, which makes it writable again. Without an open check, or in any other write state,
// nothing happens.
void Connection::MaybeRecover(bool take_rtt_sample) {
  if (pings_since_last_response_.empty() ||
      (write_state_ != STATE_WRITE_UNRELIABLE && write_state_ != STATE_WRITE_TIMEOUT))
    return;
  const SentPing& oldest = pings_since_last_response_[0];
  // Copied, because AcceptAnswer clears the list that holds the original while it still has the
  // reference.
  const std::string id = oldest.id;
  const int rtt = static_cast<int>(rtc::TimeMillis() - oldest.sent_time);
  // A data packet shows the path works but says nothing of the round trip:
  // the time since an old check would inflate the RTT that pair switching
  // and the DTLS time-out rely on.
  AcceptAnswer(id, take_rtt_sample ? &rtt : nullptr);
}

void Connection::OnReadPacket(const char* data, size_t size, const rtc::PacketTime& packet_time) {
  const int64_t now = rtc::TimeMillis();
  if (recv_window_start_ == 0 || now - recv_window_start_ >= kCountWindowMs) {
    recv_data_counts_.fill(0);
    recv_stun_counts_.fill(0);
    recv_window_start_ = now;
  }
  recv_slot_ = SlotOf(now);

  std::unique_ptr<IceMessage> msg;
  std::string remote_ufrag;
  const rtc::SocketAddress& addr = remote_candidate_.address();
  // False means the packet is not STUN and belongs to the application. True without a message
  // means it was STUN but leaves nothing to process here, which the check after this block
  // handles.
  if (!port_->GetStunMessage(data, size, addr, &msg, &remote_ufrag)) {
    last_data_received_ = now;
    UpdateReceiving(now);
    recv_rate_tracker_.AddSamples(size);
    SignalReadPacket(this, data, size, packet_time);
    // A timed-out pair set back to init here no longer matches MaybeRecover below, so it needs an
    // answered check to become writable. An unreliable pair is recovered at once.
    if (!pruned_ && write_state_ == STATE_WRITE_TIMEOUT) {
      RTC_LOG(LS_WARNING) << "Received a data packet on a timed-out Connection. "
                          << "Resetting state to STATE_WRITE_INIT.";
      set_write_state(STATE_WRITE_INIT);
    }
    ++recv_data_counts_[recv_slot_];
    MaybeRecover(false);
    return;
  }
  if (!msg)
    return;

  ++recv_stun_counts_[recv_slot_];
  recv_rate_tracker_.AddSamples(size);
  // STUN traffic is logged at a higher level until the pair is writable, and turns verbose after
  // that so that routine checks do not fill the log.
  const rtc::LoggingSeverity sev = writable() ? rtc::LS_VERBOSE : rtc::LS_INFO;
  switch (msg->type()) {
    case STUN_BINDING_REQUEST:
      RTC_LOG_JV(sev, this) << "Received STUN ping"
                            << ", id=" << rtc::hex_encode(msg->transaction_id())
                            << ", use_cand = "
                            << (msg->GetAttribute(STUN_ATTR_USE_CANDIDATE) ? "1" : "0");
      // The user name in the check must be the one known for this remote candidate. A mismatch
      // gets an error answer and does not refresh the time of the last received check.
      if (remote_ufrag != remote_candidate_.username()) {
        RTC_LOG_J(LS_ERROR, this) << "Received STUN request with bad remote username "
                                  << remote_ufrag;
        port_->SendBindingErrorResponse(msg.get(), addr, STUN_ERROR_UNAUTHORIZED,
                                        STUN_ERROR_REASON_UNAUTHORIZED);
      } else {
        HandleBindingRequest(msg.get());
      }
      break;
    case STUN_BINDING_INDICATION:
      RTC_LOG_JV(sev, this) << "Received STUN bind indication"
                            << ", id=" << rtc::hex_encode(msg->transaction_id())
                            << ", use_cand = "
                            << (msg->GetAttribute(STUN_ATTR_USE_CANDIDATE) ? "1" : "0");
      // An indication asks for no answer, so it only counts as a sign of life from the peer.
      last_ping_received_ = now;
      UpdateReceiving(now);
      MaybeRecover(true);
      break;
    // An accepted answer is matched to its check and comes back through the request's callbacks,
    // as OnConnectionRequestResponse or OnConnectionRequestErrorResponse.
    case STUN_BINDING_RESPONSE:
    case STUN_BINDING_ERROR_RESPONSE:
      // Answers not signed with the peer's password are dropped: anyone could
      // forge them, the RTC error of an error answer included.
      if (StunMessage::ValidateMessageIntegrity(data, size, remote_candidate_.password()))
        requests_.CheckResponse(msg.get());
      break;
    default:
      break;
  }
}

// The arrival time is updated before the role test, so a check with a conflicting role still keeps
// the pair receiving. Such a check gets no success answer from here and cannot nominate.
void Connection::HandleBindingRequest(IceMessage* msg) {
  const int64_t now = rtc::TimeMillis();
  last_ping_received_ = now;
  UpdateReceiving(now);
  if (!port_->MaybeIceRoleConflict(remote_candidate_.address(), msg,
                                   remote_candidate_.username())) {
    RTC_LOG(LS_INFO) << "Received conflicting role from the peer.";
    return;
  }
  ++stats_.recv_ping_requests;
  port_->SendBindingResponse(msg, remote_candidate_.address());

  // An incoming check shows that the peer still uses this path, so a timed-out pair gets another
  // chance unless it was pruned.
  if (!pruned_ && write_state_ == STATE_WRITE_TIMEOUT)
    set_write_state(STATE_WRITE_INIT);

  // Only the controlled side takes nominations, and only rising ones: after 3, a delayed 2 is
  // ignored. A use-candidate flag counts as 1, so repeating it signals once. An explicit 0 is
  // rejected.
  if (port_->GetIceRole() == ICEROLE_CONTROLLED) {
    bool valid = true;
    uint32_t nomination = 0;
    if (const StunUInt32Attribute* attr = msg->GetUInt32(STUN_ATTR_NOMINATION)) {
      nomination = attr->value();
      if (nomination == 0) {
        RTC_LOG(LS_ERROR) << "Invalid nomination: " << nomination;
        valid = false;
      }
    } else {
      nomination = msg->GetByteString(STUN_ATTR_USE_CANDIDATE) ? 1 : 0;
    }
    if (valid && nomination > remote_nomination_) {
      remote_nomination_ = nomination;
      SignalNominated(this);
    }
  }

  // Only the cost in the lower 16 bits is used: 0x0003000A gives 10. A changed cost is signalled
  // because it alters what ComputeNetworkCost returns.
  if (const StunUInt32Attribute* network_info = msg->GetUInt32(STUN_ATTR_NETWORK_INFO)) {
    const uint16_t network_cost = static_cast<uint16_t>(network_info->value() & 0xFFFF);
    if (network_cost != remote_candidate_.network_cost()) {
      remote_candidate_.set_network_cost(network_cost);
      SignalStateChange(this);
    }
  }
  MaybeRecover(true);
}

void Connection::OnReadyToSend() {
  SignalReadyToSend(this);
}

void Connection::Prune() {
  // Both conditions are needed: a pruned pair whose write state has changed since is pruned again.
  if (pruned_ && write_state_ == STATE_WRITE_TIMEOUT)
    return;
  RTC_LOG_J(LS_INFO, this) << "Connection pruned. p " << port_->ToString();
  pruned_ = true;
  // Dropping the pending requests means that a late answer finds no check to match, so it cannot
  // make the pair writable again.
  requests_.Clear();
  set_write_state(STATE_WRITE_TIMEOUT);
}

void Connection::FailAndPrune() {
  // Set before pruning, so that listeners called for the write state change already see the pair
  // as failed.
  set_state(IceCandidatePairState::FAILED);
  Prune();
}

// Deletion is posted, not done here, because callers such as UpdateState and the error answer
// handler are still running inside this object.
void Connection::Destroy() {
  RTC_LOG_J(LS_INFO, this) << "Connection destroyed. p " << port_->ToString();
  port_->thread()->Post(RTC_FROM_HERE, this, 0);
}

void Connection::OnMessage(rtc::Message* /*pmsg*/) {
  RTC_LOG_J(LS_VERBOSE, this) << "Connection deleted with number of pings sent: "
                              << num_pings_sent_;
  // Listeners get the pointer while the object is still whole and have to drop it in this call.
  // After the delete no member may be touched, and the pair must have been allocated with new.
  SignalDestroyed(this);
  delete this;
}

// A failed send is only logged. The check stays in the unanswered list, so it counts like one lost
// on the way.
void Connection::OnSendStunPacket(const void* data, size_t size, StunRequest* req) {
  rtc::PacketOptions options;
  const int result = port_->SendTo(data, size, remote_candidate_.address(), options, false);
  if (result < 0) {
    RTC_LOG_J(LS_WARNING, this) << "Failed to send STUN ping "
                                << " err=" << result << " id=" << rtc::hex_encode(req->id());
  }
}

void Connection::OnConnectionRequestSent(ConnectionRequest* request) {
  const rtc::LoggingSeverity sev = writable() ? rtc::LS_VERBOSE : rtc::LS_INFO;
  // The total is tested before it is increased, so checks 1, 16, 31 and so on are logged.
  if (stats_.sent_ping_requests_total % kPingLogInterval == 0) {
    RTC_LOG_JV(sev, this) << "Sent STUN ping"
                          << ", id=" << rtc::hex_encode(request->id())
                          << ", use_cand=" << use_candidate_attr_ << ", nomi=" << nomination_;
  }
  ++stats_.sent_ping_requests_total;
  // Stops growing with the first answer; CheckSummaryText uses it to tell whether any check was
  // sent.
  if (stats_.recv_ping_responses == 0)
    ++stats_.sent_ping_requests_before_first_response;
}

void Connection::OnConnectionRequestResponse(ConnectionRequest* request, StunMessage* response) {
  const int rtt = request->Elapsed();
  const rtc::LoggingSeverity sev = writable() ? rtc::LS_VERBOSE : rtc::LS_INFO;
  if (rtc::LogMessage::Loggable(sev)) {
    // Collected before ReceivedPingResponse, which empties the list.
    std::string pings;
    PrintPingsSinceLastResponse(&pings, kMaxPingsLogged);
    RTC_LOG_JV(sev, this) << "Received STUN ping response"
                          << ", id=" << rtc::hex_encode(request->id()) << ", code=0"
                          << ", rtt=" << rtt << ", pings_since_last_response=" << pings
                          << ", p " << port_->ToString();
  }
  ReceivedPingResponse(rtt, request->id());
  ++stats_.recv_ping_responses;
  MaybeUpdateLocalCandidate(request, response);
}

// The answer tells which address the peer saw the check come from. If the port already has a
// candidate with that address, the pair switches to it; otherwise a peer-reflexive one is added to
// the port and used.
void Connection::MaybeUpdateLocalCandidate(ConnectionRequest* request, StunMessage* response) {
  const StunAddressAttribute* addr = response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
  if (!addr) {
    RTC_LOG(LS_WARNING) << "Connection::OnConnectionRequestResponse - "
                        << "No MAPPED-ADDRESS or XOR-MAPPED-ADDRESS found in the "
                        << "stun response message";
    return;
  }
  const std::vector<Candidate>& candidates = port_->Candidates();
  // Candidates learned earlier are in this list too, so the same mapped address is not added
  // twice.
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].address() == addr->GetAddress()) {
      if (local_candidate_index_ != i) {
        RTC_LOG_J(LS_INFO, this) << "Updating local candidate type to srflx.";
        local_candidate_index_ = i;
        SignalStateChange(this);
      }
      return;
    }
  }
  // Taken from the request that was answered, so the new candidate gets the priority the peer was
  // told.
  const StunUInt32Attribute* priority = request->msg()->GetUInt32(STUN_ATTR_PRIORITY);
  if (!priority) {
    RTC_LOG(LS_WARNING) << "Connection::OnConnectionRequestResponse - "
                        << "No STUN_ATTR_PRIORITY found in the "
                        << "stun response message";
    return;
  }
  // Learned candidates stay with the port for its whole life: a peer that
  // answers every check with another mapped address must not grow the list
  // without end.
  const size_t learned = static_cast<size_t>(
      std::count_if(candidates.begin(), candidates.end(), [](const Candidate& candidate) {
        return candidate.type() == PRFLX_PORT_TYPE;
      }));
  // With eight learned, a ninth address is ignored. The pair keeps its current local candidate and
  // stays writable.
  if (learned >= kMaxLearnedLocalCandidates) {
    RTC_LOG_J(LS_WARNING, this) << "Not learning another peer-reflexive local candidate: the port "
                                << "holds " << learned;
    return;
  }
  // The new candidate takes over credentials and network data from the current one, which becomes
  // its base through the related address.
  const Candidate& local = local_candidate();
  Candidate prflx;
  prflx.set_id(rtc::CreateRandomString(8));
  prflx.set_component(local.component());
  prflx.set_protocol(local.protocol());
  prflx.set_username(local.username());
  prflx.set_password(local.password());
  prflx.set_network_name(local.network_name());
  prflx.set_network_type(local.network_type());
  prflx.set_generation(local.generation());
  prflx.set_network_id(local.network_id());
  prflx.set_network_cost(local.network_cost());
  prflx.set_type(PRFLX_PORT_TYPE);
  prflx.set_address(addr->GetAddress());
  prflx.set_priority(priority->value());
  prflx.set_related_address(local.address());
  prflx.set_foundation(ComputeFoundation(PRFLX_PORT_TYPE, local.protocol(),
                                         local.relay_protocol(), local.address()));
  RTC_LOG_J(LS_INFO, this) << "Updating local candidate type to prflx.";
  // Adding can reallocate the port's vector, so `candidates` and `local`, which refer into it,
  // must not be read after this line.
  local_candidate_index_ = port_->AddPrflxCandidate(prflx);
  SignalStateChange(this);
}

// An error answer does not clear the list of unanswered checks, so repeated errors still lead to
// an unreliable and then a timed-out pair.
void Connection::OnConnectionRequestErrorResponse(ConnectionRequest* request,
                                                  StunMessage* response) {
  const int error_code = response->GetErrorCodeValue();
  RTC_LOG_J(LS_INFO, this) << "Received STUN error response"
                           << " id=" << rtc::hex_encode(request->id()) << " code=" << error_code
                           << " rtt=" << request->Elapsed() << " p " << port_->ToString();

  // This signal comes in addition to the handling below: an unauthorized answer is reported and
  // the pair lives on, while a forbidden one is reported and the pair is destroyed.
  if (webrtc::KivGlobalConfig::IsZephrinStandardRtc() &&
      (error_code == STUN_ERROR_UNAUTHORIZED || error_code == STUN_ERROR_FORBIDDEN ||
       error_code == STUN_ERROR_NOT_FOUND || error_code == STUN_ERROR_INSUFFICIENT_CAPACITY)) {
    ZephrinRtcError error;
    error.rtc_type = webrtc::KivGlobalConfig::connect_to_which_rtc_;
    error.error_code = error_code;
    const StunErrorCodeAttribute* attr = response->GetErrorCode();
    error.error_message =
        (attr && !attr->reason().empty()) ? attr->reason() : kIllegalZephrinRequests;
    SignalZephrinRtcError(error);
  }

  // The first four codes leave the pair alone, and later checks can still succeed. Codes not
  // listed end it.
  switch (error_code) {
    case STUN_ERROR_UNAUTHORIZED:
    case STUN_ERROR_UNKNOWN_ATTRIBUTE:
    case STUN_ERROR_STALE_CREDENTIALS:
    case STUN_ERROR_SERVER_ERROR:
      break;
    // The role belongs to the port and is shared by its pairs, so the conflict is passed on to be
    // settled there.
    case STUN_ERROR_ROLE_CONFLICT:
      port_->SignalRoleConflict(port_);
      break;
    default:
      RTC_LOG_J(LS_ERROR, this) << "Received STUN error response, code=" << error_code
                                << "; killing connection";
      // Set now because the deletion is only posted; until it runs, readers see the pair as
      // failed.
      set_state(IceCandidatePairState::FAILED);
      Destroy();
      break;
  }
}

// Only logs. The entry in the unanswered list stays, and UpdateState judges it by its own time
// limits.
void Connection::OnConnectionRequestTimeout(ConnectionRequest* request) {
  const rtc::LoggingSeverity sev = writable() ? rtc::LS_INFO : rtc::LS_VERBOSE;
  RTC_LOG_JV(sev, this) << "Timing-out STUN ping " << rtc::hex_encode(request->id()) << " after "
                        << request->Elapsed() << " ms"
                        << " p " << port_->ToString();
}

// Completes a remote candidate whose check arrived before its credentials were known. The password
// is filled in first, so that the generation can be set in the same call. Values already present
// are never overwritten.
void Connection::MaybeSetRemoteIceParametersAndGeneration(const std::string& ufrag,
                                                          const std::string& pwd,
                                                          uint32_t generation) {
  if (remote_candidate_.username() == ufrag && remote_candidate_.password().empty())
    remote_candidate_.set_password(pwd);
  if (remote_candidate_.username() == ufrag && remote_candidate_.password() == pwd &&
      remote_candidate_.generation() == 0)
    remote_candidate_.set_generation(generation);
}

// Replaces a candidate known only from a check by the signalled one for the same address and
// credentials. The whole object is exchanged, so its id, priority, type and network cost change
// too. The generation must match as well.
void Connection::MaybeUpdatePeerReflexiveCandidate(const Candidate& new_candidate) {
  if (remote_candidate_.type() == PRFLX_PORT_TYPE && new_candidate.type() != PRFLX_PORT_TYPE &&
      remote_candidate_.protocol() == new_candidate.protocol() &&
      remote_candidate_.address() == new_candidate.address() &&
      remote_candidate_.username() == new_candidate.username() &&
      remote_candidate_.password() == new_candidate.password() &&
      remote_candidate_.generation() == new_candidate.generation()) {
    remote_candidate_ = new_candidate;
  }
}

// Refreshes the current values inside stats_ and returns a copy; the packet and check counters in
// it are kept up to date elsewhere and carry on between calls.
ConnectionInfo Connection::stats() {
  const int64_t window_ms = kRateBucketMs * static_cast<int64_t>(kRateBuckets);
  stats_.recv_bytes_second =
      static_cast<size_t>(std::round(recv_rate_tracker_.ComputeRateForInterval(window_ms)));
  stats_.recv_total_bytes = static_cast<size_t>(recv_rate_tracker_.TotalSampleCount());
  stats_.sent_bytes_second =
      static_cast<size_t>(std::round(send_rate_tracker_.ComputeRateForInterval(window_ms)));
  stats_.sent_total_bytes = static_cast<size_t>(send_rate_tracker_.TotalSampleCount());
  stats_.receiving = receiving_;
  stats_.writable = writable();
  stats_.timeout = write_state_ == STATE_WRITE_TIMEOUT;
  stats_.new_connection = !reported_;
  stats_.rtt = static_cast<size_t>(rtt_);
  stats_.local_candidate = local_candidate();
  stats_.remote_candidate = remote_candidate_;
  stats_.key = this;
  stats_.state = state_;
  stats_.priority = priority();
  stats_.nominated = nominated();
  stats_.total_round_trip_time_ms = total_round_trip_time_ms_;
  stats_.current_round_trip_time_ms = current_round_trip_time_ms_;
  // The lists are appended to below, so without clearing them each call would repeat the addresses
  // of the one before. Several addresses are joined by commas.
  stats_.relay_udp_addresses.clear();
  stats_.relay_tcp_addresses.clear();
  const std::vector<Candidate> candidates = port_->Candidates();
  for (const Candidate& c : candidates) {
    if (c.type() != RELAY_PORT_TYPE)
      continue;
    std::string* list = nullptr;
    if (c.protocol() == UDP_PROTOCOL_NAME)
      list = &stats_.relay_udp_addresses;
    else if (c.protocol() == TCP_PROTOCOL_NAME)
      list = &stats_.relay_tcp_addresses;
    else
      continue;
    if (!list->empty())
      *list += ",";
    *list += rtc::IPAddress(c.address().ip()).ToString() + ":" + std::to_string(c.address().port());
  }
  // Only a TURN port supplies these two values; for other ports the fields keep what they held.
  if (const TurnPort* turn = AsTurnPort(port_)) {
    const std::pair<std::string, int> info = turn->RefreshRttInfo();
    stats_.port_type = info.first;
    stats_.turn_refresh_rtt_ms = info.second;
  }
  return stats_;
}

// With eight open checks and a limit of five, this prints five ids and then "... 3 more".
void Connection::PrintPingsSinceLastResponse(std::string* s, size_t max) const {
  std::ostringstream ost;
  size_t printed = 0;
  for (const SentPing& ping : pings_since_last_response_) {
    if (printed == max) {
      ost << "... " << (pings_since_last_response_.size() - max) << " more";
      break;
    }
    ost << rtc::hex_encode(ping.id) << " ";
    ++printed;
  }
  *s = ost.str();
}

// The first part is "CCC *" when no check was sent, "CCC 0" when none was answered and "CCC 1"
// otherwise. The next number is the share of answered checks in whole percent: 30 answers to 40
// checks give 75. The condition also prevents a division by zero.
std::string Connection::CheckSummaryText() const {
  std::ostringstream ost;
  if (stats_.sent_ping_requests_before_first_response)
    ost << "CCC " << (stats_.recv_ping_responses == 0 ? 0 : 1) << "|";
  else
    ost << "CCC *|";
  if (stats_.recv_ping_responses && stats_.sent_ping_requests_total) {
    ost << static_cast<int>(static_cast<float>(stats_.recv_ping_responses * 100) /
                            stats_.sent_ping_requests_total)
        << "|"
        << static_cast<int>(static_cast<float>(stats_.sent_ping_responses * 100) /
                            stats_.recv_ping_responses);
  } else {
    ost << "0|0";
  }
  return ost.str();
}

// Gives the time since the last received packet, the age of the counting window, the current slot,
// then twelve data counts and twelve STUN counts. Before anything has arrived the stored times are
// 0, so the first two fields show the plain clock value.
std::string Connection::ReceivedCountsText() const {
  const int64_t now = rtc::TimeMillis();
  std::ostringstream ost;
  ost << now - LastReceived() << ":" << now - recv_window_start_ << ":" << recv_slot_ << ":"
      << JoinCounts(recv_data_counts_) << ":" << JoinCounts(recv_stun_counts_);
  return ost.str();
}

std::string Connection::SentPingCountsText() const {
  const int64_t now = rtc::TimeMillis();
  std::ostringstream ost;
  ost << now - last_ping_sent_ << ":" << static_cast<int32_t>(now - sent_window_start_) << ":"
      << sent_slot_ << ":" << pings_since_last_response_.size() << ":"
      << JoinCounts(sent_ping_counts_);
  return ost.str();
}

ProxyConnection::ProxyConnection(Port* port, size_t index, const Candidate& remote_candidate)
    : Connection(port, index, remote_candidate), error_(0) {}

// Every attempt counts as a packet sent, including failed ones, while the byte rate takes only
// what the port reports as sent. A result of 0 is treated like an error: the packet counts as
// discarded and the port's error is kept.
int ProxyConnection::Send(const void* data, size_t size, const rtc::PacketOptions& options) {
  ++stats_.sent_total_packets;
  const int sent = port()->SendTo(data, size, remote_candidate().address(), options, true);
  if (sent <= 0) {
    error_ = port()->GetError();
    ++stats_.sent_discarded_packets;
  } else {
    send_rate_tracker_.AddSamples(static_cast<size_t>(sent));
  }
  return sent;
}

}  // namespace cricket
