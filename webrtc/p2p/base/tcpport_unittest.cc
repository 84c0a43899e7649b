/*
 * Exercises ICE-TCP ports over real loopback sockets: the candidates they gather, the remote
 * candidates they refuse, the cap on accepted sockets, and what an outgoing pair does when its
 * socket closes. The fixture builds ports on the current thread; a test opens a pair from one port
 * to the other's passive candidate, and PassiveSide turns the first check that arrives there into
 * the answering pair. Socket events are delivered while that thread is pumped, so the tests wait
 * by pumping until a condition holds.
 */
#include "webrtc/p2p/base/tcpport.h"

#include <dirent.h>
#include <errno.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/pump_until.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

rtc::IPAddress Loopback() { return rtc::IPAddress(INADDR_LOOPBACK); }

// Only the difference between two calls means anything: the count includes the "." and ".."
// entries and the descriptor that opendir itself holds. With three files open it returns 6. It
// returns 0 when the directory can't be opened.
int OpenFdCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir))
    ++count;
  if (dir)
    closedir(dir);
  return count;
}

// Both sides' ports use the credentials "ufrag" / "password".
Candidate Remote(const std::string& protocol, const std::string& tcptype,
                 const rtc::SocketAddress& address) {
  Candidate c;
  c.set_protocol(protocol);
  c.set_tcptype(tcptype);
  c.set_address(address);
  c.set_component(1);
  c.set_username("ufrag");
  c.set_password("password");
  return c;
}

// The passive side of an ICE-TCP pair: a pair for each checking peer, made
// from its first check (as the transport channel does), and what arrives
// on them.
class PassiveSide : public sigslot::has_slots<> {
 public:
  explicit PassiveSide(TCPPort* port) : port_(port) {
    port->SignalUnknownAddress.connect(this, &PassiveSide::OnUnknownAddress);
  }
  // The newest pair, not owned here. Each unknown address overwrites it, so after a reconnection
  // it names the pair on the new socket.
  Connection* conn = nullptr;
  std::vector<std::string> received;

 private:
  void OnUnknownAddress(PortInterface*, const rtc::SocketAddress& addr, ProtocolType,
                        IceMessage* msg, const std::string& remote_ufrag, bool) {
    Candidate remote = Remote("tcp", "", addr);
    // An address learned from a check rather than from signalling is peer-reflexive in ICE terms.
    remote.set_type(PRFLX_PORT_TYPE);
    // Takes the name the check carried in place of the default; the password set by Remote()
    // stays.
    remote.set_username(remote_ufrag);
    conn = port_->CreateConnection(remote, PortInterface::ORIGIN_THIS_PORT);
    ASSERT_NE(nullptr, conn);
    // Connected before the check is handled, so that no packet can reach the pair unheard.
    conn->SignalReadPacket.connect(this, &PassiveSide::OnReadPacket);
    // The check was used up in announcing the address. Unless it is handed on here, the new pair
    // never sees it and can't answer it.
    conn->HandleBindingRequest(msg);
  }
  void OnReadPacket(Connection*, const char* data, size_t size, const rtc::PacketTime&) {
    received.emplace_back(data, size);
  }
  // Not owned. The tests declare the port first, so it is destroyed after this object.
  TCPPort* const port_;
};

// Counts what an outgoing pair reports.
struct ActiveSide : public sigslot::has_slots<> {
  void OnReadyToSend(Connection*) { ++ready_to_send; }
  void OnReadPacket(Connection*, const char* data, size_t size, const rtc::PacketTime&) {
    received.emplace_back(data, size);
  }
  int ready_to_send = 0;
  std::vector<std::string> received;
};

// ICE-TCP ports made by hand on loopback.
class TCPPortTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  TCPPortTest() : network_("lo", "loopback", rtc::IPAddress(INADDR_LOOPBACK), 8) {}

  // Port range 0, 0 leaves the choice of port to the system. Gathering is done when this returns,
  // since callers read Candidates() without pumping.
  std::unique_ptr<TCPPort> MakePort(bool allow_listen) {
    auto port = std::make_unique<TCPPort>(rtc::Thread::Current(), &factory_, &network_,
                                          Loopback(), 0, 0, "ufrag", "password", allow_listen);
    port->PrepareAddress();
    return port;
  }

  // Ports hold pointers to the network and the factory, so both must outlive them; tests keep
  // their ports in locals, which go before the fixture does.
  rtc::Network network_;
  rtc::BasicPacketSocketFactory factory_;
};

TEST_F(TCPPortTest, PassiveAndActiveCandidates) {
  std::unique_ptr<TCPPort> passive = MakePort(true);
  ASSERT_EQ(1u, passive->Candidates().size());
  const Candidate& p = passive->Candidates()[0];
  EXPECT_EQ("passive", p.tcptype());
  EXPECT_EQ("tcp", p.protocol());
  EXPECT_NE(0, p.address().port());
  // The top 8 bits of an ICE priority are the type preference, so 90 here means a priority from
  // 1509949440 to 1526726655.
  EXPECT_EQ(90u, p.priority() >> 24);

  std::unique_ptr<TCPPort> active = MakePort(false);
  ASSERT_EQ(1u, active->Candidates().size());
  const Candidate& a = active->Candidates()[0];
  EXPECT_EQ("active", a.tcptype());
  // Port 9 (discard) is the placeholder for an active candidate, which has no listening port to
  // announce.
  EXPECT_EQ(9, a.address().port());
  EXPECT_EQ(90u, a.priority() >> 24);
}

