// The IPC agent between two real processes over loopback: this test process
// plays the engine library (it is the parent the service accepts), the peer
// program plays the core service, or the reverse where a test needs it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/ipc/ipc_test_peer.h"
#include "test/ipc/ipc_test_protocol.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"

namespace ipc_test {
namespace {

// Checks the agent protocol by comparing what one process sends with what the other reports. A
// Peer is a child process whose printed lines, such as this one, tell what it saw; a ClientProbe
// records the events of a client handler in this process. ConnectedPair brings both up in the
// order the hand-off needs, while some tests write raw bytes to a socket to control how packets
// are cut. Keepalives run on timers beside the test traffic, so tests that compare whole packet
// lists filter them out first. Text packets are a 32-byte header, the body and a NUL.
constexpr char kPeerDisconnect[] = "disconnect";

// A service peer, its port read from the hand-off as the library reads it,
// and a connected client handler in this process.
class ConnectedPair {
 public:
  // Says which step failed.
  ::testing::AssertionResult Start() {
    int announced = 0;
    service_ = StartServicePeer(TestStartPort(), &announced);
    if (!service_)
      return ::testing::AssertionFailure() << "the service peer did not start";
    char text[kPortShmSize] = "";
    // The port is known twice, from the peer's own announcement and from the shared memory keyed
    // by its process id. Requiring them to agree tests the hand-off itself, not just that some
    // port was found.
    if (ReadPortShm(service_->pid(), text) != 0 || std::atoi(text) != announced) {
      return ::testing::AssertionFailure() << "port " << announced << " announced, \""
                                           << text << "\" handed off";
    }
    port_ = announced;
    RemovePortShm(service_->pid());
    // The probe is attached before Init(), so that a fast connect is not missed.
    probe_ = std::make_unique<ClientProbe>(&client_);
    // A result of 0 says only that connecting has begun; the outcome is an event the probe waits
    // for. The process id names the process the client expects at the other end.
    if (client_.Init("127.0.0.1", port_, service_->pid()) != 0)
      return ::testing::AssertionFailure() << "the client did not start connecting";
    if (!probe_->WaitConnected())
      return ::testing::AssertionFailure() << "the client did not connect";
    // The kernel can complete a connection before the service has taken it, so the client's view
    // is not enough. After this, both ends are ready for a test to send.
    if (!service_->WaitFor("client-connect"))
      return ::testing::AssertionFailure() << "the service did not take the connection";
    return ::testing::AssertionSuccess();
  }

  Peer& service() { return *service_; }
  AgentClientHandler& client() { return client_; }
  ClientProbe& probe() { return *probe_; }
  int port() const { return port_; }

