/*
 * Exercises UDPPort and StunPort over real loopback sockets while a fake clock drives their
 * timers. The fixture builds the ports, owns them and counts their completion, error and
 * unknown-address signals; the tests prepare a port, then check counters, candidates or server
 * request counts. Packets need real time and timeouts need fake time, so tests combine PumpUntil,
 * which waits for a condition, with Advance, which steps the clock and drains the thread.
 */
#include "webrtc/p2p/base/udpport.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/test_stun_server.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

rtc::IPAddress Ip(const std::string& text) {
  rtc::IPAddress ip;
  EXPECT_TRUE(rtc::IPFromString(text, &ip));
  return ip;
}

// Ports made by hand on loopback, against scripted STUN servers, on the
// fake clock.
class UDPPortTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  // Both networks cover the same loopback range; what differs is the adapter type, and with it the
  // network cost that the keep-alive test depends on.
  UDPPortTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec),
        network_("lo", "loopback", Ip("127.0.0.0"), 8, rtc::ADAPTER_TYPE_ETHERNET),
        cellular_("wwan0", "cellular", Ip("127.0.0.0"), 8, rtc::ADAPTER_TYPE_CELLULAR) {}

  template <class P>
  P* Watch(P* port) {
    // Connected before the caller runs Init or PrepareAddress, so a signal raised inside those
    // calls is counted too.
    port->SignalPortComplete.connect(this, &UDPPortTest::OnComplete);
    port->SignalPortError.connect(this, &UDPPortTest::OnError);
    port->SignalUnknownAddress.connect(this, &UDPPortTest::OnUnknownAddress);
    // A port without connections destroys itself after a while.
    port->SignalDestroyed.connect(this, &UDPPortTest::OnDestroyed);
    ports_.emplace_back(port);
    return port;
  }
  UDPPort* MakeUdpPort(rtc::Network* network, const ServerAddresses& servers) {
    UDPPort* port = Watch(new UDPPort(rtc::Thread::Current(), &factory_, network,
                                      Ip("127.0.0.1"), 0, 0, "ufrag", "password", "", false));
    EXPECT_TRUE(port->Init());
    port->set_server_addresses(servers);
    return port;
  }
  StunPort* MakeStunPort(const ServerAddresses& servers) {
    StunPort* port = Watch(new StunPort(rtc::Thread::Current(), &factory_, &network_,
                                        Ip("127.0.0.1"), 0, 0, "ufrag", "password", servers, ""));
    EXPECT_TRUE(port->Init());
    return port;
  }

  // Moves the fake clock in steps; after each, a request, its answer and
  // the answer's handling (three loopback hops) get their turn.
  void Advance(int64_t ms) {
    // Time moves in whole 250 ms steps, so the amount is rounded up: Advance(1000) makes four
    // steps, Advance(100) still makes one.
    for (int64_t done = 0; done < ms; done += 250) {
      clock_.AdvanceTimeMillis(250);
      for (int hop = 0; hop < 3; ++hop) {
        rtc::Thread::Current()->ProcessMessages(0);
        // Loopback sockets run on real time, which the fake clock doesn't move; the short sleep
        // lets a sent packet arrive before the next pass reads it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  bool Finished() { return completes_ + errors_ > 0; }

  void OnDestroyed(PortInterface* port) {
    // The port is deleting itself when it raises this signal, so the unique_ptr must let go
    // without deleting it again. An empty entry stays in ports_.
    for (auto& owned : ports_) {
      if (owned.get() == port)
        owned.release();
    }
  }
  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }
  void OnUnknownAddress(PortInterface*, const rtc::SocketAddress&, ProtocolType, IceMessage*,
                        const std::string&, bool) {
    ++unknown_addresses_;
  }

  rtc::ScopedFakeClock clock_;
  rtc::Network network_;
  rtc::Network cellular_;
  rtc::BasicPacketSocketFactory factory_;
  // Declared after the clock, the networks and the factory, so the ports are destroyed first: they
  // were given raw pointers to the network and the factory.
  std::vector<std::unique_ptr<Port>> ports_;
  int completes_ = 0;
  int errors_ = 0;
  int unknown_addresses_ = 0;
};

TEST_F(UDPPortTest, WithoutServersCompletesRightAfterTheHostCandidate) {
  UDPPort* port = MakeUdpPort(&network_, {});
  // With no servers there is nothing to wait for, so the checks follow this call directly, without
  // pumping.
  port->PrepareAddress();
  ASSERT_EQ(1u, port->Candidates().size());
  const Candidate& host = port->Candidates()[0];
  EXPECT_EQ(LOCAL_PORT_TYPE, host.type());
  EXPECT_EQ("udp", host.protocol());
  EXPECT_EQ(port->Candidates()[0].address().port(), host.address().port());
  EXPECT_NE(0, host.address().port());
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
}

TEST_F(UDPPortTest, ServerReflexiveCandidateCarriesTheServerUrlAndRelatedAddress) {
  TestStunServer server;
  server.set_mapped_address(rtc::SocketAddress("203.0.113.7", 40000));
  UDPPort* port = MakeUdpPort(&network_, {server.address()});
  port->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(1, completes_);
  ASSERT_EQ(2u, port->Candidates().size());
  const Candidate& srflx = port->Candidates()[1];
  EXPECT_EQ(STUN_PORT_TYPE, srflx.type());
  EXPECT_EQ(rtc::SocketAddress("203.0.113.7", 40000), srflx.address());
  EXPECT_EQ(port->Candidates()[0].address(), srflx.related_address());
  EXPECT_EQ("stun:127.0.0.1:" + std::to_string(server.address().port()), srflx.url());

  // A later answer with another mapped address adds nothing.
  server.set_mapped_address(rtc::SocketAddress("203.0.113.8", 40001));
  // Covers one keep-alive delay of 10000 ms, which brings the second binding request; the further
  // 250 ms below lets its answer be handled before the candidates are counted.
  Advance(10000);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return server.requests() >= 2; }));
  Advance(250);
  EXPECT_EQ(2u, port->Candidates().size());
  EXPECT_EQ(1, completes_);
}

