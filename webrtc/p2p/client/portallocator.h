#ifndef WEBRTC_P2P_CLIENT_PORTALLOCATOR_H_
#define WEBRTC_P2P_CLIENT_PORTALLOCATOR_H_

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/umametrics.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/base/portinterface.h"
#include "webrtc/p2p/base/turnport.h"
#include "webrtc/p2p/base/udpport.h"
#include "webrtc/rtc_base/proxyinfo.h"
#include "webrtc/rtc_base/sigslot.h"

namespace cricket {

enum PortAllocatorFlag : uint32_t {
  PORTALLOCATOR_DISABLE_UDP = 0x01,
  PORTALLOCATOR_DISABLE_STUN = 0x02,
  PORTALLOCATOR_DISABLE_RELAY = 0x04,
  PORTALLOCATOR_DISABLE_TCP = 0x08,
  PORTALLOCATOR_ENABLE_IPV6 = 0x40,
  PORTALLOCATOR_ENABLE_SHARED_SOCKET = 0x100,
  PORTALLOCATOR_ENABLE_STUN_RETRANSMIT_ATTRIBUTE = 0x200,
  PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION = 0x400,
  PORTALLOCATOR_DISABLE_DEFAULT_LOCAL_CANDIDATE = 0x800,
  PORTALLOCATOR_DISABLE_UDP_RELAY = 0x1000,
  PORTALLOCATOR_DISABLE_COSTLY_NETWORKS = 0x2000,
  PORTALLOCATOR_ENABLE_IPV6_ON_WIFI = 0x4000,
  PORTALLOCATOR_ENABLE_ANY_ADDRESS_PORTS = 0x8000,
};

// The four phase bits: UDP, STUN, relay and TCP.
const uint32_t kDisableAllPhases = PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_STUN |
                                   PORTALLOCATOR_DISABLE_RELAY | PORTALLOCATOR_DISABLE_TCP;

enum CandidateFilter : uint32_t {
  CF_NONE = 0x0,
  CF_HOST = 0x1,
  CF_REFLEXIVE = 0x2,
  CF_RELAY = 0x4,
  CF_ALL = 0x7,
};

enum class IceRegatheringReason { NETWORK_CHANGE = 0, NETWORK_FAILURE = 1, MAX_VALUE };

enum RelayType : int32_t { RELAY_GTURN = 0, RELAY_TURN = 1 };

typedef std::vector<ProtocolAddress> PortList;

// One relay server entry of the configuration.
struct RelayServerConfig {
  RelayServerConfig() = default;
  explicit RelayServerConfig(RelayType type) : type(type) {}
  RelayServerConfig(const RelayServerConfig&) = default;
  ~RelayServerConfig() = default;

  // Equal in everything the allocator compares: the TLS certificate policy
  // alone does not make a new server.
  bool operator==(const RelayServerConfig& o) const {
    return type == o.type && ports == o.ports && credentials.username == o.credentials.username &&
           credentials.password == o.credentials.password && priority == o.priority;
  }
  bool operator!=(const RelayServerConfig& o) const { return !(*this == o); }

  RelayType type = RELAY_TURN;
  PortList ports;
  RelayCredentials credentials;
  int priority = 0;
  int tls_cert_policy = 0;
};

// The gathering of one content and component (or, while pooled, of one
// still to come).
class PortAllocatorSession : public sigslot::has_slots<> {
 public:
  PortAllocatorSession(const std::string& content_name, int component,
                       const std::string& ice_ufrag, const std::string& ice_pwd, uint32_t flags);
  ~PortAllocatorSession() override;

  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  const std::string& content_name() const { return content_name_; }
  int component() const { return component_; }
  const std::string& ice_ufrag() const { return ice_ufrag_; }
  const std::string& ice_pwd() const { return ice_pwd_; }
  const std::string& session_id() const { return session_id_; }
  // Pooled while it has no ICE credentials.
  bool pooled() const { return ice_ufrag_.empty(); }
  // The credentials of server configurations.
  const std::string& username() const { return ice_ufrag_; }
  const std::string& password() const { return ice_pwd_; }

  virtual void SetCandidateFilter(uint32_t filter) = 0;
  virtual void StartGettingPorts() = 0;
  virtual void StopGettingPorts() = 0;
  virtual bool IsGettingPorts() = 0;
  virtual void ClearGettingPorts() = 0;
  virtual bool IsCleared() const { return false; }
  virtual bool IsStopped() const { return false; }
  virtual void RegatherOnFailedNetworks(bool /*regather_all*/) {}
  // No session of this system regathers on every network.
  virtual void RegatherOnAllNetworks() {}
  virtual std::vector<PortInterface*> ReadyPorts() const = 0;
  virtual std::vector<Candidate> ReadyCandidates() const = 0;
  virtual std::vector<PortServerReportRecord> GetRelayPortInfos() = 0;
  virtual bool IsTurnServerGone(const ProtocolAddress& /*server*/) { return false; }
  // The TURN server regathering keeps to (the one of the selected pair);
  // empty when any server will do. Sessions without TURN keep none.
  virtual const ProtocolAddress& best_ip() const;
  virtual void set_best_ip(const ProtocolAddress& /*address*/) {}
  virtual bool CandidatesAllocationDone() const = 0;
  virtual void PruneAllPorts() {}
  virtual uint32_t generation() { return generation_; }
  virtual void set_generation(uint32_t generation) { generation_ = generation; }