 private:
  // Destruction runs upwards from the bottom: the probe goes before the client it points to, and
  // the service process goes last.
  std::unique_ptr<Peer> service_;
  AgentClientHandler client_;
  std::unique_ptr<ClientProbe> probe_;
  int port_ = 0;
};

bool IsCmd(const PacketReport& report, uint16_t cmd) {
  return report.header.cmd == cmd;
}

std::string Text(const PacketReport& report) {
  // A text body ends in its NUL.
  if (report.payload.empty() || report.payload.back() != '\0')
    return "<no NUL>";
  return report.payload.substr(0, report.payload.size() - 1);
}

struct CommandCase {
  uint16_t cmd;
  // Held without the terminating NUL, which is added on sending and counted in the packet size.
  std::string body;
};

// The leave command has to stay last. The test waits for it as the sign that the commands before
// it have arrived, which works because TCP keeps their order. The join has to stay first, as its
// answer is matched with the first packet received.
std::vector<CommandCase> EveryCommand() {
  AgentJoinInfo join;
  join.auth = {"room-1", "user-1", "", "app-1", "nonce-1", "token-1", 1700000000, {"gslb.a"}, {}};
  AgentWatermarkInfo watermark;
  watermark.source_type = 1;
  watermark.image_url = "file:///tmp/logo.png";
  return {
      {AGENT_CMD_JOIN_CHANNEL, BuildJoinInfoBody(join)},
      {AGENT_CMD_START_RECORD, kAgentStartRecordBody},
      {AGENT_CMD_STOP_RECORD, kAgentStopRecordBody},
      {AGENT_CMD_PUBLISH, BuildPublishInfoBody(AgentPublishInfo())},
      {AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE, BuildExternalVideoSourceBody(0, true, 2)},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_SOURCE, BuildExternalAudioSourceBody(true, 48000, 2)},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME, BuildExternalAudioVolumeBody(80)},
      {AGENT_CMD_MEDIA_PLAYER_CREATE, BuildMediaPlayerCreateBody(1)},
      {AGENT_CMD_MEDIA_PLAYER_LOAD_RES, BuildMediaPlayerLoadResBody("/tmp/a.mp4", 1)},
      {AGENT_CMD_MEDIA_PLAYER_START, BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_START, 1)},
      {AGENT_CMD_MEDIA_PLAYER_STOP, BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_STOP, 1)},
      {AGENT_CMD_MEDIA_PLAYER_PAUSE, BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_PAUSE, 1)},
      {AGENT_CMD_MEDIA_PLAYER_RESUME,
       BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_RESUME, 1)},
      {AGENT_CMD_MEDIA_PLAYER_SEEK, BuildMediaPlayerSeekBody(1, 90000)},
      {AGENT_CMD_MEDIA_PLAYER_SET_VIDEO_SOURCE, BuildMediaPlayerSetVideoSourceBody(1, true, 0, 2)},
      {AGENT_CMD_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE, BuildMediaPlayerEnableAudioSourceBody(1, true)},
      {AGENT_CMD_MEDIA_PLAYER_SET_VOLUME, BuildMediaPlayerSetVolumeBody(1, 55)},
      {AGENT_CMD_MEDIA_PLAYER_DESTROY, BuildMediaPlayerDestroyBody(1)},
      {AGENT_CMD_SET_SUB_AUDIO_USERIDS, BuildSubscribeUidsBody({"u1", "u2"})},
      {AGENT_CMD_SET_SUB_VIDEO_USERIDS, BuildSubscribeUidsBody({})},
      {AGENT_CMD_PRE_INIT, BuildJoinInfoBody(join)},
      {AGENT_CMD_ADD_WATERMARK, BuildWatermarkInfoBody(watermark)},
      {AGENT_CMD_CLEAR_WATERMARK, BuildClearWatermarkBody(1)},
      {AGENT_CMD_UNPUBLISH, BuildUnpublishBody()},
      {AGENT_CMD_SET_AUDIO_PROFILE, BuildAudioProfileBody(1)},
      {AGENT_CMD_PUSH_AUDIO_FRAME, kAgentPushAudioFrameBody},
      {AGENT_CMD_PUSH_VIDEO_FRAME, BuildPushVideoFrameBody(1)},
      {AGENT_CMD_LEAVE_CHANNEL, kAgentLeaveBody},
  };
}

