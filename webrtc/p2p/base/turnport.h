#ifndef WEBRTC_P2P_BASE_TURNPORT_H_
#define WEBRTC_P2P_BASE_TURNPORT_H_

#include <stdint.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "webrtc/p2p/base/port.h"
#include "webrtc/p2p/base/stunrequest.h"
#include "webrtc/rtc_base/asyncinvoker.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/asyncresolverinterface.h"

namespace cricket {

class TurnEntry;
class TurnRefreshRequest;

// TURN credentials of one server entry.
struct RelayCredentials {
  RelayCredentials() = default;
  RelayCredentials(const std::string& username, const std::string& password)
      : username(username), password(password) {}
  std::string username;
  std::string password;
};

enum TlsCertPolicy {
  TLS_CERT_POLICY_SECURE = 0,
  TLS_CERT_POLICY_INSECURE_NO_CHECK = 1,
};

// The SOFTWARE text of every Allocate and Refresh.
extern const char kTurnSoftware[];

// A port of type "relay": one allocation on one TURN server (over UDP, TCP
// or TLS), offered as a local candidate, kept alive by Refresh requests,
// with one TurnEntry (permission and channel) per peer. Network thread only.
class TurnPort : public Port {
 public:
  enum PortState {
    STATE_CONNECTING = 0,
    STATE_CONNECTED = 1,
    STATE_READY = 2,
    STATE_RECEIVEONLY = 3,
    STATE_DISCONNECTED = 4,
  };
  // Messages the port posts to itself; 0 stays the base port's.
  enum {
    MSG_ALLOCATE_ERROR = 1,
    MSG_ALLOCATE_MISMATCH = 2,
    MSG_TRY_ALTERNATE_SERVER = 3,
    MSG_REFRESH_ERROR = 4,
    MSG_ALLOCATION_TIMER = 5,
    MSG_RETRY_ALLOCATE = 6,
    MSG_REALLOCATE = 7,
  };
  static constexpr int kFirstChannelNumber = 0x4000;
  static constexpr int kLastChannelNumber = 0x7FFF;