TEST_F(UDPPortTest, ServerWithoutNatAddsNoSecondCandidateButCompletes) {
  TestStunServer server;
  UDPPort* port = MakeUdpPort(&network_, {server.address()});
  // Without a NAT the server reports the address the host candidate already has, so the answer
  // completes the port without adding a candidate.
  port->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(1u, port->Candidates().size());
}

// The outcome of gathering against two servers, by what each does.
TEST_F(UDPPortTest, OneSilentServerCompletesAllSilentIsAPortError) {
  struct Case {
    const char* name;
    TestStunServer::Mode first, second;
    size_t candidates;
    int completes, errors;
  };
  const Case cases[] = {
      {"one answers, one silent", TestStunServer::kAnswer, TestStunServer::kSilent, 1, 1, 0},
      {"both silent", TestStunServer::kSilent, TestStunServer::kSilent, 0, 0, 1},
      {"one error, one silent", TestStunServer::kError, TestStunServer::kSilent, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters belong to the fixture, so the previous row's result would make Finished() true
    // at once.
    completes_ = errors_ = 0;
    TestStunServer first, second;
    first.set_mode(c.first);
    first.set_mapped_address(rtc::SocketAddress("203.0.113.7", 40000));
    second.set_mode(c.second);
    StunPort* port = MakeStunPort({first.address(), second.address()});
    port->PrepareAddress();
    // Both first requests must really arrive before fake time runs on, or the retries could be
    // used up while packets are still on their way.
    ASSERT_TRUE(kiv_test::PumpUntil([&] { return first.requests() > 0 && second.requests() > 0; }));
    // Bounds the wait for the silent server's timeout to 200 steps of 250 ms, that is 50000 ms of
    // fake time.
    for (int i = 0; i < 200 && !Finished(); ++i)
      Advance(250);
    EXPECT_EQ(c.candidates, port->Candidates().size());
    EXPECT_EQ(c.completes, completes_);
    EXPECT_EQ(c.errors, errors_);
    for (const Candidate& candidate : port->Candidates())
      EXPECT_EQ(STUN_PORT_TYPE, candidate.type());
  }
}

// Keep-alive every 10000 ms: without end on Ethernet, for 120000 ms after
// the chain's start on a network of cost 900.
TEST_F(UDPPortTest, KeepAliveLifetimeFollowsTheNetworkCost) {
  TestStunServer ethernet_server, cellular_server;
  ethernet_server.set_mapped_address(rtc::SocketAddress("203.0.113.7", 40000));
  cellular_server.set_mapped_address(rtc::SocketAddress("203.0.113.7", 40001));
  UDPPort* ethernet = MakeUdpPort(&network_, {ethernet_server.address()});
  UDPPort* cellular = MakeUdpPort(&cellular_, {cellular_server.address()});
  EXPECT_EQ(10000, ethernet->stun_keepalive_delay());
  EXPECT_EQ(-1, ethernet->stun_keepalive_lifetime());
  EXPECT_EQ(120000, cellular->stun_keepalive_lifetime());
  ethernet->PrepareAddress();
  cellular->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ == 2; }));
  // As a session keeps a ready port.
  ethernet->KeepAliveUntilPruned();
  cellular->KeepAliveUntilPruned();
  // Requests are awaited every 10 s so that fake time can't outrun the sockets, as a late answer
  // would also delay the next keep-alive. At second 10 the Ethernet server must have seen 1 + 1 =
  // 2 requests, at second 200 it is 1 + 20 = 21.
  for (int second = 1; second <= 200; ++second) {
    Advance(1000);
    if (second % 10 == 0) {
      ASSERT_TRUE(kiv_test::PumpUntil(
          [&] { return ethernet_server.requests() == 1 + second / 10; }))
          << "at " << second << " s: " << ethernet_server.requests() << " requests";
    }
  }
  EXPECT_EQ(21, ethernet_server.requests());
  // Answers at 0, 10000, ..., 120000 each schedule the next: 14 in all.
  EXPECT_EQ(14, cellular_server.requests());
}

