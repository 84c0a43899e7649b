#ifndef WEBRTC_P2P_BASE_TEST_PORT_H_
#define WEBRTC_P2P_BASE_TEST_PORT_H_

// A port for tests: over a real loopback UDP socket when given one, else
// keeping what it sends. Header-only; used by the tests of this directory.

#include <memory>
#include <string>
#include <vector>

#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/port.h"
#include "webrtc/rtc_base/asyncudpsocket.h"

namespace cricket {

class TestPort : public Port {
 public:
  // One packet the port sent.
  struct Sent {
    std::string bytes;
    rtc::SocketAddress to;
    bool payload;
  };

  TestPort(rtc::Thread* thread, rtc::Network* network, const rtc::IPAddress& ip,
           const std::string& ufrag, const std::string& password,
           std::unique_ptr<rtc::AsyncPacketSocket> socket = nullptr)
      : Port(thread, LOCAL_PORT_TYPE, nullptr, network, ip, ufrag, password),
        socket_(std::move(socket)) {
    if (socket_)
      socket_->SignalReadPacket.connect(this, &TestPort::OnSocketReadPacket);
  }
  ~TestPort() override = default;

  bool SupportsProtocol(const std::string& protocol) const override {
    return protocol == UDP_PROTOCOL_NAME;
  }
  // A host candidate at the socket's address (or `address` without socket).
  void PrepareAddress() override {
    const rtc::SocketAddress addr = socket_ ? socket_->GetLocalAddress() : address_;
    AddAddress(addr, addr, rtc::SocketAddress(), UDP_PROTOCOL_NAME, "", "", LOCAL_PORT_TYPE,
               126, 0, "", true);
  }
  void set_address(const rtc::SocketAddress& address) { address_ = address; }
  Connection* CreateConnection(const Candidate& remote, CandidateOrigin /*origin*/) override {
    Connection* conn = new ProxyConnection(this, 0, remote);
    AddOrReplaceConnection(conn);
    return conn;
  }
  int SetOption(rtc::Socket::Option /*opt*/, int /*value*/) override { return 0; }
  int GetOption(rtc::Socket::Option /*opt*/, int* /*value*/) override { return -1; }
  int GetError() override { return error_; }
  ProtocolType GetProtocol() const override { return PROTO_UDP; }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override {
    sent_.push_back({std::string(static_cast<const char*>(data), size), addr, payload});
    if (fail_sends_) {
      error_ = 101;
      return -1;
    }
    return socket_ ? socket_->SendTo(data, size, addr, options) : static_cast<int>(size);
  }
  void OnSentPacket(rtc::AsyncPacketSocket* /*socket*/, const rtc::SentPacket& sent) override {
    SignalSentPacket(sent);
  }

  // Hands a packet to the connection of its sender, or to the port.
  void Receive(const std::string& bytes, const rtc::SocketAddress& from) {
    if (Connection* conn = GetConnection(from))
      conn->OnReadPacket(bytes.data(), bytes.size(), rtc::PacketTime());
    else
      OnReadPacket(bytes.data(), bytes.size(), from, PROTO_UDP);
  }

  std::vector<Sent>& sent() { return sent_; }
  void set_fail_sends(bool fail) { fail_sends_ = fail; }
  rtc::AsyncPacketSocket* socket() { return socket_.get(); }

 private:
  void OnSocketReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                          const rtc::SocketAddress& from, const rtc::PacketTime&) {
    Receive(std::string(data, size), from);
  }

  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  rtc::SocketAddress address_;
  std::vector<Sent> sent_;
  bool fail_sends_ = false;
  int error_ = 0;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TEST_PORT_H_