TEST(IpcAgentTest, EveryCommandReachesTheServiceIntact) {
  ConnectedPair pair;
  ASSERT_TRUE(pair.Start());
  const std::vector<CommandCase> commands = EveryCommand();
  // The commands go out back to back without waiting for answers, so the service may find several
  // in one read and has to separate them.
  for (const CommandCase& c : commands)
    ASSERT_EQ(0, pair.client().Send(c.cmd, c.body)) << c.cmd;

  ASSERT_TRUE(pair.service().WaitFor("recv cmd=" + std::to_string(AGENT_CMD_LEAVE_CHANNEL)));
  std::vector<PacketReport> received;
  for (const PacketReport& report : pair.service().Packets()) {
    if (report.header.cmd != AGENT_KEEPALIVE)
      received.push_back(report);
  }
  // This has to stop the test on a mismatch, because the loop below indexes both lists in step.
  ASSERT_EQ(commands.size(), received.size());
  uint32_t last_seq = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    const PacketReport& r = received[i];
    EXPECT_EQ(commands[i].cmd, r.header.cmd);
    EXPECT_EQ(kAgentClientMark, r.header.mark);
    // 33 is the 32-byte header plus the NUL, so a two-character body such as "{}" makes a packet
    // of 35.
    EXPECT_EQ(33 + commands[i].body.size(), r.header.packet_size);
    EXPECT_EQ(commands[i].body, Text(r)) << commands[i].cmd;
    // Rising is enough; gaps are accepted between the numbers.
    EXPECT_GT(r.header.seq, last_seq) << "each command takes a new number";
    last_seq = r.header.seq;
  }
  // The join and the leave are answered with the request's number; the leave
  // a second after.
  PacketReport join_answer, leave_answer;
  ASSERT_TRUE(pair.probe().WaitPacket(
      [](const PacketReport& r) { return IsCmd(r, AGENT_ACK_JOIN_CHANNEL); }, &join_answer));
  EXPECT_EQ(received[0].header.seq, join_answer.header.seq);
  EXPECT_EQ("{\"code\":0,\"msg\":\"success\"}\n", Text(join_answer));
  ASSERT_TRUE(pair.probe().WaitPacket(
      [](const PacketReport& r) { return IsCmd(r, AGENT_ACK_LEAVE_CHANNEL); }, &leave_answer,
      3000));
  EXPECT_EQ(received.back().header.seq, leave_answer.header.seq);
}

TEST(IpcAgentTest, EveryServicePacketKindReachesTheLibrary) {
  ConnectedPair pair;
  ASSERT_TRUE(pair.Start());
  // A command of the test protocol that makes the peer send its whole list. The text packets and
  // media frames in it are then compared one by one with the same list on this side.
  ASSERT_EQ(0, pair.client().Send(kSendEveryKind, "{}"));
  const std::vector<ServicePacket>& expected = EveryServicePacket();
  // The packets are counted right after this wait, so the kind waited for must come last in the
  // list; a kind added behind it might not have arrived yet.
  ASSERT_TRUE(pair.probe().WaitPacket(
      [](const PacketReport& r) { return IsCmd(r, AGENT_MEDIA_DATA_FRAME); }));
  ASSERT_TRUE(pair.service().WaitFor("recv cmd=" + std::to_string(kSendEveryKind)));
  const uint32_t request_seq = pair.service().Packets().back().header.seq;

  std::vector<PacketReport> got;
  for (const PacketReport& r : pair.probe().packets()) {
    if (r.header.cmd != AGENT_KEEPALIVE)
      got.push_back(r);
  }
  // The first is the notification the peer sends on connect.
  ASSERT_EQ(expected.size() + 1, got.size());
  // The notification sent on connect gives the starting value for the service's sequence. It is
  // then removed, so that index i means the same entry in both lists.
  uint32_t last_notify_seq = got.front().header.seq;
  got.erase(got.begin());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ServicePacket& e = expected[i];
    const PacketReport& r = got[i];
    SCOPED_TRACE(e.cmd);
    EXPECT_EQ(e.cmd, r.header.cmd);
    EXPECT_EQ(kAgentServerMark, r.header.mark);
    // Here it is 32, not 33, because the raw payload still contains the NUL of a text packet.
    // Media payloads have no terminator, and the same sum holds for them.
    EXPECT_EQ(32 + r.payload.size(), r.header.packet_size);
    switch (e.kind) {
      case Kind::kAnswer:
        // An answer carries the number of the request it belongs to, which is how a sender can
        // match the two.
        EXPECT_EQ(request_seq, r.header.seq);
        EXPECT_EQ(e.text, Text(r));
        break;
      case Kind::kNotify:
        // A fresh number of the service's own sequence, not the request's
        // (the two sequences are independent, so they may meet by value).
        EXPECT_GT(r.header.seq, last_notify_seq);
        last_notify_seq = r.header.seq;
        EXPECT_EQ(e.text, Text(r));
        break;
      case Kind::kAudio:
        // Media packets take no number from the sequence, so notifications around them keep
        // counting as if they were not there.
        EXPECT_EQ(0u, r.header.seq);
        EXPECT_EQ(e.param1, r.header.param1);
        EXPECT_EQ(e.param2, AgentAudioChannels(r.header));
        EXPECT_EQ(e.media, r.payload);
        break;
      case Kind::kVideo: {
        EXPECT_EQ(0u, r.header.seq);
        EXPECT_EQ(e.param2, r.header.param2);
        std::string user;
        const uint8_t* frame = nullptr;
        uint32_t frame_length = 0;
        ASSERT_TRUE(ParseMediaDataFrame(reinterpret_cast<const uint8_t*>(r.payload.data()),
                                        r.payload.size(), &user, &frame, &frame_length));
        EXPECT_EQ(e.text, user);
        EXPECT_EQ(e.media, std::string(reinterpret_cast<const char*>(frame), frame_length));
        // Four leading bytes, the user name, one byte after it and the frame make up the payload.
        // A name of 2 characters with a frame of 10 bytes gives 4 + 2 + 1 + 10 = 17.
        EXPECT_EQ(4 + e.text.size() + 1 + e.media.size(), r.payload.size());
        break;
      }
    }
  }
}

