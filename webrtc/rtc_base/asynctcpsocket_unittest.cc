#include "webrtc/rtc_base/asynctcpsocket.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/physicalsocketserver.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

constexpr int kTimeoutMs = 5000;

std::string Frame(const std::string& payload) {
  std::string framed;
  framed += static_cast<char>(payload.size() >> 8);
  framed += static_cast<char>(payload.size() & 0xff);
  return framed + payload;
}

// Records what a packet socket reports.
class PacketRecorder : public sigslot::has_slots<> {
 public:
  void Attach(AsyncPacketSocket* socket) {
    socket->SignalReadPacket.connect(this, &PacketRecorder::OnPacket);
    socket->SignalSentPacket.connect(this, &PacketRecorder::OnSent);
    socket->SignalReadyToSend.connect(this, &PacketRecorder::OnReadyToSend);
    socket->SignalConnect.connect(this, &PacketRecorder::OnConnect);
    socket->SignalClose.connect(this, &PacketRecorder::OnClose);
    socket->SignalNewConnection.connect(this, &PacketRecorder::OnNewConnection);
  }
  void OnPacket(AsyncPacketSocket*,
                const char* data,
                size_t size,
                const SocketAddress& from,
                const PacketTime& time) {
    packets.emplace_back(data, size);
    last_from = from;
    last_time = time;
  }
  void OnSent(AsyncPacketSocket*, const SentPacket& sent) {
    sent_ids.push_back(sent.packet_id);
  }
  void OnReadyToSend(AsyncPacketSocket*) { ++ready_to_send; }
  void OnConnect(AsyncPacketSocket*) { ++connects; }
  void OnClose(AsyncPacketSocket*, int error) {
    ++closes;
    close_error = error;
  }
  void OnNewConnection(AsyncPacketSocket*, AsyncPacketSocket* socket) {
    accepted.emplace_back(socket);
    // Listening from the start, so the bytes that came with the connection
    // are seen.
    Attach(socket);
  }

  std::vector<std::string> packets;
  SocketAddress last_from;
  PacketTime last_time;
  std::vector<int> sent_ids;
  int ready_to_send = 0;
  int connects = 0;
  int closes = 0;
  int close_error = -1;
  std::vector<std::unique_ptr<AsyncPacketSocket>> accepted;
};

// Exposes whether a packet still waits in the output buffer.
class InspectableTcpSocket : public AsyncTCPSocket {
 public:
  using AsyncTCPSocket::AsyncTCPSocket;
  bool buffering() const { return !OutBufferIsEmpty(); }
};

// A packet socket connected to a raw stream socket, which plays the peer.
class AsyncTcpSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<AsyncSocket> listener(
        ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM));
    ASSERT_EQ(0, listener->Bind(SocketAddress("127.0.0.1", 0)));
    ASSERT_EQ(0, listener->Listen(1));
    AsyncSocket* raw = ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM);
    ASSERT_EQ(0, raw->Bind(SocketAddress("127.0.0.1", 0)));
    ASSERT_EQ(0, raw->Connect(listener->GetLocalAddress()));
    socket_.reset(new InspectableTcpSocket(raw, false));
    recorder_.Attach(socket_.get());
    EXPECT_EQ(AsyncPacketSocket::STATE_CONNECTING, socket_->GetState());
    ASSERT_TRUE(WaitUntil([&] {
      if (!peer_)
        peer_.reset(listener->Accept(nullptr));
      return peer_ && recorder_.connects == 1;
    }));
    EXPECT_EQ(AsyncPacketSocket::STATE_CONNECTED, socket_->GetState());
  }

  template <typename Predicate>
  bool WaitUntil(Predicate done) {
    const int64_t stop = SystemTimeMillis() + kTimeoutMs;
    while (!done()) {
      if (SystemTimeMillis() > stop)
        return false;
      EXPECT_TRUE(ss_.Wait(5, true));
    }
    return true;
  }

  void PeerSends(const std::string& bytes) {
    ASSERT_EQ(static_cast<int>(bytes.size()),
              peer_->Send(bytes.data(), bytes.size()));
  }

  // Reads from the peer until |count| bytes came.
  std::string PeerReceives(size_t count) {
    std::string received;
    char buffer[4096];
    WaitUntil([&] {
      int n;
      while ((n = peer_->Recv(buffer, sizeof(buffer), nullptr)) > 0)
        received.append(buffer, n);
      return received.size() >= count;
    });
    return received;
  }

  PhysicalSocketServer ss_;
  std::unique_ptr<AsyncSocket> peer_;
  std::unique_ptr<InspectableTcpSocket> socket_;
  PacketRecorder recorder_;
};

