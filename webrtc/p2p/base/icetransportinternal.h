#ifndef WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_
#define WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/candidatepairinterface.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/packettransportinternal.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/base/portinterface.h"
#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/rtc_base/sigslot.h"

namespace webrtc {
class MetricsObserverInterface;
}  // namespace webrtc

namespace cricket {

using ConnectionInfos = std::vector<ConnectionInfo>;
using Candidates = std::vector<Candidate>;

// Local or remote ICE credentials of one generation.
struct IceParameters {
  IceParameters() = default;
  IceParameters(const std::string& ufrag, const std::string& pwd, bool renomination)
      : ufrag(ufrag), pwd(pwd), renomination(renomination) {}
  bool operator==(const IceParameters& o) const {
    return ufrag == o.ufrag && pwd == o.pwd && renomination == o.renomination;
  }
  bool operator!=(const IceParameters& o) const { return !(*this == o); }

  std::string ufrag;
  std::string pwd;
  bool renomination = false;
};

enum IceTransportState {
  STATE_INIT = 0,
  STATE_CONNECTING = 1,  // Two active pairs share a network, or none is writable yet.
  STATE_COMPLETED = 2,   // One active pair per network.
  STATE_FAILED = 3,      // No active pair left.
};

enum IceGatheringState {
  kIceGatheringNew = 0,
  kIceGatheringGathering = 1,
  kIceGatheringComplete = 2,
};

enum ContinualGatheringPolicy {
  GATHER_ONCE = 0,
  GATHER_CONTINUALLY = 1,
  GATHER_CONTINUALLY_AND_RECOVER = 2,
};

// When the controlling side sets USE-CANDIDATE without renomination.
enum class NominationMode {
  REGULAR = 0,
  AGGRESSIVE = 1,
  SEMI_AGGRESSIVE = 2,
};

// Behaviour settings of an ICE transport. Integers given as -1 and optional
// fields left empty keep the transport's current values when applied.
struct IceConfig {
  int receiving_timeout = -1;
  int backup_connection_ping_interval = -1;
  ContinualGatheringPolicy continual_gathering_policy = GATHER_ONCE;
  bool prioritize_most_likely_candidate_pairs = false;
  int stable_writable_connection_ping_interval = -1;
  bool presume_writable_when_fully_relayed = true;
  std::optional<int> regather_on_failed_networks_interval;
  std::optional<int> receiving_switching_delay;
  NominationMode default_nomination_mode = NominationMode::SEMI_AGGRESSIVE;
  std::optional<int> ice_check_min_interval;

  bool gather_continually() const {
    return continual_gathering_policy == GATHER_CONTINUALLY ||
           continual_gathering_policy == GATHER_CONTINUALLY_AND_RECOVER;
  }
};

// The ICE agent of one component of one transport, as the DTLS transport and
// the transport controller use it. Network thread only.
class IceTransportInternal : public rtc::PacketTransportInternal {
 public:
  ~IceTransportInternal() override = default;

  // At least one candidate pair is receiving.
  virtual bool receiving() const = 0;
  virtual IceTransportState GetState() const = 0;
  virtual const std::string& transport_name() const = 0;
  virtual int component() const = 0;
  virtual IceRole GetIceRole() const = 0;
  virtual void SetIceRole(IceRole role) = 0;
  // Taken only before the first port exists.
  virtual void SetIceTiebreaker(uint64_t tiebreaker) = 0;
  // Local credentials; gathering restarts at the next MaybeStartGathering.
  virtual void SetIceCredentials(const std::string& ufrag, const std::string& pwd) = 0;
  virtual void SetRemoteIceCredentials(const std::string& ufrag, const std::string& pwd) = 0;
  virtual void SetIceParameters(const IceParameters& params) = 0;
  // Each new remote set opens a remote generation.
  virtual void SetRemoteIceParameters(const IceParameters& params) = 0;
  virtual void SetRemoteIceMode(IceMode mode) = 0;
  virtual void SetIceConfig(const IceConfig& config) = 0;
  // Starts a gathering session unless one runs for the current credentials.
  virtual void MaybeStartGathering() = 0;
  virtual void SetMetricsObserver(webrtc::MetricsObserverInterface* observer) = 0;
  virtual void AddRemoteCandidate(const Candidate& candidate) = 0;
  virtual void RemoveRemoteCandidate(const Candidate& candidate) = 0;
  virtual IceGatheringState gathering_state() const = 0;
  // Fills |infos| with one entry per candidate pair; false when it cannot.
  virtual bool GetStats(ConnectionInfos* infos) = 0;
  // The server reports of the relay ports of every gathering session.
  virtual bool GetRelayPortInfos(std::vector<PortServerReportRecord>* infos) = 0;
  // The selected pair's round-trip time once it has a sample.
  virtual std::optional<int> GetRttEstimate() = 0;
  // The call id written in state logs.
  virtual void SetCallId(const std::string& call_id) = 0;

  sigslot::signal1<IceTransportInternal*> SignalReceivingState;
  sigslot::signal1<IceTransportInternal*> SignalGatheringState;
  sigslot::signal2<IceTransportInternal*, const Candidate&> SignalCandidateGathered;
  sigslot::signal2<IceTransportInternal*, const Candidates&> SignalCandidatesRemoved;
  // (transport, remote candidate of the new selected pair).
  sigslot::signal2<IceTransportInternal*, const Candidate&> SignalRouteChange;
  // (transport, selected pair or null, id of the last packet sent, ready to
  // send).
  sigslot::signal4<IceTransportInternal*, CandidatePairInterface*, int, bool>
      SignalSelectedCandidatePairChanged;
  // The peer has the same role and won the tie-break.
  sigslot::signal1<IceTransportInternal*> SignalRoleConflict;
  sigslot::signal1<IceTransportInternal*> SignalStateChanged;
  // Raised by the owner just before it deletes the transport.
  sigslot::signal1<IceTransportInternal*> SignalDestroyed;
  // A candidate pair's RTC error, passed on unchanged.
  sigslot::signal1<const ZephrinRtcError&> SignalZephrinRtcError;

 protected:
  IceTransportInternal() = default;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_
