// The transport in one process, against plain sockets of the test: what a
// side sends, how it survives a slow reader, and its keepalive timing under
// a fake clock.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/poll_until.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "ua/signal/nexo_agent/nexo_agent_client_impl.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"
#include "ua/signal/nexo_agent/nexo_agent_packet_reader.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int ListenOnAnyPort(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

void SetReceiveTimeout(int fd, int timeout_ms) {
  timeval tv = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
}

// Waits until `fd` holds at least `bytes` unread bytes.
bool WaitUntilReadable(int fd, int bytes) {
  return kiv_test::PollUntil(
      [fd, bytes] {
        int available = 0;
        return ioctl(fd, FIONREAD, &available) == 0 && available >= bytes;
      },
      5000, 2);
}

// Reads whole packets from a plain socket.
class RawReader {
 public:
  explicit RawReader(int fd) : fd_(fd) {}
  // The next packet, or false on time-out or close.
  bool Next(AGENT_HEADER* header, std::string* payload, int timeout_ms = 3000) {
    SetReceiveTimeout(fd_, timeout_ms);
    while (packets_.empty()) {
      uint8_t* position = reader_.WritePosition();
      const ssize_t n = recv(fd_, position, reader_.FreeSpace(), 0);
      if (n <= 0)
        return false;
      reader_.Commit(n);
      const bool valid = reader_.CutPackets(
          [this](const AGENT_HEADER& h, const uint8_t* p, uint32_t length) {
            packets_.push_back({h, std::string(reinterpret_cast<const char*>(p), length)});
          });
      if (!valid)
        return false;
    }
    *header = packets_.front().first;
    *payload = packets_.front().second;
    packets_.erase(packets_.begin());
    return true;
  }
  // The next packet that is not a keepalive.
  bool NextCommand(AGENT_HEADER* header, std::string* payload, int timeout_ms = 3000) {
    while (Next(header, payload, timeout_ms)) {
      if (header->cmd != AGENT_KEEPALIVE)
        return true;
    }
    return false;
  }

 private:
  int fd_;
  AgentPacketReader reader_;
  std::vector<std::pair<AGENT_HEADER, std::string>> packets_;
};

class Counter : public sigslot::has_slots<> {
 public:
  void Connect(AgentSignals* handler) {
    handler->SignalConnectSucc.connect(this, &Counter::OnConnect);
    handler->SignalClientConnect.connect(this, &Counter::OnConnect);
    handler->SignalTimeOut.connect(this, &Counter::OnTimeOut);
    handler->SignalDisconnect.connect(this, &Counter::OnDisconnect);
    handler->SignalProcessPacket.connect(this, &Counter::OnPacket);
  }
  std::atomic<int> connects{0}, timeouts{0}, disconnects{0}, packets{0};

  static bool WaitFor(const std::atomic<int>& value, int at_least, int timeout_ms = 3000) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (value.load() < at_least) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  void OnConnect() { ++connects; }
  void OnTimeOut() { ++timeouts; }
  void OnDisconnect() { ++disconnects; }
  void OnPacket(const AGENT_HEADER&, const uint8_t*, uint32_t) { ++packets; }
};

// A client handler connected, at fake time 100,000 ms, to a plain socket of
// the test.
struct FakeClockConnection {
  ::testing::AssertionResult Connect() {
    clock.AdvanceTimeMillis(100000);
    int port = 0;
    listener = ListenOnAnyPort(&port);
    if (listener < 0)
      return ::testing::AssertionFailure() << "no listener";
    counter.Connect(&client);
    if (client.Init("127.0.0.1", port, getpid()) != 0)
      return ::testing::AssertionFailure() << "no connect";
    server = accept(listener, nullptr, nullptr);
    if (server < 0 || !Counter::WaitFor(counter.connects, 1))
      return ::testing::AssertionFailure() << "not connected";
    return ::testing::AssertionSuccess();
  }
  ~FakeClockConnection() {
    client.Close();
    close(server);
    close(listener);
  }

  rtc::ScopedFakeClock clock;  // First: the client's thread reads it to the end.
  Counter counter;
  AgentClientHandler client;
  int listener = -1;
  int server = -1;
};

