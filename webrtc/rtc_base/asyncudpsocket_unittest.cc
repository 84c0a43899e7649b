#include "webrtc/rtc_base/asyncudpsocket.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/physicalsocketserver.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

class DatagramRecorder : public sigslot::has_slots<> {
 public:
  explicit DatagramRecorder(AsyncPacketSocket* socket) {
    socket->SignalReadPacket.connect(this, &DatagramRecorder::OnPacket);
    socket->SignalSentPacket.connect(this, &DatagramRecorder::OnSent);
  }
  void OnPacket(AsyncPacketSocket*,
                const char* data,
                size_t size,
                const SocketAddress& from,
                const PacketTime& time) {
    packets.emplace_back(data, size);
    senders.push_back(from);
    times.push_back(time);
  }
  void OnSent(AsyncPacketSocket*, const SentPacket& sent) {
    sent_ids.push_back(sent.packet_id);
  }

  std::vector<std::string> packets;
  std::vector<SocketAddress> senders;
  std::vector<PacketTime> times;
  std::vector<int> sent_ids;
};

TEST(AsyncUdpSocketTest, PassesDatagramsUnchangedWithSenderAndTime) {
  struct Family {
    int family;
    const char* loopback;
  };
  for (const Family& f : {Family{AF_INET, "127.0.0.1"}, Family{AF_INET6, "::1"}}) {
    PhysicalSocketServer ss;
    AsyncSocket* raw_a = ss.CreateAsyncSocket(f.family, SOCK_DGRAM);
    AsyncSocket* raw_b = ss.CreateAsyncSocket(f.family, SOCK_DGRAM);
    ASSERT_TRUE(raw_a && raw_b);
    if (raw_a->Bind(SocketAddress(f.loopback, 0)) != 0) {
      delete raw_a;
      delete raw_b;
      continue;  // The family is not configured here.
    }
    ASSERT_EQ(0, raw_b->Bind(SocketAddress(f.loopback, 0)));
    AsyncUDPSocket a(raw_a);
    AsyncUDPSocket b(raw_b);
    EXPECT_EQ(AsyncPacketSocket::STATE_BOUND, a.GetState());
    DatagramRecorder a_events(&a);
    DatagramRecorder b_events(&b);

    const std::vector<std::string> datagrams = {"one", std::string(1200, 'x'),
                                                ""};
    PacketOptions options;
    for (size_t i = 0; i < datagrams.size(); ++i) {
      options.packet_id = static_cast<int>(i);
      EXPECT_EQ(static_cast<int>(datagrams[i].size()),
                a.SendTo(datagrams[i].data(), datagrams[i].size(),
                         b.GetLocalAddress(), options));
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), a_events.sent_ids);

    const int64_t stop = SystemTimeMillis() + 5000;
    while (b_events.packets.size() < datagrams.size() &&
           SystemTimeMillis() < stop) {
      ASSERT_TRUE(ss.Wait(5, true));
    }
    EXPECT_EQ(datagrams, b_events.packets);
    for (size_t i = 0; i < b_events.senders.size(); ++i) {
      EXPECT_EQ(a.GetLocalAddress(), b_events.senders[i]);
      EXPECT_GT(b_events.times[i].timestamp, 0);
      EXPECT_EQ(0, b_events.times[i].not_before);
    }
  }
}

TEST(AsyncUdpSocketTest, SentPacketIsReportedEvenWhenTheSendFails) {
  PhysicalSocketServer ss;
  AsyncSocket* raw = ss.CreateAsyncSocket(AF_INET, SOCK_DGRAM);
  ASSERT_EQ(0, raw->Bind(SocketAddress("127.0.0.1", 0)));
  AsyncUDPSocket socket(raw);
  DatagramRecorder events(&socket);
  PacketOptions options;
  options.packet_id = 42;
  // Not connected: a plain Send has no destination.
  EXPECT_EQ(-1, socket.Send("x", 1, options));
  EXPECT_NE(0, socket.GetError());
  EXPECT_EQ(std::vector<int>{42}, events.sent_ids);
}

}  // namespace
}  // namespace rtc