TEST(IpcAgentTest, KeepalivesFlowBothWaysThenSilenceTimesOut) {
  ConnectedPair pair;
  ASSERT_TRUE(pair.Start());
  // Both sides only hear keepalives; neither times out.
  ASSERT_TRUE(pair.service().WaitForCount("recv cmd=0 ", 3, 4000));
  // Keepalives take numbers from the service's sequence, so a number above 3 shows that the
  // sequence has moved on by several packets, not just that one keepalive came.
  ASSERT_TRUE(pair.probe().WaitPacket([](const PacketReport& r) {
    return IsCmd(r, AGENT_KEEPALIVE) && r.header.seq > 3;
  }));
  EXPECT_EQ(0, pair.probe().timeouts());
  EXPECT_EQ(0, pair.service().Count("timed-out"));
  for (const PacketReport& r : pair.probe().packets()) {
    if (r.header.cmd != AGENT_KEEPALIVE)
      continue;
    // A keepalive is a bare header without even a NUL, so its size is 32 where an empty text
    // packet would have 33.
    EXPECT_EQ(32u, r.header.packet_size);
    EXPECT_EQ(kAgentServerMark, r.header.mark);
    EXPECT_EQ(0u, r.header.reserved);
    EXPECT_EQ(0u, r.header.param1);
    EXPECT_EQ(0u, r.header.param2);
    EXPECT_TRUE(r.payload.empty());
  }
  for (const PacketReport& r : pair.service().Packets()) {
    if (r.header.cmd == AGENT_KEEPALIVE) {
      EXPECT_EQ(kAgentClientMark, r.header.mark);
    }
  }

  // A service that stops answering is reported on the first tick past
  // 2,401 ms of silence, and on every tick after that.
  ASSERT_TRUE(pair.service().child().Signal(SIGSTOP));
  // A stopped process keeps its TCP connection open, so the client gets silence and not a
  // disconnect. The clock starts here, although the last packet may have been heard slightly
  // earlier; the lower bound of 2300 ms therefore lies 101 ms under the limit.
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_TRUE(pair.probe().WaitTimeOuts(1, 5000));
  const auto waited = std::chrono::steady_clock::now() - stopped;
  EXPECT_GE(waited, std::chrono::milliseconds(2300));
  EXPECT_TRUE(pair.probe().WaitTimeOuts(2, 2000));
  // A stopped process does not act on most signals until it continues, so it is woken before the
  // pair is torn down.
  pair.service().child().Signal(SIGCONT);
}

// Gives a plain TCP socket with none of the client handler's logic, so a test decides exactly
// which bytes go out and when. The caller closes the descriptor; -1 means that nothing is open.
int RawConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  // Without this the kernel may hold back a small write until earlier data is acknowledged, and
  // pieces meant to arrive apart could arrive as one.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return fd;
}

