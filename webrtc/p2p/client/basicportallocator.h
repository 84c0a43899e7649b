#ifndef WEBRTC_P2P_CLIENT_BASICPORTALLOCATOR_H_
#define WEBRTC_P2P_CLIENT_BASICPORTALLOCATOR_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/p2p/base/packetsocketfactory.h"
#include "webrtc/p2p/client/portallocator.h"
#include "webrtc/p2p/client/relayportfactoryinterface.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/network.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

class AllocationSequence;

// The port allocator over a network manager and a packet socket factory.
class BasicPortAllocator : public PortAllocator {
 public:
  // Neither is owned; |socket_factory| may be none (each session then
  // makes its own).
  BasicPortAllocator(rtc::NetworkManager* network_manager,
                     rtc::PacketSocketFactory* socket_factory);
  ~BasicPortAllocator() override;

  void SetNetworkIgnoreMask(int network_ignore_mask) override {
    network_ignore_mask_ = network_ignore_mask;
  }
  int network_ignore_mask() const { return network_ignore_mask_; }
  rtc::NetworkManager* network_manager() const { return network_manager_; }
  rtc::PacketSocketFactory* socket_factory() { return socket_factory_; }
  RelayPortFactoryInterface* relay_port_factory() { return relay_port_factory_; }
  // The maker of TURN ports (not owned); by default this library's TurnPort.
  void set_relay_port_factory(RelayPortFactoryInterface* factory) {
    relay_port_factory_ = factory;
  }

 protected:
  PortAllocatorSession* CreateSessionInternal(const std::string& content_name, int component,
                                              const std::string& ice_ufrag,
                                              const std::string& ice_pwd) override;

 private:
  void OnIceRegathering(PortAllocatorSession* session, IceRegatheringReason reason);

  rtc::NetworkManager* network_manager_;
  rtc::PacketSocketFactory* socket_factory_;
  int network_ignore_mask_ = rtc::ADAPTER_TYPE_LOOPBACK;
  TurnPortFactory default_relay_port_factory_;
  RelayPortFactoryInterface* relay_port_factory_;
};

// One gathering configuration: the STUN servers and the relay entries.
struct PortConfiguration : public rtc::MessageData {
  PortConfiguration(const ServerAddresses& stun_servers, const std::string& username,
                    const std::string& password);

  // The STUN servers to use: the configured ones, plus the first address of
  // every TURN entry that has a UDP address (kept in the configuration).
  ServerAddresses StunServers();

  rtc::SocketAddress stun_address;
  ServerAddresses stun_servers;
  std::string username;
  std::string password;
  std::vector<RelayServerConfig> relays;
};

// The gathering session of the basic allocator: one allocation sequence per
// usable network, and the ports they make. Network thread only.
class BasicPortAllocatorSession : public PortAllocatorSession, public rtc::MessageHandler {
 public:
  enum Message {
    MSG_CONFIG_START = 0,
    MSG_CONFIG_READY = 1,
    MSG_ALLOCATE = 2,
    MSG_ALLOCATION_PHASE = 3,
    MSG_SEQUENCEOBJECTS_CREATED = 4,
    MSG_CONFIG_STOP = 5,
    MSG_PREPARE_TURN_PORT = 6,
  };
  enum PortDataState { STATE_INPROGRESS = 0, STATE_COMPLETE = 1, STATE_ERROR = 2, STATE_PRUNED = 3 };

  BasicPortAllocatorSession(BasicPortAllocator* allocator, const std::string& content_name,
                            int component, const std::string& ice_ufrag,
                            const std::string& ice_pwd);
  ~BasicPortAllocatorSession() override;

  BasicPortAllocator* allocator() { return allocator_; }
  rtc::Thread* network_thread() { return network_thread_; }
  rtc::PacketSocketFactory* socket_factory() { return socket_factory_; }
  const ProtocolAddress& best_ip() const override { return best_ip_; }
  void set_best_ip(const ProtocolAddress& address) override { best_ip_ = address; }

