#ifndef WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_
#define WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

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

// The state of an ICE transport's connectivity checks.
enum IceTransportState {
  STATE_INIT = 0,
  STATE_CONNECTING = 1,
  STATE_COMPLETED = 2,
  STATE_FAILED = 3,
};

enum IceGatheringState {
  kIceGatheringNew = 0,
  kIceGatheringGathering = 1,
  kIceGatheringComplete = 2,
};

// Whether the newest allocator session keeps gathering once it is done.
enum ContinualGatheringPolicy {
  GATHER_ONCE = 0,
  GATHER_CONTINUALLY = 1,
  GATHER_CONTINUALLY_AND_RECOVER = 2,
};

// When the controlling side sets USE-CANDIDATE without renomination.
enum class NominationMode { REGULAR, AGGRESSIVE, SEMI_AGGRESSIVE };

// The behaviour settings of an ICE transport. Negative integers and absent
// optionals mean "not given": the transport keeps its own value.
struct IceConfig {
  int receiving_timeout = -1;
  int backup_connection_ping_interval = -1;
  ContinualGatheringPolicy continual_gathering_policy = GATHER_ONCE;
  bool prioritize_most_likely_candidate_pairs = false;
  int stable_writable_connection_ping_interval = -1;
  bool presume_writable_when_fully_relayed = false;
  std::optional<int> regather_on_failed_networks_interval;
  std::optional<int> receiving_switching_delay;
  NominationMode default_nomination_mode = NominationMode::SEMI_AGGRESSIVE;
  std::optional<int> ice_check_min_interval;
};

// The ICE agent of one component of one transport, as the DTLS transport
// and the transport controller use it. Used on the network thread.
class IceTransportInternal : public rtc::PacketTransportInternal {
 public:
  ~IceTransportInternal() override = default;

  virtual IceTransportState GetState() const = 0;
  virtual const std::string& transport_name() const = 0;
  virtual int component() const = 0;
  virtual IceRole GetIceRole() const = 0;
  virtual void SetIceRole(IceRole role) = 0;
  virtual void SetIceTiebreaker(uint64_t tiebreaker) = 0;
  virtual void SetIceParameters(const IceParameters& ice_params) = 0;
  virtual void SetRemoteIceParameters(const IceParameters& ice_params) = 0;
  virtual void SetRemoteIceMode(IceMode mode) = 0;
  virtual void SetIceConfig(const IceConfig& config) = 0;
  // Starts gathering for the current local credentials unless it runs.
  virtual void MaybeStartGathering() = 0;
  virtual void SetMetricsObserver(
      webrtc::MetricsObserverInterface* observer) = 0;
  virtual void AddRemoteCandidate(const Candidate& candidate) = 0;
  virtual void RemoveRemoteCandidate(const Candidate& candidate) = 0;
  virtual IceGatheringState gathering_state() const = 0;
  // Fills |infos| with one entry per candidate pair; false when it cannot.
  virtual bool GetStats(ConnectionInfos* infos) = 0;
  // The reports of the relay ports' servers; false when it cannot.
  virtual bool GetRelayPortInfos(std::vector<PortServerReportRecord>* infos) = 0;
  // The selected pair's round-trip time once it has a sample.
  virtual std::optional<int> GetRttEstimate() = 0;
  // The call id shown in the transport's log lines.
  virtual void SetCallId(const std::string& call_id) = 0;

  sigslot::signal1<IceTransportInternal*> SignalGatheringState;
  sigslot::signal2<IceTransportInternal*, const Candidate&>
      SignalCandidateGathered;
  sigslot::signal2<IceTransportInternal*, const std::vector<Candidate>&>
      SignalCandidatesRemoved;
  // (transport, selected pair or null, id of the last packet sent, ready to
  // send).
  sigslot::signal4<IceTransportInternal*, CandidatePairInterface*, int, bool>
      SignalSelectedCandidatePairChanged;
  // The peer has the same role and won the tie-break.
  sigslot::signal1<IceTransportInternal*> SignalRoleConflict;
  sigslot::signal1<IceTransportInternal*> SignalStateChanged;
  sigslot::signal1<const ZephrinRtcError&> SignalZephrinRtcError;

 protected:
  IceTransportInternal() = default;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_