TEST(AgentTransportTest, ClientKeepsAliveThenTimesOutOnTheTickPast2401Ms) {
  FakeClockConnection c;
  ASSERT_TRUE(c.Connect());
  RawReader reader(c.server);

  // The first heartbeat goes out at connect: the clock has not moved, so no
  // tick has run.
  AGENT_HEADER header;
  std::string payload;
  ASSERT_TRUE(reader.Next(&header, &payload));
  EXPECT_EQ(AGENT_KEEPALIVE, header.cmd);
  EXPECT_EQ(100000u, header.relativeTime);
  uint32_t last_seq = header.seq;
  // Ticks at 800, 1600 and 2400 ms of silence still send keepalives.
  for (int tick = 1; tick <= 3; ++tick) {
    c.clock.AdvanceTimeMillis(800);
    ASSERT_TRUE(reader.Next(&header, &payload)) << tick;
    EXPECT_EQ(AGENT_KEEPALIVE, header.cmd);
    EXPECT_EQ(32u, header.packet_size);
    EXPECT_EQ(kAgentClientMark, header.mark);
    EXPECT_GT(header.seq, last_seq);
    EXPECT_EQ(100000u + 800u * tick, header.relativeTime);
    last_seq = header.seq;
  }
  EXPECT_EQ(0, c.counter.timeouts.load());
  // The tick at 3200 ms reports, and so does every later one.
  kiv_test::CapturingLogSink log;
  c.clock.AdvanceTimeMillis(800);
  ASSERT_TRUE(Counter::WaitFor(c.counter.timeouts, 1));
  EXPECT_TRUE(log.WaitFor("client time out :3200 address:127.0.0.x:", 1000));
  c.clock.AdvanceTimeMillis(800);
  EXPECT_TRUE(Counter::WaitFor(c.counter.timeouts, 2));
  EXPECT_EQ(0, c.counter.disconnects.load());
}

// A tick that comes seconds late (this process starved, or the machine
// stalled) does not take the stall for the peer's silence; the peer times out
// once it stays silent past the bound on ticks that come on time.
TEST(AgentTransportTest, ATickHeldUpWithThisSideDoesNotCountItsDelayAsSilence) {
  FakeClockConnection c;
  ASSERT_TRUE(c.Connect());
  RawReader reader(c.server);
  AGENT_HEADER header;
  std::string payload;
  ASSERT_TRUE(reader.Next(&header, &payload));  // at connect
  c.clock.AdvanceTimeMillis(800);
  ASSERT_TRUE(reader.Next(&header, &payload));
  // The tick due at 1600 ms runs at 5800 ms, 4200 ms late: beyond the one
  // tick of lateness allowed, 3400 ms are this side's; 2400 ms of silence
  // counted, a keepalive goes.
  c.clock.AdvanceTimeMillis(5000);
  ASSERT_TRUE(reader.Next(&header, &payload));
  EXPECT_EQ(AGENT_KEEPALIVE, header.cmd);
  EXPECT_EQ(100000u + 5800u, header.relativeTime);
  EXPECT_EQ(0, c.counter.timeouts.load());
  // 3200 ms on time: timed out.
  kiv_test::CapturingLogSink log;
  c.clock.AdvanceTimeMillis(800);
  ASSERT_TRUE(Counter::WaitFor(c.counter.timeouts, 1));
  EXPECT_TRUE(log.WaitFor("client time out :6600 address:", 1000));
  EXPECT_TRUE(log.WaitFor("(3400 ms of it this side held up)", 1000));
}

// A large packet still arriving is not silence; a peer that stops in the
// middle of one still times out.
TEST(AgentTransportTest, BytesOfAPacketOnItsWayKeepTheConnectionAlive) {
  FakeClockConnection c;
  ASSERT_TRUE(c.Connect());
  RawReader reader(c.server);
  AGENT_HEADER header = {};
  header.packet_size = 32 + 4000;
  header.cmd = 0x2001;
  header.mark = kAgentServerMark;
  std::vector<uint8_t> packet(header.packet_size, 'x');
  std::memcpy(packet.data(), &header, sizeof(header));

  // A thousand bytes after each of four ticks: 3,200 ms without a whole
  // packet, never 2,401 ms without a byte.
  AGENT_HEADER got;
  std::string payload;
  for (int tick = 1; tick <= 4; ++tick) {
    c.clock.AdvanceTimeMillis(800);
    ASSERT_TRUE(reader.Next(&got, &payload)) << tick;
    EXPECT_EQ(AGENT_KEEPALIVE, got.cmd) << tick;
    const size_t begin = (tick - 1) * 1000;
    ASSERT_EQ(1000, send(c.server, packet.data() + begin, 1000, 0));
  }
  c.clock.AdvanceTimeMillis(800);
  ASSERT_TRUE(reader.Next(&got, &payload));
  EXPECT_EQ(AGENT_KEEPALIVE, got.cmd);
  EXPECT_EQ(0, c.counter.timeouts.load());

  // The last 32 bytes never come: the fifth tick at the latest reports (the
  // last bytes may have been taken in only after a later step of the clock).
  // Each tick is awaited: its keepalive, or the close that follows the report.
  int ticks = 0;
  while (ticks < 8) {
    ++ticks;
    c.clock.AdvanceTimeMillis(800);
    if (!reader.Next(&got, &payload))
      break;
  }
  EXPECT_LE(ticks, 5);
  EXPECT_TRUE(Counter::WaitFor(c.counter.timeouts, 1));
}

