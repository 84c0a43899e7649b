/*
 * Drives TurnPort over loopback or scripted sockets and checks its behaviour before, during and
 * after an allocation. The fixture counts the port's completion and error signals; tests that need
 * a working allocation start an AllocatingServer, call PrepareAddress and pump the thread until
 * completes_ reaches 1. Server and port share the current thread, so nothing moves between them
 * unless a test pumps messages. Log texts serve as evidence where the outcome is not visible
 * through the interface, so rewording a log line in the port can break a test here.
 */
#include "webrtc/p2p/base/turnport.h"

#include <errno.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/rtc_base/asyncudpsocket.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

rtc::IPAddress Ip(const std::string& text) {
  rtc::IPAddress ip;
  EXPECT_TRUE(rtc::IPFromString(text, &ip));
  return ip;
}

// Answers Allocate requests on a loopback socket: 401 without credentials,
// success with them (realm "example.org", user test:secret). Nothing else
// is answered.
class AllocatingServer : public sigslot::has_slots<> {
 public:
  // Port 0 lets the system choose a free port, which address() then reports to the tests. The key
  // is derived from the same user, realm and password that the fixture's ports use by default;
  // with another password the port could not verify the success answer.
  AllocatingServer() {
    rtc::AsyncSocket* raw =
        rtc::Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET, SOCK_DGRAM);
    raw->Bind(rtc::SocketAddress("127.0.0.1", 0));
    socket_ = std::make_unique<rtc::AsyncUDPSocket>(raw);
    socket_->SignalReadPacket.connect(this, &AllocatingServer::OnReadPacket);
    ComputeStunCredentialHash("test", "example.org", "secret", &key_);
  }
  rtc::SocketAddress address() const { return socket_->GetLocalAddress(); }

 private:
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                    const rtc::SocketAddress& from, const rtc::PacketTime&) {
    TurnMessage request;
    rtc::ByteBufferReader reader(data, size);
    // Refresh, permission and channel requests end here without an answer, so a test sees the
    // port's side of them as still outstanding.
    if (!request.Read(&reader) || request.type() != 0x0003)
      return;
    TurnMessage response;
    // The port matches an answer to its request by this ID; without the copy the answer would be
    // dropped and the allocation would never complete.
    response.SetTransactionID(request.transaction_id());
    // The presence of a user name alone decides. The first Allocate has none and gets the realm
    // and nonce it needs for the second, which then succeeds; the request's own integrity is not
    // verified.
    if (!request.GetByteString(STUN_ATTR_USERNAME)) {
      response.SetType(0x0113);
      response.AddAttribute(
          std::make_unique<StunErrorCodeAttribute>(STUN_ATTR_ERROR_CODE, 401, "Unauthorized"));
      response.AddAttribute(
          std::make_unique<StunByteStringAttribute>(STUN_ATTR_REALM, std::string("example.org")));
      response.AddAttribute(
          std::make_unique<StunByteStringAttribute>(STUN_ATTR_NONCE, std::string("n")));
    } else {
      response.SetType(0x0103);
      response.AddAttribute(std::make_unique<StunXorAddressAttribute>(
          STUN_ATTR_XOR_RELAYED_ADDRESS, rtc::SocketAddress("203.0.113.5", 50000)));
      response.AddAttribute(
          std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_MAPPED_ADDRESS, from));
      response.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_LIFETIME, 600));
      // Added after the other attributes because the integrity value covers only what comes before
      // it.
      response.AddMessageIntegrity(key_);
    }
    rtc::ByteBufferWriter buf;
    response.Write(&buf);
    socket_->SendTo(buf.Data(), buf.Length(), from, rtc::PacketOptions());
  }

  std::unique_ptr<rtc::AsyncUDPSocket> socket_;
  std::string key_;
};