  void SetCandidateFilter(uint32_t filter) override;
  void StartGettingPorts() override;
  void StopGettingPorts() override;
  void ClearGettingPorts() override;
  bool IsGettingPorts() override { return state_ == SessionState::GATHERING; }
  bool IsCleared() const override { return state_ == SessionState::CLEARED; }
  bool IsStopped() const override { return state_ == SessionState::STOPPED; }
  void RegatherOnFailedNetworks(bool regather_all) override;
  std::vector<PortInterface*> ReadyPorts() const override;
  std::vector<Candidate> ReadyCandidates() const override;
  std::vector<PortServerReportRecord> GetRelayPortInfos() override;
  bool IsTurnServerGone(const ProtocolAddress& server) override;
  bool CandidatesAllocationDone() const override;
  void PruneAllPorts() override;

  // For the sequences.
  void AddAllocatedPort(Port* port, AllocationSequence* seq, bool prepare_address);
  void OnProtocolEnabled(AllocationSequence* seq, ProtocolType proto);

  void OnMessage(rtc::Message* message) override;

 protected:
  void UpdateIceParametersInternal() override;

 private:
  enum class SessionState { GATHERING = 0, CLEARED = 1, STOPPED = 2 };

  class PortData {
   public:
    PortData(Port* port, AllocationSequence* sequence) : port_(port), sequence_(sequence) {}
    Port* port() const { return port_; }
    AllocationSequence* sequence() const { return sequence_; }
    bool has_pairable_candidate() const { return has_pairable_candidate_; }
    void set_has_pairable_candidate(bool value) { has_pairable_candidate_ = value; }
    PortDataState state() const { return state_; }
    void set_state(PortDataState state) { state_ = state; }
    bool ready() const {
      return has_pairable_candidate_ && state_ != STATE_ERROR && state_ != STATE_PRUNED;
    }
    bool inprogress_or_complete() const {
      return state_ == STATE_INPROGRESS || state_ == STATE_COMPLETE;
    }

   private:
    Port* port_;
    AllocationSequence* sequence_;
    bool has_pairable_candidate_ = false;
    PortDataState state_ = STATE_INPROGRESS;
  };

  void GetPortConfigurations();
  void ConfigReady(PortConfiguration* config);
  void OnConfigReady(PortConfiguration* config);
  void OnAllocate();
  void DoAllocate();
  void OnAllocationSequenceObjectsCreated();
  void OnConfigStop();
  void OnNetworkChanged(bool default_local_address_changed);
  // Renews the mobility ticket of every ready TURN port in use but over TCP.
  void OnDefaultLocalAddressChanged();
  std::vector<rtc::Network*> GetNetworks();
  std::vector<rtc::Network*> GetFailedNetworks();
  void MaybeSignalCandidatesAllocationDone();
  void OnPortAllocationComplete(AllocationSequence* seq);

  void OnCandidateReady(Port* port, const Candidate& candidate);
  void OnPortComplete(Port* port);
  void OnPortError(Port* port);
  void OnPortDestroyed(PortInterface* port);
  void OnPortNotifiedToReallocate(Port* port);
  bool CheckCandidateFilter(const Candidate& c) const;
  bool CandidatePairable(const Candidate& c, const Port* port) const;
  Candidate SanitizeRelatedAddress(const Candidate& c) const;
  void GetCandidatesFromPort(const PortData& data, std::vector<Candidate>* candidates) const;
  bool PruneTurnPorts(Port* newly_pairable_turn_port);
  PortData* GetBestTurnPortForNetwork(const std::string& network_name);
  std::vector<PortData*> GetUnprunedPorts(const std::vector<rtc::Network*>& networks);
  void PrunePortsAndRemoveCandidates(const std::vector<PortData*>& port_data_list);
  PortData* FindPort(Port* port);
  std::string Identity() const;

  BasicPortAllocator* const allocator_;
  rtc::Thread* network_thread_ = nullptr;
  std::unique_ptr<rtc::PacketSocketFactory> owned_socket_factory_;
  rtc::PacketSocketFactory* socket_factory_;
  bool allocation_started_ = false;
  bool network_manager_started_ = false;
  bool allocation_sequences_created_ = false;
  std::vector<std::unique_ptr<PortConfiguration>> configs_;
  std::vector<std::unique_ptr<AllocationSequence>> sequences_;
  std::vector<PortData> ports_;
  uint32_t candidate_filter_ = CF_ALL;
  const bool prune_turn_ports_;
  SessionState state_ = SessionState::CLEARED;
  ProtocolAddress best_ip_;
};

// Lower-case hexadecimal of |value|, without prefix.
std::string ToHex(uint32_t value);

}  // namespace cricket

#endif  // WEBRTC_P2P_CLIENT_BASICPORTALLOCATOR_H_
