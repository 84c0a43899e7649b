#ifndef WEBRTC_P2P_CLIENT_P2PTRANSPORTCHANNEL_H_
#define WEBRTC_P2P_CLIENT_P2PTRANSPORTCHANNEL_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/p2p/client/portallocator.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// A remote candidate and the local port it was learned on (none when it came
// by signalling).
class RemoteCandidate : public Candidate {
 public:
  RemoteCandidate(const Candidate& candidate, PortInterface* origin_port)
      : Candidate(candidate), origin_port_(origin_port) {}
  PortInterface* origin_port() const { return origin_port_; }

 private:
  PortInterface* origin_port_;
};

// The ICE agent of one component of one transport: gathers local ports
// through allocator sessions, pairs them with the remote candidates, checks
// the pairs, keeps the best one selected and carries packets over it.
// Everything runs on the thread that constructed it.
class P2PTransportChannel : public IceTransportInternal, public rtc::MessageHandler {
 public:
  enum {
    MSG_SORT_AND_UPDATE_STATE = 1,
    MSG_CHECK_AND_PING = 2,
    MSG_REGATHER_ON_FAILED_NETWORKS = 3,
    MSG_REGATHER_ON_ALL_NETWORKS = 4,
  };
  // Ping periods in ms.
  static constexpr int kWeakPingInterval = 48;
  static constexpr int kStrongPingInterval = 480;
  static constexpr int kWeakOrUnstableWritablePingInterval = 900;
  static constexpr int kMinPingsAtWeakInterval = 3;
  // A switch on round-trip time alone needs at least this gain (ms).
  static constexpr int kMinRttImprovement = 100;

  // |allocator| is not owned and outlives the channel.
  P2PTransportChannel(const std::string& transport_name, int component,
                      PortAllocator* allocator);
  ~P2PTransportChannel() override;
  P2PTransportChannel(const P2PTransportChannel&) = delete;
  P2PTransportChannel& operator=(const P2PTransportChannel&) = delete;

  // Packet transport.
  const std::string& debug_name() const override { return debug_name_; }
  bool writable() const override { return writable_; }
  // Bytes sent, or -1 with GetError: 22 for non-zero flags, 107 without a
  // pair ready to send, else the pair's error.
  int SendPacket(const char* data, size_t length, const rtc::PacketOptions& options,
                 int flags) override;
  // Recorded and applied to every current and future port; always 0.
  int SetOption(rtc::Socket::Option option, int value) override;
  bool GetOption(rtc::Socket::Option option, int* value);
  int GetError() override { return error_; }

  // ICE transport.
  bool receiving() const override { return receiving_; }
  IceTransportState GetState() const override { return state_; }
  const std::string& transport_name() const override { return transport_name_; }
  int component() const override { return component_; }
  IceRole GetIceRole() const override { return ice_role_; }
  void SetIceRole(IceRole role) override;
  void SetIceTiebreaker(uint64_t tiebreaker) override;
  void SetIceCredentials(const std::string& ufrag, const std::string& pwd) override;
  void SetRemoteIceCredentials(const std::string& ufrag, const std::string& pwd) override;
  void SetIceParameters(const IceParameters& params) override;
  void SetRemoteIceParameters(const IceParameters& params) override;
  // Applies to the pairs made from now on.
  void SetRemoteIceMode(IceMode mode) override { remote_ice_mode_ = mode; }
  void SetIceConfig(const IceConfig& config) override;
  void MaybeStartGathering() override;
  void SetMetricsObserver(webrtc::MetricsObserverInterface* observer) override {
    metrics_observer_ = observer;
  }
  void AddRemoteCandidate(const Candidate& candidate) override;
  void RemoveRemoteCandidate(const Candidate& candidate) override;
  IceGatheringState gathering_state() const override { return gathering_state_; }
  bool GetStats(ConnectionInfos* infos) override;
  bool GetRelayPortInfos(std::vector<PortServerReportRecord>* infos) override;
  std::optional<int> GetRttEstimate() override;
  void SetCallId(const std::string& call_id) override { call_id_ = call_id; }