TEST_F(AsyncTcpSocketTest, CutsPacketsFromTheStreamHoweverTheyArrive) {
  // Three packets in one segment, the middle one empty.
  PeerSends(Frame("first") + Frame("") + Frame("third"));
  ASSERT_TRUE(WaitUntil([&] { return recorder_.packets.size() == 3; }));
  EXPECT_EQ((std::vector<std::string>{"first", "", "third"}),
            recorder_.packets);
  EXPECT_EQ(peer_->GetLocalAddress(), recorder_.last_from);
  EXPECT_EQ(0, recorder_.last_time.not_before);
  EXPECT_GT(recorder_.last_time.timestamp, 0);

  // A packet split over segments, even inside its length field, is
  // delivered once, when its last byte is there.
  const std::string split = Frame(std::string(300, 'x'));
  PeerSends(split.substr(0, 1));
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(ss_.Wait(2, true));
  PeerSends(split.substr(1, 150));
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(ss_.Wait(2, true));
  EXPECT_EQ(3u, recorder_.packets.size());
  PeerSends(split.substr(151));
  ASSERT_TRUE(WaitUntil([&] { return recorder_.packets.size() == 4; }));
  EXPECT_EQ(std::string(300, 'x'), recorder_.packets[3]);
}

TEST_F(AsyncTcpSocketTest, LargestPacketsGrowTheInputBufferToItsMaximum) {
  // Two packets of the largest size grow the input buffer to its maximum.
  const std::string a(65535, 'a');
  const std::string b(65535, 'b');
  PeerSends(Frame(a));
  PeerSends(Frame(b));
  ASSERT_TRUE(WaitUntil([&] { return recorder_.packets.size() == 2; }));
  EXPECT_EQ(a, recorder_.packets[0]);
  EXPECT_EQ(b, recorder_.packets[1]);
}

TEST_F(AsyncTcpSocketTest, SendFramesEachPacketAndRefusesOversizedOnes) {
  PacketOptions options;
  options.packet_id = 7;
  EXPECT_EQ(3, socket_->Send("abc", 3, options));
  EXPECT_EQ(std::string("\x00\x03" "abc", 5), PeerReceives(5));
  EXPECT_EQ(std::vector<int>{7}, recorder_.sent_ids);

  const std::string largest(65535, 'z');
  EXPECT_EQ(65535, socket_->Send(largest.data(), largest.size(), options));
  const std::string received = PeerReceives(65537);
  ASSERT_EQ(65537u, received.size());
  EXPECT_EQ(Frame(largest), received);

  const std::string too_large(65536, 'z');
  EXPECT_EQ(-1, socket_->Send(too_large.data(), too_large.size(), options));
  EXPECT_EQ(EMSGSIZE, socket_->GetError());
  EXPECT_EQ(2u, recorder_.sent_ids.size());
}

TEST_F(AsyncTcpSocketTest, SendToGoesOnlyToTheRemoteAddress) {
  const PacketOptions options;
  EXPECT_EQ(2, socket_->SendTo("hi", 2, socket_->GetRemoteAddress(), options));
  EXPECT_EQ(Frame("hi"), PeerReceives(4));
  EXPECT_EQ(-1, socket_->SendTo("hi", 2, SocketAddress("127.0.0.1", 9),
                                options));
  EXPECT_EQ(ENOTCONN, socket_->GetError());
}

