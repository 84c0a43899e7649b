#include "webrtc/p2p/base/asyncstuntcpsocket.h"

#include <errno.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/pump_until.h"
#include "webrtc/rtc_base/asynctcpsocket.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
namespace {

// A STUN message: type, 16-bit body length, magic cookie and transaction
// id, then |body_size| bytes.
std::string Stun(size_t body_size, char fill = 's') {
  std::string msg = {0x00, 0x01, static_cast<char>(body_size >> 8),
                     static_cast<char>(body_size & 0xff)};
  msg.append(16, 't');
  msg.append(body_size, fill);
  return msg;
}

// A ChannelData message of channel 0x4001 with |data_size| bytes, unpadded.
std::string ChannelData(size_t data_size) {
  std::string msg = {0x40, 0x01, static_cast<char>(data_size >> 8),
                     static_cast<char>(data_size & 0xff)};
  msg.append(data_size, 'c');
  return msg;
}

// Collects what the socket delivers.
class Receiver : public sigslot::has_slots<> {
 public:
  void Attach(rtc::AsyncPacketSocket* socket) {
    socket->SignalReadPacket.connect(this, &Receiver::OnReadPacket);
    socket->SignalReadyToSend.connect(this, &Receiver::OnReadyToSend);
  }
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                    const rtc::SocketAddress&, const rtc::PacketTime&) {
    packets.emplace_back(data, size);
  }
  void OnReadyToSend(rtc::AsyncPacketSocket*) { ++ready_to_send; }

  std::vector<std::string> packets;
  int ready_to_send = 0;
};

// The stream as it arrives, in reads, against the packets delivered.
TEST(AsyncStunTCPSocketTest, CutsTheStreamIntoWholeMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> delivered;
    size_t left_over;
  };
  const std::string a = Stun(80);
  const std::string b = Stun(4, 'b');
  const std::string padded = ChannelData(9) + std::string(3, '\0');
  const Case cases[] = {
      {"one message", {a}, {a}, 0},
      {"two messages in one read", {a + b}, {a, b}, 0},
      {"one message over three reads", {a.substr(0, 3), a.substr(3, 40), a.substr(43)}, {a}, 0},
      {"channel data without its padding", {ChannelData(9)}, {}, 13},
      {"channel data with its padding", {padded}, {ChannelData(9)}, 0},
      {"padding, then the next message", {padded.substr(0, 14), padded.substr(14) + b},
       {ChannelData(9), b}, 0},
      {"a message and part of the next", {a + b.substr(0, 10)}, {a}, 10},
  };
  rtc::Thread* thread = rtc::Thread::Current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsyncStunTCPSocket socket(thread->socketserver()->CreateAsyncSocket(AF_INET, SOCK_STREAM),
                              false);
    Receiver receiver;
    receiver.Attach(&socket);
    std::string buffer;
    for (const std::string& read : c.reads) {
      buffer += read;
      size_t len = buffer.size();
      socket.ProcessInput(&buffer[0], &len);
      buffer.resize(len);
    }
    EXPECT_EQ(c.delivered, receiver.packets);
    EXPECT_EQ(c.left_over, buffer.size());
  }
}

// A connected pair over loopback: the framed socket and a plain stream
// socket as its peer, to see the bytes on the wire.
class AsyncStunTCPSocketWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtc::SocketServer* ss = rtc::Thread::Current()->socketserver();
    listener_.reset(ss->CreateAsyncSocket(AF_INET, SOCK_STREAM));
    ASSERT_EQ(0, listener_->Bind(rtc::SocketAddress("127.0.0.1", 0)));
    ASSERT_EQ(0, listener_->Listen(1));
    rtc::AsyncSocket* client = ss->CreateAsyncSocket(AF_INET, SOCK_STREAM);
    ASSERT_EQ(0, client->Bind(rtc::SocketAddress("127.0.0.1", 0)));
    client->Connect(listener_->GetLocalAddress());
    socket_ = std::make_unique<AsyncStunTCPSocket>(client, false);
    receiver_.Attach(socket_.get());
    ASSERT_TRUE(kiv_test::PumpUntil([&] {
      if (!peer_)
        peer_.reset(listener_->Accept(nullptr));
      return peer_ && socket_->GetState() == rtc::AsyncPacketSocket::STATE_CONNECTED;
    }));
  }

  // What the peer reads until |size| bytes came or |timeout_ms| passed.
  std::string PeerReads(size_t size, int timeout_ms = 10000) {
    std::string got;
    kiv_test::PumpUntil(
        [&] {
          char buf[65536];
          int n;
          while ((n = peer_->Recv(buf, sizeof(buf), nullptr)) > 0)
            got.append(buf, n);
          return got.size() >= size;
        },
        timeout_ms);
    return got;
  }

  std::unique_ptr<rtc::AsyncSocket> listener_;
  std::unique_ptr<rtc::AsyncSocket> peer_;
  std::unique_ptr<AsyncStunTCPSocket> socket_;
  Receiver receiver_;
  rtc::PacketOptions options_;
};