TEST_F(TCPPortTest, RefusesCandidatesItMustNotConnectTo) {
  std::unique_ptr<TCPPort> port = MakePort(true);
  const rtc::SocketAddress peer("127.0.0.1", 9999);
  struct Case {
    const char* name;
    Candidate remote;
    PortInterface::CandidateOrigin origin;
    bool made;
  };
  // The two ssltcp rows differ only in origin: refused from this port, accepted from signalling.
  // Only the returned pointer is checked and nothing is pumped, so no listener is needed on port
  // 9999.
  const Case cases[] = {
      {"udp", Remote("udp", "", peer), PortInterface::ORIGIN_MESSAGE, false},
      {"tcptype active", Remote("tcp", "active", peer), PortInterface::ORIGIN_MESSAGE, false},
      {"empty tcptype on port 0", Remote("tcp", "", rtc::SocketAddress("127.0.0.1", 0)),
       PortInterface::ORIGIN_MESSAGE, false},
      {"from another port", Remote("tcp", "passive", peer), PortInterface::ORIGIN_OTHER_PORT,
       false},
      {"ssltcp from this port", Remote("ssltcp", "passive", peer), PortInterface::ORIGIN_THIS_PORT,
       false},
      {"IPv6", Remote("tcp", "passive", rtc::SocketAddress("::1", 9999)),
       PortInterface::ORIGIN_MESSAGE, false},
      {"ssltcp from signalling", Remote("ssltcp", "passive", peer), PortInterface::ORIGIN_MESSAGE,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.made, port->CreateConnection(c.remote, c.origin) != nullptr);
  }
}

// Accepted sockets that no connection claims stay bounded, and a closed one
// is let go.
TEST_F(TCPPortTest, UnclaimedAcceptedSocketsAreBounded) {
  std::unique_ptr<TCPPort> port = MakePort(true);
  const rtc::SocketAddress listen = port->Candidates()[0].address();
  // Taken after the port is made, so its listening socket is part of the baseline.
  const int fds_before = OpenFdCount();
  std::vector<std::unique_ptr<rtc::AsyncSocket>> clients;
  for (int i = 0; i < 64; ++i) {
    clients.emplace_back(
        rtc::Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET, SOCK_STREAM));
    clients.back()->Connect(listen);
    // Lets the port accept each client before the next one connects. The target stops growing at
    // 16: i = 4 waits for 5 sockets, i = 15 and later for 16.
    kiv_test::PumpUntil([&] { return port->incoming_count() >= std::min<size_t>(i + 1, 16); },
                        2000);
  }
  // The condition is never true, so this pumps for the full 100 ms and gives a late accept the
  // chance to push the count over the cap.
  kiv_test::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(TCPPort::kMaxIncomingSockets, port->incoming_count());
  // 64 client ends, and at most 16 accepted ends besides.
  EXPECT_LE(OpenFdCount() - fds_before, 64 + 16 + 2);

  clients.clear();
  EXPECT_TRUE(kiv_test::PumpUntil([&] { return port->incoming_count() == 0; }));
  // The closed sockets are deleted at the thread's next turn.
  EXPECT_TRUE(kiv_test::PumpUntil([&] { return OpenFdCount() <= fds_before + 2; }))
      << OpenFdCount() << " open, " << fds_before << " before";
}