// A packet that breaks the stream closes the connection, and the closing
// side's own callers hear of it at once, as of a lost connection: the fake
// clock never moves, so no time-out can be what tells them.
TEST(AgentTransportTest, ClientClosesOnAnInvalidPacketSizeAndTellsItsCallersAtOnce) {
  for (const uint32_t size : {kAgentHeaderSize - 1, kAgentMaxPacketSize + 1}) {
    SCOPED_TRACE(size);
    FakeClockConnection c;
    ASSERT_TRUE(c.Connect());
    kiv_test::CapturingLogSink log;
    AGENT_HEADER bad = {};
    bad.packet_size = size;
    bad.cmd = 0x1001;
    ASSERT_EQ(32, send(c.server, &bad, sizeof(bad), MSG_NOSIGNAL));
    EXPECT_TRUE(log.WaitFor("AgentClientBase AGENT_HEADER is invalid packet_size:" +
                                std::to_string(size) + " cmd:4097",
                            3000));
    EXPECT_TRUE(Counter::WaitFor(c.counter.disconnects, 1));
    EXPECT_EQ(0, c.counter.timeouts.load());
    SetReceiveTimeout(c.server, 3000);
    char buffer[256];
    ssize_t n;
    while ((n = recv(c.server, buffer, sizeof(buffer), 0)) > 0) {
    }
    EXPECT_EQ(0, n);  // The client closed its end.
  }
}

// The same on the service's side: its session is told of the close at once.
TEST(AgentTransportTest, SessionClosesOnAnInvalidPacketSizeAndTellsItsCallersAtOnce) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(100000);
  AgentServerHandler server;
  Counter counter;
  counter.Connect(&server);
  ASSERT_EQ(0, server.InitServer(22000 + getpid() % 5000, getpid()));
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(server.port());
  ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  ASSERT_TRUE(Counter::WaitFor(counter.connects, 1));
  AGENT_HEADER bad = {};
  bad.packet_size = kAgentMaxPacketSize + 1;
  ASSERT_EQ(32, send(fd, &bad, sizeof(bad), MSG_NOSIGNAL));
  EXPECT_TRUE(Counter::WaitFor(counter.disconnects, 1));
  EXPECT_EQ(0, counter.timeouts.load());
  SetReceiveTimeout(fd, 3000);
  char buffer[256];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof(buffer), 0)) > 0) {
  }
  EXPECT_EQ(0, n);
  server.Close();
  close(fd);
  RemovePortShm(getpid());
}

// A session gives its peer kAgentStartUpTimeoutMs to send its first packet;
// from then on 2,401 ms of silence is a time-out.
TEST(AgentTransportTest, SessionAllowsForStartUpUntilTheFirstPacket) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(100000);
  for (const bool speaks : {false, true}) {
    SCOPED_TRACE(speaks ? "after a first packet" : "before any packet");
    AgentServerHandler server;
    Counter counter;
    counter.Connect(&server);
    ASSERT_EQ(0, server.InitServer(22000 + getpid() % 5000, getpid()));
    const int timeouts = counter.timeouts.load();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(server.port());
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_TRUE(Counter::WaitFor(counter.connects, 1));
    RawReader reader(fd);
    if (speaks) {
      AGENT_HEADER keepalive = {};
      keepalive.packet_size = kAgentHeaderSize;
      keepalive.mark = kAgentClientMark;
      const int packets = counter.packets.load();
      ASSERT_EQ(32, send(fd, &keepalive, sizeof(keepalive), MSG_NOSIGNAL));
      ASSERT_TRUE(Counter::WaitFor(counter.packets, packets + 1));
    }
    // Every tick within the limit that applies answers with a keepalive.
    const int64_t limit = speaks ? kAgentTimeoutMs : kAgentStartUpTimeoutMs;
    AGENT_HEADER header;
    std::string payload;
    for (int64_t waited = 800; waited < limit; waited += 800) {
      clock.AdvanceTimeMillis(800);
      ASSERT_TRUE(reader.Next(&header, &payload)) << waited;
      EXPECT_EQ(AGENT_KEEPALIVE, header.cmd);
    }
    EXPECT_EQ(timeouts, counter.timeouts.load());
    // The first tick past it reports.
    clock.AdvanceTimeMillis(800);
    EXPECT_TRUE(Counter::WaitFor(counter.timeouts, timeouts + 1));
    server.Close();
    close(fd);
    RemovePortShm(getpid());
  }
}

