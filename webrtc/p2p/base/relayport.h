#ifndef WEBRTC_P2P_BASE_RELAYPORT_H_
#define WEBRTC_P2P_BASE_RELAYPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/base/protocoltype.h"

namespace cricket {

class RelayEntry;

// A port of type "relay" gathering through a server of the legacy relay
// protocol: an ALLOCATE on the server gives the candidates, payload to a peer
// goes out wrapped in SEND requests until the server locks the peer, after
// which it flows unwrapped both ways. One allocation (entry) per peer address
// that receives payload; each walks the server list on failure.
// Network thread only.
class RelayPort : public Port {
 public:
  // Peer addresses that get an allocation of their own; the packets of any
  // further peer go wrapped through the first allocation. Each allocation
  // holds a socket on the server, so a peer must not make them unbounded.
  static constexpr size_t kMaxEntries = 16;

  // |username| and |password| are the ICE credentials of the port and its
  // candidates; the username fragment is also the USERNAME of every message
  // to the server.
  RelayPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
            const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
            const std::string& username, const std::string& password);
  ~RelayPort() override;
  RelayPort(const RelayPort&) = delete;
  RelayPort& operator=(const RelayPort&) = delete;

  // Appends a server address; a pseudo-TLS one goes first behind an HTTPS
  // proxy.
  void AddServerAddress(const ProtocolAddress& address);
  // Appends an address that becomes a candidate once allocated; duplicates
  // are dropped.
  void AddExternalAddress(const ProtocolAddress& address);
  // The server address at |index|, or null past the end of the list.
  const ProtocolAddress* ServerAddress(size_t index) const;
  bool IsReady() const { return ready_; }
  size_t entry_count() const { return entries_.size(); }
  // Whether the server confirmed the lock on |peer|: data to and from it
  // goes unwrapped.
  bool IsLocked(const rtc::SocketAddress& peer) const;

  bool SupportsProtocol(const std::string& /*protocol*/) const override { return true; }
  // Starts the first allocation.
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote_candidate,
                               CandidateOrigin origin) override;
  // Applies the option to every current socket and to every later one; -1
  // when a current socket refused it.
  int SetOption(rtc::Socket::Option opt, int value) override;
  // The first value recorded for |opt|; -1 when none was.
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }
  ProtocolType GetProtocol() const override { return PROTO_UDP; }
  // The payload size, or -1 (error 107 while no allocation is connected).
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override;
  // The port reports no sent packets.
  void OnSentPacket(rtc::AsyncPacketSocket* /*socket*/,
                    const rtc::SentPacket& /*sent*/) override {}

  // A server address that failed, and one whose connection timed out.
  sigslot::signal1<const ProtocolAddress*> SignalConnectFailure;
  sigslot::signal1<const ProtocolAddress*> SignalSoftTimeout;

 private:
  friend class RelayEntry;

  // Announces one candidate per external address and completes, once.
  void SetReady();
  // The first allocation failed (server list exhausted, or refused) before
  // the port was ready.
  void OnAllocationFailed(const RelayEntry* entry);
  // A peer's data: to its connection, else to the port.
  void DeliverPacket(const char* data, size_t size, const rtc::SocketAddress& from,
                     const rtc::PacketTime& packet_time);
  // The entry that serves |addr|, made when payload goes to a new peer.
  RelayEntry* FindOrCreateEntry(const rtc::SocketAddress& addr, bool payload);
  const std::vector<std::pair<rtc::Socket::Option, int>>& options() const { return options_; }

  // A deque: connections keep pointers to its elements across insertions.
  std::deque<ProtocolAddress> server_addresses_;
  std::vector<ProtocolAddress> external_addresses_;
  bool ready_ = false;
  bool error_reported_ = false;
  std::vector<std::unique_ptr<RelayEntry>> entries_;
  std::vector<std::pair<rtc::Socket::Option, int>> options_;
  int error_ = 0;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_RELAYPORT_H_