  // Over a UDP socket the port shares with the UDP port (not owned).
  TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
           rtc::AsyncPacketSocket* socket, const std::string& username,
           const std::string& password, const ProtocolAddress& server_address,
           const RelayCredentials& credentials, int server_priority, const std::string& origin);
  // With a socket of its own.
  TurnPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
           const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
           const std::string& username, const std::string& password,
           const ProtocolAddress& server_address, const RelayCredentials& credentials,
           int server_priority, const std::string& origin);
  // Releases a ready allocation when the flags ask for it, then drops the
  // entries and the socket.
  ~TurnPort() override;

  const ProtocolAddress& server_address() const { return server_address_; }
  const RelayCredentials& credentials() const { return credentials_; }
  int server_priority() const { return server_priority_; }
  const std::string& origin() const { return origin_; }
  const std::string& island_call_id() const { return island_call_id_; }
  void set_island_call_id(const std::string& id) { island_call_id_ = id; }
  virtual int GetTlsCertPolicy() const { return tls_cert_policy_; }
  virtual void SetTlsCertPolicy(int policy) { tls_cert_policy_ = policy; }
  int turn_state() const { return state_; }
  bool ready() const { return state_ == STATE_READY; }
  const std::string& mobility_ticket() const { return mobility_ticket_; }
  bool mobility_enabled() const { return mobility_enabled_; }
  // The port type text and the round-trip time of the last refresh.
  std::pair<std::string, int> RefreshRttInfo() const { return {Type(), last_refresh_rtt_ms_}; }

  bool SupportsProtocol(const std::string& protocol) const override;
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote_candidate,
                               CandidateOrigin origin) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }
  // The TURN server's protocol.
  ProtocolType GetProtocol() const override { return server_address_.proto; }
  // The user bytes sent, 0 without an entry for |addr|, -1 on failure.
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override;
  // Whether the packet was the port's: from its server on its socket.
  bool HandleIncomingPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time) override;
  void OnMessage(rtc::Message* pmsg) override;
  void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) override;
  void HandleConnectionDestroyed(Connection* conn) override;
  virtual void OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                            const rtc::SocketAddress& remote_addr,
                            const rtc::PacketTime& packet_time);
  virtual void OnReadyToSend(rtc::AsyncPacketSocket* socket);

  // Sends a ticketed Refresh 1 ms from now; false without a ticket or for a
  // lifetime under 120 s.
  bool RenewMobilityTicket(int lifetime);

  sigslot::signal3<TurnPort*, const rtc::SocketAddress&, const rtc::SocketAddress&>
      SignalResolvedServerAddress;
  sigslot::signal2<TurnPort*, int> SignalTurnRefreshResult;
  sigslot::signal3<TurnPort*, const rtc::SocketAddress&, int> SignalCreatePermissionResult;

 private:
  friend class TurnAllocateRequest;
  friend class TurnRefreshRequest;
  friend class TurnCreatePermissionRequest;
  friend class TurnChannelBindRequest;
  friend class TurnEntry;

  void ResolveTurnAddress(const rtc::SocketAddress& address);
  void OnResolveResult(rtc::AsyncResolverInterface* resolver);
  bool CreateTurnClientSocket();
  void OnSocketConnect(rtc::AsyncPacketSocket* socket);
  void OnSocketClose(rtc::AsyncPacketSocket* socket, int error);
  void OnSendStunPacket(const void* data, size_t size, StunRequest* request);
  void Close();
  void OnAllocationError();
  void SendAllocateRequest();
  void OnAllocateSuccess(const rtc::SocketAddress& relayed, const rtc::SocketAddress& mapped);
  void OnAllocateMismatch();
  void OnTryAlternateServer();
  bool SetAlternateServer(const rtc::SocketAddress& address);
  std::string ReconstructedServerUrl() const;
  void AddRequestAuthInfo(StunMessage* msg);
  void SetRealm(const std::string& realm);
  void SetNonce(const std::string& nonce) { nonce_ = nonce; }
  bool UpdateNonce(StunMessage* response);
  int SendToServer(const void* data, size_t size, const rtc::PacketOptions& options);
  void DropSocket();

  // Refresh, mobility ticket and reallocation.
  bool ScheduleRefresh(int lifetime);
  void OnRefreshRequestGone(TurnRefreshRequest* request);
  void OnTurnMobilityTicket(const std::string& ticket);
  void NotifyToReallocate();
  void OnExpiryNotice();
  void OnRefreshError();
  void OnReallocateNotice();
  void ReleaseAllocation();

  // Permissions, channels and data.
  TurnEntry* FindEntry(const rtc::SocketAddress& address) const;
  TurnEntry* FindEntry(int channel_id) const;
  bool EntryExists(TurnEntry* entry) const;
  bool HasPermission(const rtc::IPAddress& ip) const;
  void CreateOrRefreshEntry(const rtc::SocketAddress& address);
  void ScheduleEntryDestruction(TurnEntry* entry);
  void DestroyEntryIfNotCancelled(TurnEntry* entry, int64_t timestamp);
  void DestroyEntry(TurnEntry* entry);
  void HandleChannelData(int channel_id, const char* data, size_t size,
                         const rtc::PacketTime& packet_time);
  void HandleDataIndication(const char* data, size_t size, const rtc::PacketTime& packet_time);
  void DispatchPacket(const char* data, size_t size, const rtc::SocketAddress& remote_addr,
                      const rtc::PacketTime& packet_time);
  void FailAndPruneConnection(const rtc::SocketAddress& address);

  std::string island_call_id_;
  ProtocolAddress server_address_;
  int tls_cert_policy_ = TLS_CERT_POLICY_SECURE;
  const RelayCredentials credentials_;
  const std::string origin_;
  std::set<rtc::SocketAddress> attempted_server_addresses_;
  rtc::AsyncPacketSocket* socket_ = nullptr;
  std::unique_ptr<rtc::AsyncPacketSocket> owned_socket_;
  std::map<rtc::Socket::Option, int> socket_options_;
  rtc::AsyncResolverInterface* resolver_ = nullptr;
  int error_ = 0;
  StunRequestManager request_manager_;
  std::string realm_;
  std::string nonce_;
  std::string hash_;
  int next_channel_number_ = kFirstChannelNumber;
  std::list<std::unique_ptr<TurnEntry>> entries_;
  int state_ = STATE_CONNECTING;
  const int server_priority_;
  size_t allocate_mismatch_retries_ = 0;
  std::string mobility_ticket_;
  bool mobility_enabled_ = true;
  int last_refresh_rtt_ms_ = 0;
  // The one refresh waiting for its time; a new schedule replaces it.
  TurnRefreshRequest* scheduled_refresh_ = nullptr;
  // Declared last: pending entry destructions die before the entries.
  rtc::AsyncInvoker invoker_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TURNPORT_H_