// A service handler in this process, accepting this process.
class AgentServerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, server_.InitServer(21000 + getpid() % 5000, getpid()));
    counter_.Connect(&server_);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(server_.port());
    ASSERT_EQ(0, connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_TRUE(Counter::WaitFor(counter_.connects, 1));
  }
  void TearDown() override {
    server_.Close();
    close(fd_);
    RemovePortShm(getpid());
  }

  AgentServerHandler server_;
  Counter counter_;
  int fd_ = -1;
};

TEST_F(AgentServerSessionTest, AnswersNotificationsAndMediaPacketsAreBuiltAsSpecified) {
  RawReader reader(fd_);
  AGENT_HEADER h;
  std::string p;
  ASSERT_EQ(0, server_.SendAnswer(7, AGENT_ACK_JOIN_CHANNEL, "{\"code\":0}", 0));
  ASSERT_TRUE(reader.NextCommand(&h, &p));
  EXPECT_EQ(7u, h.seq);
  EXPECT_EQ(kAgentServerMark, h.mark);
  EXPECT_EQ(std::string("{\"code\":0}\0", 11), p);

  std::vector<uint8_t> samples(480 * 2 * 2, 3);
  ASSERT_EQ(0, server_.SendAudioData(samples.data(), 480, 2, 2, 48000));
  ASSERT_TRUE(reader.NextCommand(&h, &p));
  EXPECT_EQ(AGENT_MEDIA_AUDIO_FRAME, h.cmd);
  EXPECT_EQ(1920u, p.size());
  EXPECT_EQ(48000u, h.param1);
  EXPECT_EQ(2, AgentAudioChannels(h));
  EXPECT_EQ(0u, h.seq);
  ASSERT_EQ(0, server_.SendAudioData(nullptr, 480, 2, 2, 48000));
  ASSERT_TRUE(reader.NextCommand(&h, &p));
  EXPECT_EQ(32u, h.packet_size);
  EXPECT_EQ(48000u, h.param1);

  std::vector<uint8_t> frame(1000, 9);
  ASSERT_EQ(0, server_.SendVideoData("0123456789", 3, frame.data(), frame.size()));
  ASSERT_TRUE(reader.NextCommand(&h, &p));
  EXPECT_EQ(AGENT_MEDIA_DATA_FRAME, h.cmd);
  EXPECT_EQ(4u + 11u + 1000u, p.size());
  EXPECT_EQ(3u, h.param2);

  // A delayed answer goes with the first drain that runs.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, server_.SendAnswer(8, AGENT_ACK_LEAVE_CHANNEL, "late", 1000));
  ASSERT_EQ(0, server_.SendNotify(AGENT_NOTIFY_BYE, "now"));
  ASSERT_TRUE(reader.NextCommand(&h, &p));
  EXPECT_EQ(AGENT_ACK_LEAVE_CHANNEL, h.cmd);
  ASSERT_TRUE(reader.NextCommand(&h, &p));
  EXPECT_EQ(AGENT_NOTIFY_BYE, h.cmd);
  EXPECT_NE(0u, h.seq);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(AgentServerSessionTest, SlowReaderGetsEveryPacketWholeEachByteOnce) {
  // Far more than the socket buffers hold (the reader's is kept small): the
  // rest waits in the session's queue and out-buffer, which hold all of it.
  constexpr int kPackets = 8;
  const int small = 64 * 1024;
  ASSERT_EQ(0, setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)));
  std::vector<uint8_t> frame(600000);
  for (int i = 0; i < kPackets; ++i) {
    std::memset(frame.data(), 'a' + i, frame.size());
    EXPECT_EQ(0, server_.SendVideoData("u" + std::to_string(i), i, frame.data(), frame.size()));
  }
  // The reader starts once its socket holds what it can: the sender is
  // held up behind it.
  ASSERT_TRUE(WaitUntilReadable(fd_, small / 2));
  RawReader reader(fd_);
  AGENT_HEADER h;
  std::string p;
  uint32_t received = 0;
  while (reader.NextCommand(&h, &p, 500)) {
    ASSERT_EQ(AGENT_MEDIA_DATA_FRAME, h.cmd);
    ASSERT_EQ(4u + 3u + frame.size(), p.size());
    EXPECT_EQ(received, h.param2) << "packets in order, none dropped";
    EXPECT_EQ(std::string(frame.size(), static_cast<char>('a' + h.param2)), p.substr(7));
    ++received;
  }
  EXPECT_EQ(static_cast<uint32_t>(kPackets), received);
}

