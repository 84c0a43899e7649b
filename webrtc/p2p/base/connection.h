#ifndef WEBRTC_P2P_BASE_CONNECTION_H_
#define WEBRTC_P2P_BASE_CONNECTION_H_

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/candidatepairinterface.h"
#include "webrtc/p2p/base/portinterface.h"
#include "webrtc/p2p/base/stun.h"
#include "webrtc/p2p/base/stunrequest.h"
#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/ratetracker.h"
#include "webrtc/rtc_base/sigslot.h"

namespace cricket {

class Port;
class ConnectionRequest;

enum WriteState {
  STATE_WRITABLE = 0,          // A check was answered recently.
  STATE_WRITE_UNRELIABLE = 1,  // Was writable; checks and data stopped coming back.
  STATE_WRITE_INIT = 2,        // Not yet writable.
  STATE_WRITE_TIMEOUT = 3,     // Checks unanswered too long, or pruned.
};

enum class IceCandidatePairState {
  WAITING = 0,
  IN_PROGRESS = 1,
  SUCCEEDED = 2,
  FAILED = 3,
};

// The record of SignalZephrinRtcError.
struct ZephrinRtcError {
  int32_t rtc_type = 0;
  int32_t error_code = 0;
  std::string error_message;
};

// The statistics of one candidate pair.
struct ConnectionInfo {
  bool best_connection = false;
  bool writable = false;
  bool receiving = false;
  bool timeout = false;
  bool new_connection = false;
  size_t rtt = 0;
  size_t sent_total_bytes = 0;
  size_t sent_bytes_second = 0;
  size_t sent_discarded_packets = 0;
  size_t sent_total_packets = 0;
  size_t sent_ping_requests_total = 0;
  size_t sent_ping_requests_before_first_response = 0;
  size_t sent_ping_responses = 0;
  size_t recv_total_bytes = 0;
  size_t recv_bytes_second = 0;
  size_t recv_ping_requests = 0;
  size_t recv_ping_responses = 0;
  Candidate local_candidate;
  Candidate remote_candidate;
  void* key = nullptr;
  IceCandidatePairState state = IceCandidatePairState::WAITING;
  uint64_t priority = 0;
  bool nominated = false;
  uint64_t total_round_trip_time_ms = 0;
  std::optional<uint32_t> current_round_trip_time_ms;
  std::string relay_udp_addresses;
  std::string relay_tcp_addresses;
  std::string port_type;
  int turn_refresh_rtt_ms = 0;
};

// One ICE candidate pair: a local candidate of its port and a remote
// candidate. Sends connectivity checks, answers the peer's, judges from both
// and from the traffic whether the pair is writable and receiving, and
// carries the pair's data. Network thread only; it deletes itself through a
// message posted to that thread (Destroy).
class Connection : public CandidatePairInterface,
                   public rtc::MessageHandler,
                   public sigslot::has_slots<> {
 public:
  // One outstanding check.
  struct SentPing {
    SentPing(const std::string& id, int64_t sent_time, uint32_t nomination)
        : id(id), sent_time(sent_time), nomination(nomination) {}
    std::string id;
    int64_t sent_time;
    uint32_t nomination;
  };

  ~Connection() override;

  const Candidate& local_candidate() const override;
  const Candidate& remote_candidate() const override { return remote_candidate_; }
  // The TURN server of a TURN port's pair; an empty address otherwise.
  virtual const ProtocolAddress& relay_server_address() const;
  virtual int Send(const void* data, size_t size, const rtc::PacketOptions& options) = 0;
  virtual int GetError() = 0;
  // A success answer to one of our checks.
  virtual void OnConnectionRequestResponse(ConnectionRequest* request, StunMessage* response);
  // The deferred delete.
  void OnMessage(rtc::Message* pmsg) override;

  Port* port() const { return port_; }
  std::string ToString() const;
  std::string ToDebugId() const;

  // RFC 5245 pair priority; 0 while the port's role is unknown.
  uint64_t priority() const;
  uint32_t ComputeNetworkCost() const;

  WriteState write_state() const { return write_state_; }
  bool writable() const { return write_state_ == STATE_WRITABLE; }
  bool receiving() const { return receiving_; }
  bool connected() const { return connected_; }
  bool pruned() const { return pruned_; }
  bool selected() const { return selected_; }
  void set_selected(bool selected) { selected_ = selected; }
  bool use_candidate_attr() const { return use_candidate_attr_; }
  void set_use_candidate_attr(bool enable) { use_candidate_attr_ = enable; }
  uint32_t nomination() const { return nomination_; }
  void set_nomination(uint32_t value) { nomination_ = value; }
  uint32_t acked_nomination() const { return acked_nomination_; }
  uint32_t remote_nomination() const { return remote_nomination_; }
  bool nominated() const { return acked_nomination_ || remote_nomination_; }
  IceCandidatePairState state() const { return state_; }
  int rtt() const { return rtt_; }
  int rtt_samples() const { return rtt_samples_; }
  int64_t last_ping_sent() const { return last_ping_sent_; }
  int64_t last_ping_received() const { return last_ping_received_; }
  int64_t last_data_received() const { return last_data_received_; }
  int64_t last_ping_response_received() const { return last_ping_response_received_; }
  int64_t receiving_unchanged_since() const { return receiving_unchanged_since_; }
  int num_pings_sent() const { return num_pings_sent_; }
  int receiving_timeout() const { return receiving_timeout_; }
  void set_receiving_timeout(int timeout_ms) { receiving_timeout_ = timeout_ms; }
  // The remote agent's kind, full or lite, as its channel knew it when the
  // pair was made.
  IceMode remote_ice_mode() const { return remote_ice_mode_; }
  void set_remote_ice_mode(IceMode mode) { remote_ice_mode_ = mode; }
  bool reported() const { return reported_; }
  void set_reported(bool reported) { reported_ = reported; }
  const std::vector<SentPing>& pings_since_last_response() const {
    return pings_since_last_response_;
  }

  void set_write_state(WriteState value);
  void UpdateReceiving(int64_t now);
  void set_state(IceCandidatePairState state);
  void set_connected(bool value);

  // Periodic evaluation: unreliable, timed out, dead.
  void UpdateState(int64_t now);
  // Sends one check.
  void Ping(int64_t now);
  // Bookkeeping of an accepted answer.
  void ReceivedPingResponse(int rtt, const std::string& request_id);
  // The round-trip time has converged and no answer is overdue.
  bool stable(int64_t now) const;

  // Every packet from the remote address.
  void OnReadPacket(const char* data, size_t size, const rtc::PacketTime& packet_time);
  void OnReadyToSend();

  // Stops checking; the pair still receives and answers.
  void Prune();
  void FailAndPrune();
  // Posts the deferred delete.
  void Destroy();

  // A valid check from the peer on this pair.
  void HandleBindingRequest(IceMessage* msg);
  void MaybeSetRemoteIceParametersAndGeneration(const std::string& ufrag,
                                                const std::string& pwd, uint32_t generation);
  void MaybeUpdatePeerReflexiveCandidate(const Candidate& new_candidate);
  // The port answered one of the peer's checks on this pair.
  void RecordSentPingResponse() { ++stats_.sent_ping_responses; }

  ConnectionInfo stats();
  void PrintPingsSinceLastResponse(std::string* s, size_t max) const;
  std::string CheckSummaryText() const;
  std::string ReceivedCountsText() const;
  std::string SentPingCountsText() const;

  sigslot::signal1<Connection*> SignalStateChange;
  sigslot::signal1<Connection*> SignalDestroyed;
  sigslot::signal1<const ZephrinRtcError&> SignalZephrinRtcError;
  sigslot::signal4<Connection*, const char*, size_t, const rtc::PacketTime&> SignalReadPacket;
  sigslot::signal1<Connection*> SignalReadyToSend;
  sigslot::signal1<Connection*> SignalNominated;

 protected:
  Connection(Port* port, size_t index, const Candidate& candidate);

  void OnSendStunPacket(const void* data, size_t size, StunRequest* req);
  void OnConnectionRequestErrorResponse(ConnectionRequest* request, StunMessage* response);
  void OnConnectionRequestTimeout(ConnectionRequest* request);
  void OnConnectionRequestSent(ConnectionRequest* request);
  void MaybeUpdateLocalCandidate(ConnectionRequest* request, StunMessage* response);

  // The rate trackers feed the statistics.
  rtc::RateTracker recv_rate_tracker_;
  rtc::RateTracker send_rate_tracker_;
  ConnectionInfo stats_;

 private:
  static constexpr int kSlots = 12;

  // Applied after data, a binding indication or a valid check: the packet
  // answers the oldest outstanding check of an unreliable or timed-out pair.
  void MaybeRecover(bool take_rtt_sample);
  // An accepted answer to the check `request_id`; `rtt`, when given, is a
  // round-trip sample.
  void AcceptAnswer(const std::string& request_id, const int* rtt);
  bool IsTcpRelayPair() const;
  int64_t LastReceived() const;
  static int SlotOf(int64_t now);

  Port* const port_;
  size_t local_candidate_index_;
  Candidate remote_candidate_;
  IceMode remote_ice_mode_ = ICEMODE_FULL;
  WriteState write_state_;
  bool receiving_;
  bool connected_;
  bool pruned_;
  bool selected_;
  bool use_candidate_attr_;
  uint32_t nomination_;
  uint32_t acked_nomination_;
  uint32_t remote_nomination_;
  StunRequestManager requests_;
  int rtt_;
  int rtt_samples_;
  uint64_t total_round_trip_time_ms_;
  std::optional<uint32_t> current_round_trip_time_ms_;
  int64_t last_ping_sent_;
  int64_t last_ping_received_;
  int64_t last_data_received_;
  int64_t last_ping_response_received_;
  int64_t receiving_unchanged_since_;
  std::vector<SentPing> pings_since_last_response_;
  bool reported_;
  IceCandidatePairState state_;
  int receiving_timeout_;
  int64_t time_created_ms_;
  int num_pings_sent_;
  std::array<int, kSlots> recv_data_counts_;
  std::array<int, kSlots> recv_stun_counts_;
  int64_t recv_window_start_;
  int64_t last_unwritable_log_;
  int recv_slot_;
  std::array<int, kSlots> sent_ping_counts_;
  int64_t sent_window_start_;
  int sent_slot_;

  friend class ConnectionRequest;
};

// One connectivity check of a pair: a binding request sent once and ended
// by its answer or, 60000 ms later, by its time-out.
class ConnectionRequest : public StunRequest {
 public:
  explicit ConnectionRequest(Connection* connection);

 protected:
  void Prepare(StunMessage* request) override;
  void OnResponse(StunMessage* response) override;
  void OnErrorResponse(StunMessage* response) override;
  void OnTimeout() override;
  void OnSent() override;
  int resend_delay() override;

 private:
  Connection* const connection_;
};

// The connection of UDP, STUN, TURN and relay ports: sends through its port.
class ProxyConnection : public Connection {
 public:
  ProxyConnection(Port* port, size_t index, const Candidate& remote_candidate);

  int Send(const void* data, size_t size, const rtc::PacketOptions& options) override;
  int GetError() override { return error_; }

 private:
  int error_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_CONNECTION_H_
