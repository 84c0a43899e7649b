/*
 * Plays the ICE layer for tests in two directions: the interface's setters record what the code
 * under test asks for, and the scripting methods change what the getters report and raise the
 * signals. No gathering, connectivity check or role negotiation runs, so state moves when the test
 * moves it. Writability belongs to the packet base and is independent of the ICE state:
 * STATE_COMPLETED does not make the transport writable. Fields are written before their signal is
 * emitted, so a slot that queries the transport sees the new value.
 */
#ifndef WEBRTC_P2P_BASE_FAKEICETRANSPORT_H_
#define WEBRTC_P2P_BASE_FAKEICETRANSPORT_H_

#include <string>
#include <vector>

#include "webrtc/p2p/base/fakepackettransport.h"
#include "webrtc/p2p/base/icetransportinternal.h"

namespace cricket {

// A candidate pair made of two given candidates.
class FakeCandidatePair : public CandidatePairInterface {
 public:
  // Copies both candidates, so the arguments may be temporaries.
  FakeCandidatePair(const Candidate& local, const Candidate& remote)
      : local_(local), remote_(remote) {}
  const Candidate& local_candidate() const override { return local_; }
  const Candidate& remote_candidate() const override { return remote_; }

 private:
  Candidate local_;
  Candidate remote_;
};

// An ICE transport whose packets behave as FakePacketTransport's and whose
// state, statistics and selected pair the test scripts. What the transport
// is told (credentials, role, configuration, candidates) is kept for checks:
//
//   cricket::FakeIceTransport ice("audio", 1);
//   ice.SetWritable(true);
//   ice.SetTransportState(cricket::STATE_COMPLETED);  // emits SignalStateChanged
//   ice.SelectPair(&pair, -1, true);
class FakeIceTransport : public rtc::FakePacketTransportImpl<IceTransportInternal> {
 public:
  // For ("audio", 1) debug_name() is "audio 1" while transport_name() is "audio".
  explicit FakeIceTransport(const std::string& name, int component = 1)
      : FakePacketTransportImpl(name + " " + std::to_string(component)),
        name_(name),
        component_(component) {}

  bool receiving() const override { return receiving_; }
  IceTransportState GetState() const override { return state_; }
  const std::string& transport_name() const override { return name_; }
  int component() const override { return component_; }
  IceRole GetIceRole() const override { return role_; }
  void SetIceRole(IceRole role) override { role_ = role; }
  void SetIceTiebreaker(uint64_t tiebreaker) override { tiebreaker_ = tiebreaker; }
  void SetIceCredentials(const std::string& ufrag, const std::string& pwd) override {
    // Goes through SetIceParameters so that both ways of giving credentials end in one field;
    // renomination becomes false, even if an earlier SetIceParameters had it true.
    SetIceParameters(IceParameters(ufrag, pwd, false));
  }
  void SetRemoteIceCredentials(const std::string& ufrag, const std::string& pwd) override {
    SetRemoteIceParameters(IceParameters(ufrag, pwd, false));
  }
  void SetIceParameters(const IceParameters& params) override { local_params_ = params; }
  void SetRemoteIceParameters(const IceParameters& params) override {
    remote_params_ = params;
  }
  void SetRemoteIceMode(IceMode mode) override { remote_mode_ = mode; }
  void SetIceConfig(const IceConfig& config) override { config_ = config; }
  // Counts each call, including repeats for unchanged credentials; gathering_state_ moves through
  // SetGatheringState instead.
  void MaybeStartGathering() override { ++gathering_starts_; }
  void SetMetricsObserver(webrtc::MetricsObserverInterface* /*observer*/) override {}
  void AddRemoteCandidate(const Candidate& candidate) override {
    remote_candidates_.push_back(candidate);
  }
  void RemoveRemoteCandidate(const Candidate& candidate) override {
    // Appended to its own list, leaving remote_candidates_ as it was: after adding A and B and
    // removing A, remote_candidates() holds A and B and removed_candidates() holds A.
    removed_candidates_.push_back(candidate);
  }
  IceGatheringState gathering_state() const override { return gathering_state_; }
  bool GetStats(ConnectionInfos* infos) override {
    *infos = stats_;
    return true;
  }
  bool GetRelayPortInfos(std::vector<PortServerReportRecord>* infos) override {
    // Reports success with an empty list, whatever the caller's vector held before.
    infos->clear();
    return true;
  }
  // Empty until set_rtt gives a value.
  std::optional<int> GetRttEstimate() override { return rtt_; }
  void SetCallId(const std::string& call_id) override { call_id_ = call_id; }

  // Scripted state; each change raises the matching signal.
  void SetReceiving(bool receiving) {
    if (receiving_ == receiving)
      return;
    receiving_ = receiving;
    SignalReceivingState(this);
  }
  void SetTransportState(IceTransportState state) {
    // No check for an unchanged value, unlike SetReceiving: setting STATE_COMPLETED twice emits
    // twice.
    state_ = state;
    SignalStateChanged(this);
  }
  void SetGatheringState(IceGatheringState state) {
    gathering_state_ = state;
    SignalGatheringState(this);
  }
  void set_stats(const ConnectionInfos& stats) { stats_ = stats; }
  void set_rtt(std::optional<int> rtt) { rtt_ = rtt; }
  // Emits the selected-pair signal; null reports that the pair is gone.
  void SelectPair(CandidatePairInterface* pair, int last_sent_packet_id, bool ready) {
    // The pair is passed on but not stored here, so it must outlive the emit and any use a
    // listener makes of the pointer. The ready flag goes to listeners and does not change
    // writable().
    SignalSelectedCandidatePairChanged(this, pair, last_sent_packet_id, ready);
  }

  uint64_t tiebreaker() const { return tiebreaker_; }
  const IceParameters& local_parameters() const { return local_params_; }
  const IceParameters& remote_parameters() const { return remote_params_; }
  IceMode remote_ice_mode() const { return remote_mode_; }
  const IceConfig& config() const { return config_; }
  int gathering_starts() const { return gathering_starts_; }
  const Candidates& remote_candidates() const { return remote_candidates_; }
  const Candidates& removed_candidates() const { return removed_candidates_; }
  const std::string& call_id() const { return call_id_; }

 private:
  const std::string name_;
  const int component_;
  bool receiving_ = false;
  IceTransportState state_ = STATE_INIT;
  IceRole role_ = ICEROLE_UNKNOWN;
  uint64_t tiebreaker_ = 0;
  IceParameters local_params_;
  IceParameters remote_params_;
  IceMode remote_mode_ = ICEMODE_FULL;
  IceConfig config_;
  int gathering_starts_ = 0;
  IceGatheringState gathering_state_ = kIceGatheringNew;
  Candidates remote_candidates_;
  Candidates removed_candidates_;
  ConnectionInfos stats_;
  std::optional<int> rtt_;
  std::string call_id_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_FAKEICETRANSPORT_H_