TEST_F(AsyncTcpSocketTest, PacketSentWhileThePreviousWaitsIsDropped) {
  ASSERT_EQ(0, socket_->SetOption(Socket::OPT_SNDBUF, 4096));
  const PacketOptions options;
  // Send largest packets until one only partly leaves.
  int sent_packets = 0;
  while (!socket_->buffering() && sent_packets < 1000) {
    const std::string payload(65535, static_cast<char>('a' + sent_packets % 26));
    ASSERT_EQ(65535, socket_->Send(payload.data(), payload.size(), options));
    ++sent_packets;
  }
  ASSERT_TRUE(socket_->buffering());
  const int ready_before = recorder_.ready_to_send;

  // Reported as sent, but never framed onto the stream.
  EXPECT_EQ(1, socket_->Send("x", 1, options));

  const std::string stream = PeerReceives(65537u * sent_packets);
  EXPECT_EQ(65537u * sent_packets, stream.size());
  for (int i = 0; i < sent_packets; ++i) {
    EXPECT_EQ(Frame(std::string(65535, static_cast<char>('a' + i % 26))),
              stream.substr(65537u * i, 65537))
        << "packet " << i;
  }
  // The drained buffer is announced.
  ASSERT_TRUE(WaitUntil([&] { return recorder_.ready_to_send > ready_before; }));
  EXPECT_FALSE(socket_->buffering());
  EXPECT_EQ(3, socket_->Send("new", 3, options));
  EXPECT_EQ(Frame("new"), PeerReceives(5));
}

TEST_F(AsyncTcpSocketTest, PeerCloseIsReported) {
  peer_.reset();
  ASSERT_TRUE(WaitUntil([&] { return recorder_.closes == 1; }));
  EXPECT_EQ(0, recorder_.close_error);
  EXPECT_EQ(AsyncPacketSocket::STATE_CLOSED, socket_->GetState());
}

TEST(AsyncTcpListenTest, HandsOverEachConnectionWithTheBytesThatCameWithIt) {
  PhysicalSocketServer ss;
  AsyncSocket* raw_listener = ss.CreateAsyncSocket(AF_INET, SOCK_STREAM);
  ASSERT_EQ(0, raw_listener->Bind(SocketAddress("127.0.0.1", 0)));
  AsyncTCPSocket listener(raw_listener, true);
  EXPECT_EQ(AsyncPacketSocket::STATE_BOUND, listener.GetState());
  PacketRecorder recorder;
  recorder.Attach(&listener);

  // The first client's packet is already there when it is accepted.
  std::vector<std::unique_ptr<AsyncSocket>> clients;
  for (int i = 0; i < 2; ++i) {
    clients.emplace_back(ss.CreateAsyncSocket(AF_INET, SOCK_STREAM));
    ASSERT_EQ(0, clients.back()->Connect(listener.GetLocalAddress()));
  }
  const int64_t stop = SystemTimeMillis() + kTimeoutMs;
  while (clients[0]->GetState() != Socket::CS_CONNECTED &&
         SystemTimeMillis() < stop) {
    ASSERT_TRUE(ss.Wait(0, true));
  }
  const std::string early = Frame("early");
  ASSERT_EQ(7, clients[0]->Send(early.data(), early.size()));

  while ((recorder.accepted.size() < 2 || recorder.packets.empty()) &&
         SystemTimeMillis() < stop) {
    ASSERT_TRUE(ss.Wait(5, true));
  }
  ASSERT_EQ(2u, recorder.accepted.size());
  EXPECT_EQ(std::vector<std::string>{"early"}, recorder.packets);
  for (const auto& socket : recorder.accepted)
    EXPECT_EQ(AsyncPacketSocket::STATE_CONNECTED, socket->GetState());
}

TEST(AsyncTcpListenTest, ListenFailureIsLogged) {
  PhysicalSocketServer ss;
  // A datagram socket cannot listen.
  AsyncSocket* raw = ss.CreateAsyncSocket(AF_INET, SOCK_DGRAM);
  ASSERT_EQ(0, raw->Bind(SocketAddress("127.0.0.1", 0)));
  kiv_test::CapturingLogSink log;
  AsyncTCPSocket listener(raw, true);
  EXPECT_TRUE(log.Contains("Listen() failed with error "));
}

}  // namespace
}  // namespace rtc