std::vector<uint8_t> RawPacket(uint16_t cmd, const std::string& text) {
  AGENT_HEADER header = {};
  // "first" gives 33 + 5 = 38 bytes: the header, the text and a last byte left at zero, which is
  // the NUL.
  header.packet_size = 33 + text.size();
  header.cmd = cmd;
  header.mark = kAgentClientMark;
  header.seq = cmd;
  // The zero fill supplies the terminator; the two copies below do not write the last byte.
  std::vector<uint8_t> bytes(header.packet_size, 0);
  std::memcpy(bytes.data(), &header, 32);
  std::memcpy(bytes.data() + 32, text.data(), text.size());
  return bytes;
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  // Sends the half-open range from begin to end in a single call, and a partial send counts as
  // failure. With MSG_NOSIGNAL a connection closed by the peer gives false instead of ending the
  // test process with SIGPIPE.
  return send(fd, bytes.data() + begin, end - begin, MSG_NOSIGNAL) ==
         static_cast<ssize_t>(end - begin);
}

// Whether the peer closed `fd` within `timeout_ms`.
bool ClosedByPeer(int fd, int timeout_ms) {
  // The limit is split into seconds and microseconds: 2500 ms becomes 2 and 500000. It applies to
  // each recv(), so a peer that keeps sending can stretch the total time.
  timeval tv = {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  char buffer[4096];
  for (;;) {
    // Data still arriving, such as keepalives, is read and dropped, because the end of the stream
    // comes after it. Zero is an orderly close; a timeout and a reset both give a negative value
    // and count as not closed.
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n == 0)
      return true;
    if (n < 0)
      return false;
  }
}

TEST(IpcAgentTest, ServiceCutsBatchedAndSplitPacketsThenDropsABadHeader) {
  int port = 0;
  std::unique_ptr<Peer> service = StartServicePeer(TestStartPort(), &port);
  ASSERT_TRUE(service);
  const int fd = RawConnect(port);  // From this process: the peer's parent.
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(service->WaitFor("client-connect"));

  // The commands 0x30 to 0x33 appear as 48 to 51 in the peer's lines, which print them in decimal.
  std::vector<uint8_t> batch = RawPacket(0x30, "first");
  const std::vector<uint8_t> second = RawPacket(0x31, "second");
  batch.insert(batch.end(), second.begin(), second.end());
  ASSERT_TRUE(SendAll(fd, batch, 0, batch.size()));  // Two packets, one write.
  // This packet has 33 + 3000 = 3033 bytes, cut at 17 and 1500. The first piece lacks 15 bytes of
  // the header, so even the size cannot be relied on yet; the last piece is 1533 bytes.
  const std::vector<uint8_t> split = RawPacket(0x32, std::string(3000, 's'));
  ASSERT_TRUE(SendAll(fd, split, 0, 17));  // Inside the header...
  // The pause gives the service time to read the first piece by itself. Without it the pieces
  // could merge again in the receive buffer and the split would not be tested.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(SendAll(fd, split, 17, 1500));  // ...inside the body...
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(SendAll(fd, split, 1500, split.size()));

  ASSERT_TRUE(service->WaitFor("recv cmd=50 "));
  std::vector<PacketReport> got;
  for (const PacketReport& r : service->Packets()) {
    if (r.header.cmd != AGENT_KEEPALIVE)
      got.push_back(r);
  }
  // Exactly three also rules out that a fragment was taken for a packet of its own.
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ("first", Text(got[0]));
  EXPECT_EQ("second", Text(got[1]));
  EXPECT_EQ(std::string(3000, 's'), Text(got[2]));

  std::vector<uint8_t> bad = RawPacket(0x33, "");
  // One less than the header's own 32 bytes, so no packet can have this size. It is written over
  // the first four bytes, where the header keeps its size.
  const uint32_t size = 31;
  std::memcpy(bad.data(), &size, 4);
  // Just the header is sent, so the service has to reject it from that alone, without waiting for
  // a body.
  ASSERT_TRUE(SendAll(fd, bad, 0, 32));
  EXPECT_TRUE(ClosedByPeer(fd, 3000));
  EXPECT_TRUE(service->WaitForText(
      "AgentClientBase AGENT_HEADER is invalid packet_size:31 cmd:51"));
  close(fd);
}