// The session on a fake clock that stands still: its keepalive check never
// comes due, so a reader that stalls for long on a loaded machine is not
// timed out (the time-out is not what these tests are about).
class AgentServerStalledReaderTest : public AgentServerSessionTest {
 protected:
  rtc::ScopedFakeClock clock_;
};

// A library that stops reading: 4K frames queue only up to the byte bound,
// the rest is refused and counted, and an answer still gets through.
TEST_F(AgentServerStalledReaderTest, FramesAreBoundedInBytesAndCounted) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  constexpr int kFrames = 16;
  std::vector<uint8_t> frame(3840 * 2160 * 3 / 2, 7);
  int accepted = 0;
  for (int i = 0; i < kFrames; ++i) {
    if (server_.SendVideoData("u", i, frame.data(), frame.size()) == 0) ++accepted;
  }
  ASSERT_EQ(0, server_.SendNotify(AGENT_NOTIFY_BYE, "still here"));
  // What the queue, the socket's out-buffer and the kernel's buffers hold.
  constexpr size_t kKernelSlack = 8 * 1024 * 1024;
  EXPECT_LE(static_cast<size_t>(accepted) * frame.size(),
            AgentClientImpl::kMaxQueuedMediaBytes + kAgentMaxPacketSize + kKernelSlack);
  EXPECT_LT(accepted, kFrames);
  EXPECT_TRUE(log.Contains("The peer does not read: media packets are dropped"));

  RawReader reader(fd_);
  AGENT_HEADER h;
  std::string p;
  int frames_read = 0;
  while (reader.NextCommand(&h, &p, 5000) && h.cmd == AGENT_MEDIA_DATA_FRAME) {
    EXPECT_EQ(4u + 2u + frame.size(), p.size());
    ++frames_read;
  }
  EXPECT_EQ(AGENT_NOTIFY_BYE, h.cmd);
  EXPECT_EQ(accepted, frames_read);
  const std::string count_line = std::to_string(kFrames - accepted) +
                                 " media packets were dropped while the peer did not read";
  EXPECT_TRUE(log.WaitFor(count_line, 5000));
}

TEST_F(AgentServerSessionTest, WhatWasQueuedBeforeCloseStillGoesOut) {
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(0, server_.SendNotify(AGENT_NOTIFY_BYE, "bye " + std::to_string(i)));
  server_.Close();
  RawReader reader(fd_);
  AGENT_HEADER h;
  std::string p;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(reader.NextCommand(&h, &p)) << i;
    EXPECT_EQ("bye " + std::to_string(i), p.substr(0, p.size() - 1));
  }
  EXPECT_FALSE(reader.NextCommand(&h, &p, 500));  // Then the end.
}

TEST(AgentServerHandlerTest, SendsBeforeAnyConnectionGoNowhere) {
  AgentServerHandler server;
  EXPECT_EQ(kAgentNotConnected, server.SendNotify(AGENT_NOTIFY_BYE, "{}"));
  EXPECT_EQ(-1, server.Close());
  ASSERT_EQ(0, server.InitServer(26000 + getpid() % 5000, getpid()));
  EXPECT_EQ(-1, server.InitServer(27000, getpid()));
  EXPECT_EQ(kAgentNotConnected, server.SendAnswer(1, AGENT_ACK_JOIN_CHANNEL, "{}", 0));
  EXPECT_EQ(kAgentNotConnected, server.SendAudioData(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(0, server.Close());
  RemovePortShm(getpid());
}

}  // namespace