  void OnMessage(rtc::Message* msg) override;

  // "Channel[name|component|RW]", the log prefix.
  std::string ToString() const;

  // For tests and the transport controller.
  const IceConfig& config() const { return config_; }
  Connection* selected_connection() const { return selected_connection_; }
  const std::vector<Connection*>& connections() const { return connections_; }
  const std::vector<PortInterface*>& ports() const { return ports_; }
  const std::vector<PortInterface*>& pruned_ports() const { return pruned_ports_; }
  const std::vector<RemoteCandidate>& remote_candidates() const { return remote_candidates_; }
  const std::vector<IceParameters>& remote_ice_parameters() const {
    return remote_ice_parameters_;
  }
  const ProtocolAddress& best_ip() const { return best_ip_; }
  PortAllocatorSession* allocator_session() const {
    return allocator_sessions_.empty() ? nullptr : allocator_sessions_.back().get();
  }
  int check_receiving_interval() const { return check_receiving_interval_; }
  int weak_ping_interval() const { return weak_ping_interval_; }
  // The period of the next check-and-ping run at |now|.
  int CurrentPingInterval(int64_t now) const;
  // Whether the renomination bit applies to this channel: set process-wide
  // and not cleared for it by a remote side without renomination.
  bool RenominationFlagSet() const;

 private:
  bool IsGettingPorts() const;
  void AddAllocatorSession(std::unique_ptr<PortAllocatorSession> session);

  // Allocator session events.
  void OnPortReady(PortAllocatorSession* session, PortInterface* port);
  void OnPortsPruned(PortAllocatorSession* session, const std::vector<PortInterface*>& ports);
  void OnCandidatesReady(PortAllocatorSession* session, const std::vector<Candidate>& candidates);
  void OnCandidatesRemoved(PortAllocatorSession* session,
                           const std::vector<Candidate>& candidates);
  void OnCandidatesAllocationDone(PortAllocatorSession* session);

  // Port events.
  void OnUnknownAddress(PortInterface* port, const rtc::SocketAddress& address,
                        ProtocolType proto, IceMessage* stun_msg,
                        const std::string& remote_username, bool port_muxed);
  void OnPortDestroyed(PortInterface* port);
  void OnRoleConflict(PortInterface* port);
  void OnSentPacket(const rtc::SentPacket& sent_packet);

  // Connection events.
  void OnReadPacket(Connection* connection, const char* data, size_t len,
                    const rtc::PacketTime& packet_time);
  void OnReadyToSend(Connection* connection);
  void OnConnectionStateChange(Connection* connection);
  void OnConnectionDestroyed(Connection* connection);
  void OnNominated(Connection* connection);
  void OnConnectionRtcError(const ZephrinRtcError& error);

  // Candidates and pairs.
  uint32_t GetRemoteCandidateGeneration(const Candidate& candidate) const;
  const IceParameters* FindRemoteIceFromUfrag(const std::string& ufrag,
                                              uint32_t* generation) const;
  bool CreateConnections(const Candidate& remote_candidate, PortInterface* origin_port);
  bool CreateConnection(PortInterface* port, const Candidate& remote_candidate,
                        PortInterface* origin_port);
  bool IsDuplicateRemoteCandidate(const Candidate& candidate) const;
  void RememberRemoteCandidate(const Candidate& candidate, PortInterface* origin_port);
  void AddConnection(Connection* connection);