TEST(IpcAgentTest, ServiceRefusesForeignConnectionAndKeepsTheLiveOne) {
  ConnectedPair pair;
  ASSERT_TRUE(pair.Start());
  // A sibling process (not the service's parent) connects.
  Peer stranger({"raw-connect", std::to_string(pair.port())});
  // The stranger does get connected at first, since the kernel completes the handshake before the
  // service can look at who is calling. The refusal then shows as a close.
  ASSERT_TRUE(stranger.WaitFor("connected"));
  EXPECT_TRUE(stranger.WaitFor("closed"));
  EXPECT_TRUE(pair.service().WaitForText("AgentServerBase refused connection"));
  // Neither end of the live pair may notice the refused one; the echo below then proves that the
  // session also still carries data.
  EXPECT_EQ(0, pair.service().Count(kPeerDisconnect));
  EXPECT_EQ(0, pair.probe().disconnects());
  // The live connection still carries a round trip.
  ASSERT_EQ(0, pair.client().Send(kEcho, "still here"));
  EXPECT_TRUE(pair.probe().WaitPacket([](const PacketReport& r) {
    return IsCmd(r, kEcho) && Text(r) == "still here";
  }));
}

TEST(IpcAgentTest, LibraryRefusesAServiceThatIsNotItsChild) {
  int port = 0;
  std::unique_ptr<Peer> service = StartServicePeer(TestStartPort(), &port);
  ASSERT_TRUE(service);
  Peer other({"raw-connect", "1"});  // Some other child of ours.
  AgentClientHandler client;
  ClientProbe probe(&client);
  // The port belongs to one child and the process id to another. The client has to find that the
  // listener is not the process it was told to expect.
  ASSERT_EQ(0, client.Init("127.0.0.1", port, other.pid()));
  // The refusal is reported as a disconnect without a connect before it, so code that waits for a
  // connect must also watch for this event.
  EXPECT_TRUE(probe.WaitDisconnects(1));
  EXPECT_EQ(0, probe.connects());
  client.Close();
}

TEST(IpcAgentTest, LibraryInitIsRefusedTwiceAndCloseNeedsAModule) {
  int port = 0;
  std::unique_ptr<Peer> service = StartServicePeer(TestStartPort(), &port);
  ASSERT_TRUE(service);
  AgentClientHandler client;
  // Before Init() the calls fail with a return value and do nothing else, so a caller may make
  // them in any state.
  EXPECT_EQ(-1, client.Close());
  EXPECT_EQ(kAgentNotConnected, client.Send(AGENT_CMD_PUBLISH, "{}"));
  EXPECT_EQ(kAgentNotConnected, client.SendJoinInfo());
  ClientProbe probe(&client);
  ASSERT_EQ(0, client.Init("127.0.0.1", port, service->pid()));
  // The second call is refused while the first is still under way, and it must not disturb it: the
  // connect waited for next belongs to the first.
  EXPECT_EQ(-1, client.Init("127.0.0.1", port, service->pid()));
  ASSERT_TRUE(probe.WaitConnected());
  client.SetJoinInfo("{\"join\":1}");
  client.SetJoinInfo("");  // Keeps the first.
  EXPECT_EQ(0, client.SendJoinInfo());
  ASSERT_TRUE(service->WaitFor("recv cmd=17 "));
  EXPECT_EQ("{\"join\":1}", Text(service->Packets().back()));
  EXPECT_EQ(0, client.Close());
  // A peer close is heard twice on the service side.
  EXPECT_TRUE(service->WaitForCount(kPeerDisconnect, 2));
}