// An outgoing pair checks the passive port's candidate to writable both
// ways and carries media; when the far side closes, the next send fails
// with EPIPE and reconnects, and the first answer on the new socket says
// ready-to-send once.
TEST_F(TCPPortTest, TwoPortsCheckEachOtherCarryMediaAndRecoverFromAClose) {
  std::unique_ptr<TCPPort> passive = MakePort(true);
  std::unique_ptr<TCPPort> active = MakePort(false);
  // Opposite roles, set before any check is sent, keep the checks free of a role conflict.
  active->SetIceRole(ICEROLE_CONTROLLING);
  active->SetIceTiebreaker(1);
  passive->SetIceRole(ICEROLE_CONTROLLED);
  passive->SetIceTiebreaker(2);
  // Must be listening before the thread is pumped, or the first check finds nobody to make the far
  // pair.
  PassiveSide far(passive.get());
  ActiveSide near;
  Connection* conn = active->CreateConnection(
      Remote("tcp", "passive", passive->Candidates()[0].address()), PortInterface::ORIGIN_MESSAGE);
  ASSERT_NE(nullptr, conn);
  conn->SignalReadyToSend.connect(&near, &ActiveSide::OnReadyToSend);
  conn->SignalReadPacket.connect(&near, &ActiveSide::OnReadPacket);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return conn->connected(); }));

  // Each turn pings from whichever side isn't writable yet. far.conn is null until the near side's
  // first check arrives, so the far side joins in only after that.
  auto check_until_writable = [&] {
    return kiv_test::PumpUntil([&] {
      if (!conn->writable())
        conn->Ping(rtc::TimeMillis());
      if (far.conn && !far.conn->writable())
        far.conn->Ping(rtc::TimeMillis());
      return conn->writable() && far.conn && far.conn->writable();
    });
  };
  ASSERT_TRUE(check_until_writable());
  const std::string media = "media over ICE-TCP";
  // Send reports the payload's 18 bytes, without the framing TCP needs.
  EXPECT_EQ(static_cast<int>(media.size()),
            conn->Send(media.data(), media.size(), rtc::PacketOptions()));
  EXPECT_EQ(static_cast<int>(media.size()),
            far.conn->Send(media.data(), media.size(), rtc::PacketOptions()));
  ASSERT_TRUE(
      kiv_test::PumpUntil([&] { return !far.received.empty() && !near.received.empty(); }));
  EXPECT_EQ(media, far.received[0]);
  EXPECT_EQ(media, near.received[0]);

  // The far side drops its pair and with it the socket.
  far.conn->Destroy();
  // Cleared so that the pointer isn't used after Destroy(), and so that a non-null value later
  // proves a new pair was made.
  far.conn = nullptr;
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !conn->connected(); }));
  auto* tcp = static_cast<TCPConnection*>(conn);
  EXPECT_TRUE(tcp->pretending_to_be_writable());
  // Kept for comparison only and never dereferenced, as the failed send replaces the socket.
  rtc::AsyncPacketSocket* old_socket = tcp->socket();
  EXPECT_EQ(-1, conn->Send(media.data(), media.size(), rtc::PacketOptions()));
  EXPECT_EQ(EPIPE, conn->GetError());
  EXPECT_NE(old_socket, tcp->socket());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return conn->connected(); }));
  // The new socket's own writability notices settle before the count.
  kiv_test::PumpUntil([] { return false; }, 50);

  const int ready_before = near.ready_to_send;
  const size_t answers_before = conn->stats().recv_ping_responses;
  // Waits for three answers, not one: the second and third would expose a ready-to-send signal
  // that is repeated for each answer.
  ASSERT_TRUE(kiv_test::PumpUntil([&] {
    conn->Ping(rtc::TimeMillis());
    return conn->stats().recv_ping_responses >= answers_before + 3;
  }));
  EXPECT_EQ(ready_before + 1, near.ready_to_send);
  EXPECT_FALSE(tcp->pretending_to_be_writable());
  ASSERT_NE(nullptr, far.conn);
  EXPECT_EQ(static_cast<int>(media.size()),
            conn->Send(media.data(), media.size(), rtc::PacketOptions()));
  // One packet from before the close and this one make two; the send that failed with EPIPE adds
  // none.
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return far.received.size() == 2; }));
}

// A connected outgoing pair whose socket closes: sends fail and start a
// reconnection; without a successful check within 5000 ms the pair dies.
TEST_F(TCPPortTest, ClosedConnectionReconnectsAndDiesWithoutAnAnswer) {
  std::unique_ptr<TCPPort> remote = MakePort(true);
  std::unique_ptr<TCPPort> local = MakePort(true);
  // No PassiveSide listens on the remote port, so this pair gets as far as a TCP connection and
  // never has a check answered.
  Connection* conn = local->CreateConnection(
      Remote("tcp", "passive", remote->Candidates()[0].address()), PortInterface::ORIGIN_MESSAGE);
  ASSERT_NE(nullptr, conn);
  auto* tcp = static_cast<TCPConnection*>(conn);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return conn->connected(); }));
  bool destroyed = false;
  struct Watcher : public sigslot::has_slots<> {
    bool* flag;
    void OnDestroyed(Connection*) { *flag = true; }
  } watcher;
  // The flag is all that may be read once the pair has died, because conn dangles from then on.
  watcher.flag = &destroyed;
  conn->SignalDestroyed.connect(&watcher, &Watcher::OnDestroyed);

  // Installed once the connection is up; from here the test steps the time itself and can hit the
  // 5000 ms limit exactly.
  rtc::ScopedFakeClock clock;
  // The remote side goes away: the local socket sees the close.
  remote.reset();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !conn->connected(); }));
  EXPECT_TRUE(tcp->pretending_to_be_writable());
  rtc::AsyncPacketSocket* old_socket = tcp->socket();
  const char payload[] = "media";
  // Besides failing, this call starts the reconnection, though the remote listener is already
  // gone.
  EXPECT_EQ(-1, conn->Send(payload, sizeof(payload), rtc::PacketOptions()));
  EXPECT_EQ(EPIPE, conn->GetError());
  EXPECT_NE(old_socket, tcp->socket());

  // One millisecond short of the limit the pair must still live; the next step makes 4999 + 1 =
  // 5000.
  clock.AdvanceTimeMillis(4999);
  rtc::Thread::Current()->ProcessMessages(0);
  EXPECT_FALSE(destroyed);
  clock.AdvanceTimeMillis(1);
  EXPECT_TRUE(kiv_test::PumpUntil([&] { return destroyed; }));
}

}  // namespace
}  // namespace cricket