// A server connection that never connects and closes when the test says.
class ScriptedTcpSocket : public rtc::AsyncPacketSocket {
 public:
  // Loopback, like the IP the test gives its port, so that the local address agrees with the one
  // the port was told to use.
  rtc::SocketAddress GetLocalAddress() const override {
    return rtc::SocketAddress("127.0.0.1", 5000);
  }
  rtc::SocketAddress GetRemoteAddress() const override { return rtc::SocketAddress(); }
  int Send(const void*, size_t size, const rtc::PacketOptions&) override {
    return static_cast<int>(size);
  }
  int SendTo(const void*, size_t size, const rtc::SocketAddress&,
             const rtc::PacketOptions&) override {
    return static_cast<int>(size);
  }
  int Close() override { return 0; }
  // Stays in this state for good, so the port keeps waiting for a connect signal that no test
  // emits. Sends report full success and Close emits nothing, which leaves SignalClose entirely to
  // the test.
  State GetState() const override { return STATE_CONNECTING; }
  int GetOption(rtc::Socket::Option, int*) override { return -1; }
  int SetOption(rtc::Socket::Option, int) override { return 0; }
  int GetError() const override { return 0; }
  void SetError(int) override {}
};

class ScriptedTcpFactory : public rtc::BasicPacketSocketFactory {
 public:
  rtc::AsyncPacketSocket* CreateClientTcpSocket(const rtc::SocketAddress&,
                                                const rtc::SocketAddress&, const rtc::ProxyInfo&,
                                                const std::string&, int) override {
    // The test keeps this raw pointer to emit signals, so it may be used only while the port still
    // holds the socket.
    socket = new ScriptedTcpSocket;
    return socket;
  }
  ScriptedTcpSocket* socket = nullptr;  // Owned by the port.
};

class TurnPortTest : public ::testing::Test, public sigslot::has_slots<> {
 public:
  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }
  // Plays the owner of a shared socket, which has to forward packets to the port itself. It uses
  // port_ unconditionally, so the port must exist whenever such a packet is delivered.
  void OnSharedPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                      const rtc::SocketAddress& from, const rtc::PacketTime& time) {
    port_->HandleIncomingPacket(socket, data, size, from, time);
  }

 protected:
  TurnPortTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec),
        network_("lo", "loopback", Ip("127.0.0.0"), 8, rtc::ADAPTER_TYPE_ETHERNET) {
    // Sets the two lowest flag bits for each test. saved_ice_flags_ was initialized before this
    // body runs and therefore holds the earlier value.
    webrtc::KivGlobalConfig::ice_flags = 3;
  }
  // Restores the process-wide flags for later tests. A port_ that still exists is destroyed after
  // this body, and so under the restored flags.
  ~TurnPortTest() override { webrtc::KivGlobalConfig::ice_flags = saved_ice_flags_; }

  // The fixture owns the port. A second call destroys the previous one, so a returned pointer is
  // valid only until then.
  TurnPort* MakePort(const ProtocolAddress& server, const std::string& user = "test") {
    port_ = std::make_unique<TurnPort>(rtc::Thread::Current(), &factory_, &network_,
                                       Ip("127.0.0.1"), 0, 0, "ufrag", "password", server,
                                       RelayCredentials(user, "secret"), 0, "");
    // A port left idle may otherwise delete itself, and port_ would then delete it a second time.
    port_->KeepAliveUntilPruned();
    port_->SignalPortComplete.connect(this, &TurnPortTest::OnComplete);
    port_->SignalPortError.connect(this, &TurnPortTest::OnError);
    return port_.get();
  }
  const int saved_ice_flags_ = webrtc::KivGlobalConfig::ice_flags;
  rtc::ScopedFakeClock clock_;
  rtc::Network network_;
  rtc::BasicPacketSocketFactory factory_;
  // Declared after the clock, network and factory, so it is destroyed before them; the port holds
  // plain pointers to the last two.
  std::unique_ptr<TurnPort> port_;
  int completes_ = 0;
  int errors_ = 0;
};

