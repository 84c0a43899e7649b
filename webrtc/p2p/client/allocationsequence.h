#ifndef WEBRTC_P2P_CLIENT_ALLOCATIONSEQUENCE_H_
#define WEBRTC_P2P_CLIENT_ALLOCATIONSEQUENCE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/p2p/base/turnport.h"
#include "webrtc/p2p/base/udpport.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/network.h"

namespace cricket {

// Makes the ports of one session on one network in timed phases (UDP and
// STUN, relay, TCP, then done), owns the UDP socket its UDP and UDP TURN
// ports share and hands that socket's packets to the right port.
class AllocationSequence : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  enum State { kInit = 0, kRunning = 1, kStopped = 2, kCompleted = 3 };
  enum Phase { kPhaseUdp = 0, kPhaseRelay = 1, kPhaseTcp = 2, kPhaseSslTcp = 3 };

  AllocationSequence(BasicPortAllocatorSession* session, rtc::Network* network,
                     PortConfiguration* config, uint32_t flags);
  ~AllocationSequence() override;

  // Binds the shared socket when the flags ask for one.
  void Init();
  // Runs the first phase at the network thread's next turn.
  void Start();
  // No further phase; no completion signal.
  void Stop();
  // Forgets the ports (the session deletes them).
  void Clear();
  State state() const { return state_; }
  rtc::Network* network() const { return network_; }
  bool network_failed() const { return network_failed_; }
  void set_network_failed() { network_failed_ = true; }
  void set_best_ip(const ProtocolAddress& best_ip) { best_ip_ = best_ip; }

  // Adds to |flags| the phases this sequence already covers for |network|.
  void DisableEquivalentPhases(rtc::Network* network, PortConfiguration* config,
                               uint32_t* flags);
  bool ProtocolEnabled(ProtocolType proto) const;
  // Deletes the shared socket; false when there is none.
  bool ReleaseSocket();
  // The island call id of a TURN port this sequence makes.
  std::string MakeIslandCallId(const Port* port) const;

  void OnMessage(rtc::Message* msg) override;

  sigslot::signal1<AllocationSequence*> SignalPortAllocationComplete;

 private:
  void EnableProtocol(ProtocolType proto);
  void CreateUDPPorts();
  void CreateStunPorts();
  void CreateRelayPorts();
  void CreateTCPPorts();
  void CreateGturnPort(const RelayServerConfig& config);
  void CreateTurnPort(const RelayServerConfig& config);
  void OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                    const rtc::SocketAddress& remote_addr, const rtc::PacketTime& packet_time);
  void OnPortDestroyed(PortInterface* port);
  bool IsFlagSet(uint32_t flag) const { return (flags_ & flag) != 0; }
  BasicPortAllocator* allocator() { return session_->allocator(); }

  BasicPortAllocatorSession* const session_;
  bool network_failed_ = false;
  rtc::Network* const network_;
  const rtc::IPAddress ip_;
  PortConfiguration* const config_;
  State state_ = kInit;
  const uint32_t flags_;
  std::vector<ProtocolType> protocols_;
  std::unique_ptr<rtc::AsyncPacketSocket> udp_socket_;
  UDPPort* udp_port_ = nullptr;
  std::vector<TurnPort*> turn_ports_;
  int phase_;
  ProtocolAddress best_ip_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_CLIENT_ALLOCATIONSEQUENCE_H_