TEST_F(UDPPortTest, UnmatchedPacketFromAServerGoesOnToThePort) {
  TestStunServer server;
  // Silence leaves the port's own binding request pending, so the packet sent below comes from an
  // address with an open request but doesn't match it.
  server.set_mode(TestStunServer::kSilent);
  UDPPort* port = MakeUdpPort(&network_, {server.address()});
  port->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return server.requests() > 0; }));
  // A peer's binding request from the server's address.
  IceMessage request;
  request.SetType(STUN_BINDING_REQUEST);
  request.SetTransactionID("0123456789ab");
  request.AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, std::string("ufrag:peer")));
  request.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_PRIORITY, 1));
  // Integrity is keyed with the port's own password, and the fingerprint comes last because it
  // covers everything before it.
  request.AddMessageIntegrity("password");
  request.AddFingerprint();
  rtc::ByteBufferWriter buf;
  request.Write(&buf);
  server.SendFromServer(std::string(buf.Data(), buf.Length()), port->Candidates()[0].address());
  // No connection exists for the sender, so a request that passes the port's checks shows up as an
  // unknown address.
  EXPECT_TRUE(kiv_test::PumpUntil([&] { return unknown_addresses_ == 1; }));
}

TEST_F(UDPPortTest, SharedSocketPortCompletesEvenWhenEveryServerFails) {
  std::unique_ptr<rtc::AsyncPacketSocket> socket(
      factory_.CreateUdpSocket(rtc::SocketAddress("127.0.0.1", 0), 0, 0));
  UDPPort* port = Watch(new UDPPort(rtc::Thread::Current(), &factory_, &network_, socket.get(),
                                    "ufrag", "password", "", false));
  ASSERT_TRUE(port->Init());
  // An IPv6 server is incompatible with the IPv4 port: failed at once.
  port->set_server_addresses({rtc::SocketAddress("::1", 3478)});
  kiv_test::CapturingLogSink log;
  port->PrepareAddress();
  EXPECT_EQ(1, log.CountExact("STUN server address is incompatible."));
  // The shared-socket port reports completion although its server failed; a StunPort whose servers
  // are all silent reports an error instead.
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
  // The port holds a raw pointer to the local socket, so it has to go before that socket leaves
  // scope.
  ports_.clear();
}

TEST_F(UDPPortTest, RefusesConnectionsItCannotCarry) {
  UDPPort* port = MakeUdpPort(&network_, {});
  port->PrepareAddress();
  Candidate tcp;
  tcp.set_protocol("tcp");
  tcp.set_address(rtc::SocketAddress("127.0.0.2", 5000));
  EXPECT_EQ(nullptr, port->CreateConnection(tcp, PortInterface::ORIGIN_MESSAGE));
  Candidate v6;
  v6.set_protocol("udp");
  v6.set_address(rtc::SocketAddress("::1", 5000));
  EXPECT_EQ(nullptr, port->CreateConnection(v6, PortInterface::ORIGIN_MESSAGE));
  Candidate udp;
  udp.set_protocol("udp");
  udp.set_address(rtc::SocketAddress("127.0.0.2", 5000));
  Connection* conn = port->CreateConnection(udp, PortInterface::ORIGIN_MESSAGE);
  ASSERT_NE(nullptr, conn);
  EXPECT_EQ(conn, port->GetConnection(udp.address()));
}

}  // namespace
}  // namespace cricket