// Failures found before anything is sent still reach the session through a
// posted message, never inside PrepareAddress.
TEST_F(TurnPortTest, RefusesToStartWithoutCredentialsOrASocket) {
  struct Case {
    const char* name;
    const char* user;
    ProtocolType proto;
    const char* log;
  };
  const Case cases[] = {
      {"no user name", "", PROTO_UDP,
       "Allocation can't be started without setting the TURN server credentials for the user."},
      {"pseudo-TLS", "test", PROTO_SSLTCP, "Failed to create TURN client socket"},
      {"other family", "test", PROTO_UDP, "IP address family does not match: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter belongs to the fixture and would otherwise carry the error of one case into the
    // next.
    errors_ = 0;
    kiv_test::CapturingLogSink log;
    const char* server_ip = std::string(c.name) == "other family" ? "::1" : "127.0.0.1";
    MakePort(ProtocolAddress(rtc::SocketAddress(server_ip, 3478), c.proto), c.user)
        ->PrepareAddress();
    // Zero here and one after pumping shows that the error was posted. A handler called inside
    // PrepareAddress could destroy the port while it is still running.
    EXPECT_EQ(0, errors_);
    rtc::Thread::Current()->ProcessMessages(0);
    EXPECT_EQ(1, errors_);
    EXPECT_TRUE(log.Contains(c.log));
  }
}

TEST_F(TurnPortTest, ServerConnectionClosingTwiceFailsThePortOnce) {
  ScriptedTcpFactory factory;
  TurnPort port(rtc::Thread::Current(), &factory, &network_, Ip("127.0.0.1"), 0, 0, "ufrag",
                "password", ProtocolAddress(rtc::SocketAddress("127.0.0.1", 3478), PROTO_TLS),
                RelayCredentials("test", "secret"), 0, "");
  port.SignalPortError.connect(this, &TurnPortTest::OnError);
  port.PrepareAddress();
  // Fatal on purpose, since the lines below dereference the pointer.
  ASSERT_TRUE(factory.socket);
  // The failed handshake, then the server hanging up.
  factory.socket->SignalClose(factory.socket, ECONNRESET);
  // Uses the same pointer again, so the port must not destroy its socket while handling the first
  // close. The second close must not add another error either.
  factory.socket->SignalClose(factory.socket, 0);
  rtc::Thread::Current()->ProcessMessages(0);
  EXPECT_EQ(1, errors_);
  EXPECT_FALSE(port.ready());
}

TEST_F(TurnPortTest, OptionsSetBeforeTheSocketAreKept) {
  // PrepareAddress is never called, so no socket exists and the values read back can come only
  // from what the port stored itself.
  TurnPort* port = MakePort(ProtocolAddress(rtc::SocketAddress("127.0.0.1", 3478), PROTO_UDP));
  int value = 0;
  EXPECT_EQ(-1, port->GetOption(rtc::Socket::OPT_DSCP, &value));
  EXPECT_EQ(0, port->SetOption(rtc::Socket::OPT_DSCP, 10));
  // The second value has to replace the first: storing that skips an existing key would still
  // return 10 below.
  EXPECT_EQ(0, port->SetOption(rtc::Socket::OPT_DSCP, 46));
  EXPECT_EQ(0, port->GetOption(rtc::Socket::OPT_DSCP, &value));
  EXPECT_EQ(46, value);
}

// On a shared socket the port must leave what is not its own to the other
// users of the socket.
TEST_F(TurnPortTest, TakesOnlyPacketsOfItsServerOnItsSocket) {
  AllocatingServer server;
  std::unique_ptr<rtc::AsyncPacketSocket> shared(
      factory_.CreateUdpSocket(rtc::SocketAddress("127.0.0.1", 0), 0, 0));
  std::unique_ptr<rtc::AsyncPacketSocket> other(
      factory_.CreateUdpSocket(rtc::SocketAddress("127.0.0.1", 0), 0, 0));
  port_ = std::make_unique<TurnPort>(rtc::Thread::Current(), &factory_, &network_, shared.get(),
                                     "ufrag", "password",
                                     ProtocolAddress(server.address(), PROTO_UDP),
                                     RelayCredentials("test", "secret"), 0, "");
  port_->KeepAliveUntilPruned();
  port_->SignalPortComplete.connect(this, &TurnPortTest::OnComplete);
  // Without this forwarding the server's answers would never reach the port, and the wait below
  // would fail.
  shared->SignalReadPacket.connect(this, &TurnPortTest::OnSharedPacket);
  port_->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ == 1; }));

  // A complete channel message without payload: number 0x4005, which is 16389 in the expected log,
  // and length 0. The explicit size of 4 keeps the zero bytes in the string.
  const std::string unknown_channel("\x40\x05\x00\x00", 4);
  // A bare STUN header of 20 bytes whose type becomes 0x0101, a binding success. Such answers can
  // come from the TURN server's own address, yet belong to the UDP port that shares the socket.
  std::string binding_response(20, '\0');
  binding_response[0] = 0x01;
  binding_response[1] = 0x01;
  struct Case {
    const char* name;
    rtc::AsyncPacketSocket* socket;
    rtc::SocketAddress from;
    std::string bytes;
    bool taken;
    const char* log;
  };
  // The last case is taken although no entry has that channel: being from the port's server on its
  // socket is what counts, not whether the data could be delivered.
  const Case cases[] = {
      {"other socket", other.get(), server.address(), unknown_channel, false, ""},
      {"other address", shared.get(), rtc::SocketAddress("127.0.0.9", 3478), unknown_channel,
       false, "Discarding TURN message from unknown address:"},
      {"too short", shared.get(), server.address(), "\x40\x00", false,
       "Received TURN message that was too short"},
      {"binding response", shared.get(), server.address(), binding_response, false,
       "Ignoring STUN binding response message on shared socket."},
      {"unknown channel", shared.get(), server.address(), unknown_channel, true,
       "channel, channel_id=16389"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.taken, port_->HandleIncomingPacket(c.socket, c.bytes.data(), c.bytes.size(),
                                                   c.from, rtc::PacketTime()));
    // An empty text marks a case with no log expectation.
    if (*c.log)
      EXPECT_TRUE(log.Contains(c.log));
  }
  // The port borrows the shared socket, a local that dies at the end of this body, whereas port_
  // would live on until the fixture is destroyed.
  port_.reset();
}

