#ifndef WEBRTC_P2P_BASE_TCPPORT_H_
#define WEBRTC_P2P_BASE_TCPPORT_H_

#include <stdint.h>

#include <list>
#include <memory>
#include <string>

#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"

namespace cricket {

// ICE-TCP host candidates: passive (a listening socket) or, when it may not
// listen, active; checks and media over TCP. Network thread only.
class TCPPort : public Port {
 public:
  // Accepted sockets no connection has claimed yet are kept up to this many;
  // a further one closes the oldest.
  static constexpr size_t kMaxIncomingSockets = 16;

  TCPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
          const rtc::IPAddress& ip, uint16_t min_port, uint16_t max_port,
          const std::string& username, const std::string& password, bool allow_listen);
  ~TCPPort() override;

  bool SupportsProtocol(const std::string& protocol) const override;
  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& address, CandidateOrigin origin) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  int GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override { return error_; }
  ProtocolType GetProtocol() const override { return PROTO_TCP; }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override;
  void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) override;

  size_t incoming_count() const { return incoming_.size(); }

 private:
  struct Incoming {
    rtc::SocketAddress addr;
    rtc::AsyncPacketSocket* socket;
  };

  void TryCreateServerSocket();
  // Takes the accepted socket of |addr| out of the incoming list, or none.
  rtc::AsyncPacketSocket* ClaimIncoming(const rtc::SocketAddress& addr);
  void OnNewConnection(rtc::AsyncPacketSocket* socket, rtc::AsyncPacketSocket* new_socket);
  void OnAddressReady(rtc::AsyncPacketSocket* socket, const rtc::SocketAddress& address);
  void OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                    const rtc::SocketAddress& remote_addr, const rtc::PacketTime& packet_time);
  void OnIncomingClose(rtc::AsyncPacketSocket* socket, int error);
  void OnReadyToSendSlot(rtc::AsyncPacketSocket* /*socket*/) { OnReadyToSend(); }
  void AddPassiveCandidate(const rtc::SocketAddress& address);

  const bool allow_listen_;
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  int error_ = 0;
  std::list<Incoming> incoming_;

  friend class TCPConnection;
};

// A candidate pair over one TCP socket: outgoing ones open their own and
// reopen it when next used after a close; incoming ones adopt an accepted
// socket.
class TCPConnection : public Connection {
 public:
  // The message that ends a pair still pretending to be writable.
  static const uint32_t MSG_TCPCONNECTION_DELAYED_ONCLOSE = 1;

  // Takes |socket| when given (incoming), else connects out.
  TCPConnection(TCPPort* port, const Candidate& candidate,
                rtc::AsyncPacketSocket* socket = nullptr);
  ~TCPConnection() override;

  int Send(const void* data, size_t size, const rtc::PacketOptions& options) override;
  int GetError() override { return error_; }
  void OnConnectionRequestResponse(ConnectionRequest* request, StunMessage* response) override;
  void OnMessage(rtc::Message* pmsg) override;

  rtc::AsyncPacketSocket* socket() { return socket_.get(); }
  bool pretending_to_be_writable() const { return pretending_to_be_writable_; }
  int reconnection_timeout() const { return reconnection_timeout_; }
  // Reopens the socket of a closed outgoing pair.
  void MaybeReconnect();

 private:
  TCPPort* tcp_port() { return static_cast<TCPPort*>(port()); }
  void CreateOutgoingTCPSocket();
  void ConnectSocketSignals(rtc::AsyncPacketSocket* socket);
  void OnConnect(rtc::AsyncPacketSocket* socket);
  void OnClose(rtc::AsyncPacketSocket* socket, int error);
  void OnSocketReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                          const rtc::SocketAddress& remote_addr,
                          const rtc::PacketTime& packet_time);
  void OnSocketReadyToSend(rtc::AsyncPacketSocket* /*socket*/) { OnReadyToSend(); }

  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  int error_ = 0;
  const bool outgoing_;
  bool connection_pending_ = false;
  bool pretending_to_be_writable_ = false;
  const int reconnection_timeout_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TCPPORT_H_