// A second connection from the service's own parent must not take over the
// live session; once that one is gone, a new connection is taken and the
// sequence numbers go on.
TEST(IpcAgentTest, SecondConnectionIsRefusedWhileTheFirstLives) {
  ConnectedPair pair;
  ASSERT_TRUE(pair.Start());
  // Kept to compare with the notification a later connection gets, which shows whether the service
  // restarted its numbering.
  PacketReport first_notice;
  ASSERT_TRUE(pair.probe().WaitPacket(
      [](const PacketReport& r) { return IsCmd(r, AGENT_NOTIFY_REMOTE_USER_ONLINE); },
      &first_notice));

  {
    AgentClientHandler second;
    ClientProbe second_probe(&second);
    // It comes from the right parent and names the right process, so the identity checks pass and
    // the live session is the one reason left to refuse it.
    ASSERT_EQ(0, second.Init("127.0.0.1", pair.port(), pair.service().pid()));
    EXPECT_TRUE(second_probe.WaitDisconnects(1));
    EXPECT_TRUE(pair.service().WaitForText("a session is live"));
    second.Close();
  }
  EXPECT_EQ(0, pair.probe().disconnects());
  // The service reports a connection only when it takes it, so the count stays at the first one.
  EXPECT_EQ(1, pair.service().Count("client-connect"));
  ASSERT_EQ(0, pair.client().Send(kEcho, "first"));
  EXPECT_TRUE(pair.probe().WaitPacket([](const PacketReport& r) {
    return IsCmd(r, kEcho) && Text(r) == "first";
  }));

  ASSERT_EQ(0, pair.client().Close());
  // Without this wait the third client could arrive before the service has noticed the close, and
  // it would be refused like the second.
  ASSERT_TRUE(pair.service().WaitForCount(kPeerDisconnect, 1));
  AgentClientHandler third;
  ClientProbe third_probe(&third);
  ASSERT_EQ(0, third.Init("127.0.0.1", pair.port(), pair.service().pid()));
  ASSERT_TRUE(third_probe.WaitConnected());
  PacketReport third_notice;
  ASSERT_TRUE(third_probe.WaitPacket(
      [](const PacketReport& r) { return IsCmd(r, AGENT_NOTIFY_REMOTE_USER_ONLINE); },
      &third_notice));
  EXPECT_GT(third_notice.header.seq, first_notice.header.seq);
  ASSERT_TRUE(pair.service().WaitForCount("client-connect", 2));
  ASSERT_EQ(0, third.Send(kEcho, "new"));
  EXPECT_TRUE(third_probe.WaitPacket([](const PacketReport& r) {
    return IsCmd(r, kEcho) && Text(r) == "new";
  }));
  third.Close();
}

TEST(IpcAgentTest, ServerStepsByTenPastTakenPortsAndPublishesTheBoundOne) {
  const int start = TestStartPort();
  std::vector<int> held;
  // Both ports are bound and listening before the service starts, so its first two tries fail.
  // With a start of 20000 it should end on 20020, or on 20030 if some other process holds that
  // one.
  for (int port : {start, start + 10}) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(fd, 1));
    held.push_back(fd);
  }
  int port = 0;
  std::unique_ptr<Peer> service = StartServicePeer(start, &port);
  ASSERT_TRUE(service);
  // Past both held ports, in steps of 10 (another process may hold the next).
  EXPECT_GE(port, start + 20);
  EXPECT_EQ(0, (port - start) % 10);
  char text[kPortShmSize];
  // The text must name the port that was bound in the end, not the one the search started from,
  // because this is what a client reads to connect.
  ASSERT_EQ(0, ReadPortShm(service->pid(), text));
  EXPECT_EQ(std::to_string(port), text);
  RemovePortShm(service->pid());
  for (int fd : held)
    close(fd);
}

TEST(IpcAgentTest, ServerGivesUpCleanlyPastThePortRange) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(65533);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The result is kept instead of asserted, as some other program may already hold the port. The
  // final check then applies only if this bind worked. The socket is not listening, but being
  // bound without address reuse is enough to block the service.
  const bool held = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  Peer service({"service", "65533"});
  // 65533 taken, 65543 out of range: the service stops with a clean error.
  std::string line;
  // Reads on until one of the two verdicts appears or no line comes. "ready" ends the loop as
  // well, so a service that starts against expectation fails at the check below instead of using
  // up the wait.
  while (service.WaitFor("", &line) && line.rfind("ready ", 0) != 0 &&
         line.rfind("init failed ", 0) != 0) {
  }
  if (held) {
    EXPECT_EQ("init failed -2", line);
  }
  close(fd);
}

}  // namespace
}  // namespace ipc_test