  // Ranking and selection.
  bool PresumedWritable(const Connection* conn) const;
  bool ReadyToSend(const Connection* conn) const;
  bool BestIpRulesActive() const;
  bool MatchesBestIp(const Connection* conn) const;
  int CompareConnectionCandidates(const Connection* a, const Connection* b) const;
  int CompareConnectionStates(const Connection* a, const Connection* b,
                              std::optional<int64_t> receiving_unchanged_threshold,
                              bool* missed_receiving_unchanged_threshold) const;
  int CompareConnections(const Connection* a, const Connection* b,
                         std::optional<int64_t> receiving_unchanged_threshold,
                         bool* missed_receiving_unchanged_threshold) const;
  bool ShouldSwitchSelectedConnection(Connection* new_connection,
                                      bool* missed_receiving_unchanged_threshold) const;
  bool MaybeSwitchSelectedConnection(Connection* new_connection, const std::string& reason);
  void SwitchSelectedConnection(Connection* conn);
  void RequestSortAndStateUpdate();
  void SortConnectionsAndUpdateState();
  std::map<rtc::Network*, Connection*> GetBestConnectionByNetwork() const;
  void PruneConnections();
  void GetNominationAndUseCandidate(const Connection* conn, uint32_t* nomination,
                                    bool* use_candidate) const;

  // Pinging and states.
  bool weak() const;
  static bool IsStrong(const Connection* conn);
  bool AllActiveConnectionsPingedEnough() const;
  int CalculateActiveWritablePingInterval(const Connection* conn, int64_t now) const;
  bool WritableConnectionPastPingInterval(const Connection* conn, int64_t now) const;
  bool IsPingable(const Connection* conn, int64_t now) const;
  bool IsBackupConnection(const Connection* conn) const;
  Connection* FindNextPingableConnection();
  Connection* FindOldestConnectionNeedingTriggeredCheck(int64_t now);
  bool MorePingable(const Connection* conn1, const Connection* conn2) const;
  void PingConnection(Connection* conn);
  void MaybeStartPinging();
  void OnCheckAndPing();
  IceTransportState ComputeState() const;
  void UpdateState();
  void MaybeStopPortAllocatorSessions();
  void OnRegatherOnFailedNetworks(bool regather_all, bool rearm);
  int MinIntervalOr(int interval) const;

  const std::string transport_name_;
  const int component_;
  const std::string debug_name_;
  PortAllocator* const allocator_;
  rtc::Thread* const network_thread_;
  int error_ = 0;
  std::vector<std::unique_ptr<PortAllocatorSession>> allocator_sessions_;
  std::vector<PortInterface*> ports_;
  std::vector<PortInterface*> pruned_ports_;
  std::vector<Connection*> connections_;
  std::set<Connection*> pinged_connections_;
  std::set<Connection*> unpinged_connections_;
  Connection* selected_connection_ = nullptr;
  ProtocolAddress best_ip_{rtc::SocketAddress(), PROTO_UDP};
  std::vector<RemoteCandidate> remote_candidates_;
  bool sort_dirty_ = false;
  bool had_connection_ = false;
  std::map<rtc::Socket::Option, int> options_;
  IceParameters ice_parameters_;
  std::vector<IceParameters> remote_ice_parameters_;
  IceMode remote_ice_mode_ = ICEMODE_FULL;
  IceRole ice_role_ = ICEROLE_UNKNOWN;
  uint64_t tiebreaker_ = 0;
  IceGatheringState gathering_state_ = kIceGatheringNew;
  int check_receiving_interval_;
  int64_t last_ping_sent_ms_ = 0;
  int weak_ping_interval_ = kWeakPingInterval;
  IceTransportState state_ = STATE_INIT;
  IceConfig config_;
  int last_sent_packet_id_ = -1;
  bool started_pinging_ = false;
  uint32_t nomination_ = 0;
  bool receiving_ = false;
  bool writable_ = false;
  webrtc::MetricsObserverInterface* metrics_observer_ = nullptr;
  std::string call_id_;
  // A remote side of this channel announced no renomination: the bit is off
  // for this channel only, the process-wide flags stay as configured.
  bool remote_lacks_renomination_ = false;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_CLIENT_P2PTRANSPORTCHANNEL_H_