  sigslot::signal2<PortAllocatorSession*, PortInterface*> SignalPortReady;
  sigslot::signal2<PortAllocatorSession*, const std::vector<PortInterface*>&> SignalPortsPruned;
  sigslot::signal2<PortAllocatorSession*, const std::vector<Candidate>&> SignalCandidatesReady;
  sigslot::signal2<PortAllocatorSession*, const std::vector<Candidate>&> SignalCandidatesRemoved;
  sigslot::signal1<PortAllocatorSession*> SignalCandidatesAllocationDone;
  sigslot::signal2<PortAllocatorSession*, IceRegatheringReason> SignalIceRegathering;

 protected:
  // Passes new credentials to the ports already made.
  virtual void UpdateIceParametersInternal() {}

 private:
  friend class PortAllocator;
  void SetIceParameters(const std::string& content_name, int component,
                        const std::string& ice_ufrag, const std::string& ice_pwd);

  uint32_t flags_;
  uint32_t generation_ = 0;
  std::string content_name_;
  int component_;
  std::string ice_ufrag_;
  std::string ice_pwd_;
  const std::string session_id_;
};

// What a peer connection decided about candidate gathering, and its pool
// of sessions started ahead of time. Network thread only.
class PortAllocator : public sigslot::has_slots<> {
 public:
  PortAllocator();
  // Destroys the pooled sessions.
  ~PortAllocator() override;

  virtual void Initialize() {}
  virtual void SetNetworkIgnoreMask(int network_ignore_mask) = 0;

  // Stores the servers and the prune switch in every case; resizes and
  // refills the pool. False for a negative size, or another size once frozen.
  bool SetConfiguration(const ServerAddresses& stun_servers,
                        const std::vector<RelayServerConfig>& turn_servers, int candidate_pool_size,
                        bool prune_turn_ports);

  // A new session, not started, owned by the caller.
  std::unique_ptr<PortAllocatorSession> CreateSession(const std::string& content_name,
                                                      int component, const std::string& ice_ufrag,
                                                      const std::string& ice_pwd);
  // The oldest pooled session with these credentials, or none.
  std::unique_ptr<PortAllocatorSession> TakePooledSession(const std::string& content_name,
                                                          int component,
                                                          const std::string& ice_ufrag,
                                                          const std::string& ice_pwd);
  void FreezeCandidatePool() { candidate_pool_frozen_ = true; }
  void DiscardCandidatePool() { pooled_sessions_.clear(); }

  const ServerAddresses& stun_servers() const { return stun_servers_; }
  const std::vector<RelayServerConfig>& turn_servers() const { return turn_servers_; }
  int candidate_pool_size() const { return candidate_pool_size_; }
  size_t pooled_session_count() const { return pooled_sessions_.size(); }
  // The pooled sessions, oldest first.
  const PortAllocatorSession* pooled_session(size_t index) const {
    return pooled_sessions_[index].get();
  }
  bool prune_turn_ports() const { return prune_turn_ports_; }
  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  const std::string& user_agent() const { return user_agent_; }
  const rtc::ProxyInfo& proxy() const { return proxy_; }
  void set_proxy(const std::string& agent, const rtc::ProxyInfo& proxy) {
    user_agent_ = agent;
    proxy_ = proxy;
  }
  int min_port() const { return min_port_; }
  int max_port() const { return max_port_; }
  void set_port_range(int min_port, int max_port) {
    min_port_ = min_port;
    max_port_ = max_port;
  }
  uint32_t step_delay() const { return step_delay_; }
  void set_step_delay(uint32_t step_delay) { step_delay_ = step_delay; }
  bool allow_tcp_listen() const { return allow_tcp_listen_; }
  void set_allow_tcp_listen(bool allow) { allow_tcp_listen_ = allow; }
  uint32_t candidate_filter() const { return candidate_filter_; }
  void set_candidate_filter(uint32_t filter) { candidate_filter_ = filter; }
  const std::string& origin() const { return origin_; }
  void set_origin(const std::string& origin) { origin_ = origin; }
  webrtc::MetricsObserverInterface* metrics_observer() const { return metrics_observer_; }
  void set_metrics_observer(webrtc::MetricsObserverInterface* observer) {
    metrics_observer_ = observer;
  }

 protected:
  virtual PortAllocatorSession* CreateSessionInternal(const std::string& content_name,
                                                      int component,
                                                      const std::string& ice_ufrag,
                                                      const std::string& ice_pwd) = 0;
  bool IsPooled(const PortAllocatorSession* session) const;

 private:
  uint32_t flags_ = 0;
  std::string user_agent_;
  rtc::ProxyInfo proxy_;
  int min_port_ = 0;
  int max_port_ = 0;
  uint32_t step_delay_ = 1000;
  bool allow_tcp_listen_ = true;
  uint32_t candidate_filter_ = CF_ALL;
  std::string origin_;
  ServerAddresses stun_servers_;
  std::vector<RelayServerConfig> turn_servers_;
  int candidate_pool_size_ = 0;
  std::deque<std::unique_ptr<PortAllocatorSession>> pooled_sessions_;
  bool candidate_pool_frozen_ = false;
  // An allocator that is never configured prunes TURN ports.
  bool prune_turn_ports_ = true;
  webrtc::MetricsObserverInterface* metrics_observer_ = nullptr;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_CLIENT_PORTALLOCATOR_H_