TEST_F(AsyncStunTCPSocketWireTest, SendsWholeMessagesPaddingChannelData) {
  const std::string stun = Stun(80);
  EXPECT_EQ(100, socket_->Send(stun.data(), stun.size(), options_));
  EXPECT_EQ(stun, PeerReads(100));

  const std::string channel_data = ChannelData(5);
  EXPECT_EQ(9, socket_->Send(channel_data.data(), channel_data.size(), options_));
  EXPECT_EQ(channel_data + std::string(3, '\0'), PeerReads(12));

  // Sent back, the receiver delivers the 9 bytes without the padding.
  const std::string wire = channel_data + std::string(3, '\0');
  ASSERT_EQ(12, peer_->Send(wire.data(), wire.size()));
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !receiver_.packets.empty(); }));
  EXPECT_EQ(std::vector<std::string>{channel_data}, receiver_.packets);
}

TEST_F(AsyncStunTCPSocketWireTest, RefusesWhatIsNotOneWholeMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    int error;  // 0: no error is set.
  };
  const Case cases[] = {
      {"3 bytes", std::string(3, '\0'), EMSGSIZE},
      {"10 bytes announcing 20 more", Stun(20).substr(0, 10), 0},
      {"a message and a byte more", Stun(4) + "x", 0},
      {"above the largest message", std::string(AsyncStunTCPSocket::kMaxPacketSize + 1, '\0'),
       EMSGSIZE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    socket_->SetError(0);
    EXPECT_EQ(-1, socket_->Send(c.bytes.data(), c.bytes.size(), options_));
    EXPECT_EQ(c.error, socket_->GetError());
  }
  EXPECT_EQ("", PeerReads(1, 200));
}

// Fills the stream until the kernel takes no more: the next message must be
// refused as would-block, never dropped as if sent, and ready-to-send comes
// once the rest has gone out.
TEST_F(AsyncStunTCPSocketWireTest, PendingOutputRefusesInsteadOfDropping) {
  const std::string big = Stun(60000);
  size_t accepted = 0;
  for (int i = 0; i < 1000; ++i) {
    const int result = socket_->Send(big.data(), big.size(), options_);
    if (result < 0) {
      EXPECT_EQ(EWOULDBLOCK, socket_->GetError());
      break;
    }
    accepted += big.size();
  }
  ASSERT_GT(accepted, 0u);
  const std::string small = Stun(4);
  EXPECT_EQ(-1, socket_->Send(small.data(), small.size(), options_));
  // Every accepted message reaches the peer whole.
  EXPECT_EQ(accepted, PeerReads(accepted).size());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return receiver_.ready_to_send > 0; }));
  EXPECT_EQ(static_cast<int>(small.size()), socket_->Send(small.data(), small.size(), options_));
}

TEST_F(AsyncStunTCPSocketWireTest, SendToAnotherAddressIsNotConnected) {
  const std::string stun = Stun(4);
  EXPECT_EQ(-1, socket_->SendTo(stun.data(), stun.size(), rtc::SocketAddress("127.0.0.1", 9),
                                options_));
  EXPECT_EQ(ENOTCONN, socket_->GetError());
}

}  // namespace
}  // namespace cricket
