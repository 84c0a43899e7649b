#ifndef WEBRTC_P2P_BASE_TEST_STUN_SERVER_H_
#define WEBRTC_P2P_BASE_TEST_STUN_SERVER_H_

// A scripted STUN server on a real loopback UDP socket: answers binding
// requests with the mapped address it is told (the sender's by default),
// with an error, or not at all. Header-only; used by the tests of the ports.

#include <memory>
#include <set>
#include <string>

#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/asyncudpsocket.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

class TestStunServer : public sigslot::has_slots<> {
 public:
  enum Mode { kAnswer, kError, kSilent };

  TestStunServer() {
    rtc::AsyncSocket* raw =
        rtc::Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET, SOCK_DGRAM);
    raw->Bind(rtc::SocketAddress("127.0.0.1", 0));
    socket_ = std::make_unique<rtc::AsyncUDPSocket>(raw);
    socket_->SignalReadPacket.connect(this, &TestStunServer::OnReadPacket);
  }

  rtc::SocketAddress address() const { return socket_->GetLocalAddress(); }
  void set_mode(Mode mode) { mode_ = mode; }
  // The address binding answers report; nil: the sender's.
  void set_mapped_address(const rtc::SocketAddress& address) { mapped_ = address; }
  // Distinct transactions seen (retransmissions count once).
  int requests() const { return static_cast<int>(transactions_.size()); }
  const std::string& last_transaction_id() const { return last_transaction_id_; }
  // Sends raw bytes to |to| from the server's address.
  void SendFromServer(const std::string& bytes, const rtc::SocketAddress& to) {
    socket_->SendTo(bytes.data(), bytes.size(), to, rtc::PacketOptions());
  }

 private:
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                    const rtc::SocketAddress& from, const rtc::PacketTime&) {
    StunMessage request;
    rtc::ByteBufferReader reader(data, size);
    if (!request.Read(&reader) || request.type() != STUN_BINDING_REQUEST)
      return;
    transactions_.insert(request.transaction_id());
    last_transaction_id_ = request.transaction_id();
    if (mode_ == kSilent)
      return;
    StunMessage response;
    response.SetTransactionID(request.transaction_id());
    if (mode_ == kError) {
      response.SetType(STUN_BINDING_ERROR_RESPONSE);
      response.AddAttribute(
          std::make_unique<StunErrorCodeAttribute>(STUN_ATTR_ERROR_CODE, 400, "Bad Request"));
    } else {
      response.SetType(STUN_BINDING_RESPONSE);
      response.AddAttribute(std::make_unique<StunXorAddressAttribute>(
          STUN_ATTR_XOR_MAPPED_ADDRESS, mapped_.IsNil() ? from : mapped_));
    }
    rtc::ByteBufferWriter buf;
    response.Write(&buf);
    socket_->SendTo(buf.Data(), buf.Length(), from, rtc::PacketOptions());
  }

  std::unique_ptr<rtc::AsyncUDPSocket> socket_;
  Mode mode_ = kAnswer;
  rtc::SocketAddress mapped_;
  std::set<std::string> transactions_;
  std::string last_transaction_id_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TEST_STUN_SERVER_H_