// Channel numbers run from 0x4000 to 0x7FFF and are never reused: a peer
// beyond the last one keeps using Send indications and never starts a bind.
TEST_F(TurnPortTest, NoChannelBindPastTheLastChannelNumber) {
  AllocatingServer server;
  TurnPort* port = MakePort(ProtocolAddress(server.address(), PROTO_UDP));
  port->PrepareAddress();
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ == 1; }));
  // One peer more than there are numbers: 0x7FFF - 0x4000 + 2 = 16385 peers for 16384 channels.
  // Index 16383 gets the last number and index 16384 gets none.
  const int peers = TurnPort::kLastChannelNumber - TurnPort::kFirstChannelNumber + 2;
  rtc::SocketAddress last_in_range, past_range;
  for (int i = 0; i < peers; ++i) {
    Candidate remote;
    remote.set_protocol("udp");
    remote.set_address(rtc::SocketAddress("10.0." + std::to_string(i / 200) + "." +
                                              std::to_string(i % 200 + 1),
                                          5000));
    ASSERT_NE(nullptr, port->CreateConnection(remote, PortInterface::ORIGIN_MESSAGE));
    if (i == peers - 2)
      last_in_range = remote.address();
    if (i == peers - 1)
      past_range = remote.address();
  }
  // Created after the loop so that the counts cover the sends alone.
  kiv_test::CapturingLogSink log;
  const std::string data = "payload";
  // 7 is the length of "payload": SendTo reports user bytes, without the TURN framing. This first
  // send to the last peer in range accounts for the single bind request.
  EXPECT_EQ(7, port->SendTo(data.data(), data.size(), last_in_range, rtc::PacketOptions(), true));
  EXPECT_EQ(1, log.Count("TURN channel bind request sent"));
  EXPECT_EQ(7, port->SendTo(data.data(), data.size(), past_range, rtc::PacketOptions(), true));
  // Sent twice to show that later packets to this peer do not start a bind either; the count has
  // to stay at 1.
  EXPECT_EQ(7, port->SendTo(data.data(), data.size(), past_range, rtc::PacketOptions(), true));
  EXPECT_EQ(1, log.Count("TURN channel bind request sent"));
}

}  // namespace
}  // namespace cricket
