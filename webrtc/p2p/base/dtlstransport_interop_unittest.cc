// DtlsTransport against the openssl command-line tool over UDP on
// 127.0.0.1, with a plain UDP socket standing in for ICE.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/dtls_cli_peer.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/p2p/base/dtlstestpeers.h"
#include "webrtc/p2p/base/dtlstransport.h"
#include "webrtc/p2p/base/fakeicetransport.h"
#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
namespace {

using kiv_test::kDtlsSrtpExporterLabel;
using kiv_test::kDtlsSrtpKeyingLength;
using kiv_test::ReadUntil;

// An ICE transport that is one UDP socket on 127.0.0.1, writable from the
// start. Without a remote address it answers whoever sent first.
class UdpIceTransport : public FakeIceTransport {
 public:
  // Binds to port 0, so the system picks a free port that local_address() then reports. A failed
  // creation or bind is only noted in bound_; local_address() and SendPacket() use socket_ without
  // a check, so bound() has to be asked first.
  explicit UdpIceTransport(const rtc::SocketAddress& remote)
      : FakeIceTransport("audio", 1),
        socket_(rtc::Thread::Current()->socketserver()->CreateAsyncSocket(
            AF_INET, SOCK_DGRAM)),
        remote_(remote) {
    bound_ = socket_ &&
             socket_->Bind(rtc::SocketAddress("127.0.0.1", 0)) == 0;
    if (bound_)
      socket_->SignalReadEvent.connect(this, &UdpIceTransport::OnReadEvent);
  }

  bool bound() const { return bound_; }
  rtc::SocketAddress local_address() const {
    return socket_->GetLocalAddress();
  }
  // Gives -1 while no remote is known; otherwise the result of SendTo. The flags and options are
  // not used, since a plain datagram has no place for them.
  int SendPacket(const char* data, size_t size, const rtc::PacketOptions&,
                 int /*flags*/) override {
    if (remote_.IsNil())
      return -1;
    return socket_->SendTo(data, size, remote_);
  }

 private:
  void OnReadEvent(rtc::AsyncSocket*) {
    // Larger than the biggest UDP payload, so no datagram is cut short.
    char buffer[65536];
    rtc::SocketAddress from;
    int n;
    // One read event may stand for several datagrams, so this reads until RecvFrom turns negative.
    // A zero-length datagram gives n == 0 and is passed on too, not taken for the end.
    while ((n = socket_->RecvFrom(buffer, sizeof(buffer), &from, nullptr)) >=
           0) {
      // Set before InjectPacket(), because handling the packet may already send a reply. Once set
      // it stays: later senders are still read, but answers keep going to the first one.
      if (remote_.IsNil())
        remote_ = from;
      InjectPacket(buffer, n);
    }
  }

  std::unique_ptr<rtc::AsyncSocket> socket_;
  rtc::SocketAddress remote_;
  bool bound_ = false;
};

// Runs one DtlsTransport on the current thread against an openssl child process. The order depends
// on the role: as client, StartServer() comes first because MakeTransport() needs its port; as
// server, MakeTransport() comes first because StartClient() connects to the port its socket was
// given.
class DtlsTransportInteropTest : public testing::Test,
                                 public sigslot::has_slots<> {
 protected:
  void SetUp() override {
    rtc::InitializeSSL();
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(peer_.Make(dir_));
    certificate_ = CreateTestCertificate("kiv-dtls");
    ASSERT_TRUE(certificate_);
  }

  // Our transport towards |remote| (nil: whoever sends first) with our
  // certificate and |role|; ICE is writable at once.
  void MakeTransport(const rtc::SocketAddress& remote, rtc::SSLRole role) {
    dtls_.reset();  // It says goodbye through its ICE transport.
    ice_ = std::make_unique<UdpIceTransport>(remote);
    ASSERT_TRUE(ice_->bound());
    dtls_ = std::make_unique<DtlsTransport>(ice_.get(), CryptoOptions());
    // Connected before anything can arrive, so reads_ misses no packet.
    dtls_->SignalReadPacket.connect(this, &DtlsTransportInteropTest::OnRead);
    ASSERT_TRUE(dtls_->SetLocalCertificate(certificate_));
    ASSERT_TRUE(dtls_->SetSslRole(role));
    // No fingerprint is known at this point, so the handshake waits for TrustPeer() or for a
    // ClientHello from the peer.
    ice_->SetWritable(true);
  }
  bool TrustPeer(const rtc::SSLFingerprint& fingerprint) {
    return dtls_->SetRemoteFingerprint(fingerprint.algorithm,
                                       fingerprint.digest.cdata(),
                                       fingerprint.digest.size());
  }
  // `openssl s_server` for one DTLS 1.2 session that requires our
  // certificate; its port, or 0.
  int StartServer() {
    // Port 0 lets the tool choose, and its ACCEPT line tells which port it got. The -keymatexport
    // options make it print keys for the same label and length that ExportHex() uses, so the two
    // can be compared as text.
    tool_ = std::make_unique<kiv_test::ChildProcess>(
        std::vector<std::string>{
            "openssl", "s_server", "-dtls1_2", "-accept", "127.0.0.1:0",
            "-Verify", "1", "-naccept", "1", "-cert", peer_.cert, "-key",
            peer_.key, "-use_srtp", "SRTP_AES128_CM_SHA1_80", "-keymatexport",
            kDtlsSrtpExporterLabel, "-keymatexportlen",
            std::to_string(kDtlsSrtpKeyingLength)},
        true);
    std::string rest;
    if (!tool_->started() ||
        !ReadUntil(tool_.get(), "ACCEPT ", &rest, &transcript_)) {
      return 0;
    }
    return std::stoi(rest.substr(rest.rfind(':') + 1));
  }
  void StartClient() {
    // Needs ice_ to be bound already, as its port is where the tool connects.
    tool_ = std::make_unique<kiv_test::ChildProcess>(
        std::vector<std::string>{
            "openssl", "s_client", "-dtls1_2", "-connect",
            "127.0.0.1:" + std::to_string(ice_->local_address().port()),
            "-cert", peer_.cert, "-key", peer_.key, "-use_srtp",
            "SRTP_AES128_CM_SHA1_80", "-keymatexport", kDtlsSrtpExporterLabel,
            "-keymatexportlen", std::to_string(kDtlsSrtpKeyingLength)},
        true);
    ASSERT_TRUE(tool_->started());
  }
  // What the tool says of the session: its profile and keying material.
  void ReadToolSession(std::string* profile, std::string* keying) {
    ASSERT_TRUE(ReadUntil(tool_.get(), "SRTP Extension negotiated, profile=",
                              profile, &transcript_))
        << transcript_;
    ASSERT_TRUE(ReadUntil(tool_.get(), "    Keying material: ", keying,
                              &transcript_))
        << transcript_;
  }
  // Exports without a context, as the tool does. A refusal becomes a text that can never equal hex
  // digits, so tests can also use it to expect that there are no keys.
  std::string ExportHex() {
    uint8_t keys[kDtlsSrtpKeyingLength];
    if (!dtls_->ExportKeyingMaterial(kDtlsSrtpExporterLabel, nullptr, 0, false,
                                     keys, sizeof(keys))) {
      return "export failed";
    }
    return kiv_test::UpperHex(keys, sizeof(keys));
  }
  // Pumps instead of blocking: the socket belongs to this thread's socket server, so the packets
  // that move the state are delivered only while it runs.
  bool WaitForState(DtlsTransportState state) {
    return kiv_test::PumpUntil([&] { return dtls_->dtls_state() == state; }, 60000);
  }
  // Application data both ways once the session is up.
  void ExchangeData() {
    const std::string hello = "hello from kiv\n";
    ASSERT_EQ(static_cast<int>(hello.size()),
              dtls_->SendPacket(hello.data(), hello.size(),
                                rtc::PacketOptions(), 0));
    std::string rest;
    ASSERT_TRUE(ReadUntil(tool_.get(), "hello from kiv", &rest,
                              &transcript_));
    // The tool sends what it gets on its standard input as application data, so the line has to
    // come out of our transport as one read, newline included.
    ASSERT_TRUE(tool_->Write("ping from openssl\n"));
    ASSERT_TRUE(kiv_test::PumpUntil([&] { return !reads_.empty(); }, 60000));
    EXPECT_EQ("ping from openssl\n", reads_[0]);
  }

  void OnRead(rtc::PacketTransportInternal*, const char* data, size_t size,
              const rtc::PacketTime&, int flags) {
    // Flags 0 mark data that came through DTLS; SRTP around it would carry PF_SRTP_BYPASS.
    EXPECT_EQ(0, flags);
    reads_.emplace_back(data, size);
  }

  kiv_test::ScopedTempDir dir_{"kiv_dtls_transport_"};
  kiv_test::CliPeerFiles peer_;
  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  // Declared before dtls_, so it is destroyed after it: dtls_ keeps a raw pointer to this
  // transport and still sends through it while closing.
  std::unique_ptr<UdpIceTransport> ice_;
  std::unique_ptr<DtlsTransport> dtls_;
  std::unique_ptr<kiv_test::ChildProcess> tool_;
  // Collects the tool's output as it is read, to be shown when an assertion fails.
  std::string transcript_;
  std::vector<std::string> reads_;
};

// Both rounds share the fixture, so the transcript and the reads are cleared first; otherwise the
// second round would find the first one's data in reads_[0].
TEST_F(DtlsTransportInteropTest, BothRolesAgreeOnProfileAndKeysWithOpenssl) {
  for (rtc::SSLRole role : {rtc::SSL_CLIENT, rtc::SSL_SERVER}) {
    SCOPED_TRACE(role == rtc::SSL_CLIENT ? "client" : "server");
    transcript_.clear();
    reads_.clear();
    if (role == rtc::SSL_CLIENT) {
      const int port = StartServer();
      ASSERT_NE(0, port) << transcript_;
      MakeTransport(rtc::SocketAddress("127.0.0.1", port), role);
      // ICE is already writable, so giving the digest starts our handshake as client.
      ASSERT_TRUE(TrustPeer(*peer_.fingerprint));
    } else {
      MakeTransport(rtc::SocketAddress(), role);
      // Given before the tool starts, so the server side can check the client's certificate as
      // soon as it arrives.
      ASSERT_TRUE(TrustPeer(*peer_.fingerprint));
      StartClient();
    }
    ASSERT_TRUE(WaitForState(DTLS_TRANSPORT_CONNECTED)) << transcript_;
    EXPECT_TRUE(dtls_->writable());

    std::string profile, keying;
    ReadToolSession(&profile, &keying);
    EXPECT_EQ("SRTP_AES128_CM_SHA1_80", profile);
    int suite = 0;
    ASSERT_TRUE(dtls_->GetSrtpCryptoSuite(&suite));
    EXPECT_EQ(rtc::kSrtpAes128CmSha1_80, suite);
    EXPECT_EQ(keying, ExportHex());
    ExchangeData();
  }
}

TEST_F(DtlsTransportInteropTest, WrongFingerprintEndsFailed) {
  const int port = StartServer();
  ASSERT_NE(0, port) << transcript_;
  MakeTransport(rtc::SocketAddress("127.0.0.1", port), rtc::SSL_CLIENT);
  rtc::SSLFingerprint wrong = *peer_.fingerprint;
  // Flips one bit, such as 0xa4 to 0xa5. Algorithm and length stay valid, so the digest is
  // accepted here and fails only when compared with the certificate.
  wrong.digest.data()[0] ^= 0x01;
  ASSERT_TRUE(TrustPeer(wrong));
  ASSERT_TRUE(WaitForState(DTLS_TRANSPORT_FAILED));
  EXPECT_FALSE(dtls_->writable());
  EXPECT_EQ("export failed", ExportHex());
  std::string rest;
  EXPECT_TRUE(ReadUntil(tool_.get(), "ERROR", &rest, &transcript_))
      << transcript_;
}

// The openssl client speaks first: we answer as the server but stay
// CONNECTING, with no keys, until its certificate's digest is given.
TEST_F(DtlsTransportInteropTest, EarlyClientHelloWaitsForTheRemoteDigest) {
  // Set to be the client; the peer's ClientHello changes that.
  MakeTransport(rtc::SocketAddress(), rtc::SSL_CLIENT);
  StartClient();
  std::string keying;
  // The tool finishes its side of the handshake while we pump.
  ASSERT_TRUE(kiv_test::PumpUntil([&] {
    // No digest has been given, so it is the arriving ClientHello that brings the transport to
    // this state.
    return dtls_->dtls_state() == DTLS_TRANSPORT_CONNECTING;
  }));
  bool tool_done = false;
  std::string line;
  ASSERT_TRUE(kiv_test::PumpUntil([&] {
    // Waits just briefly for a line, then goes back to pumping: the tool can't finish its
    // handshake unless our side keeps answering.
    while (!tool_done && tool_->ReadLine(&line, 1)) {
      transcript_ += line + "\n";
      // A search limited to position 0 tests whether the line starts with the prefix. The prefix
      // is 21 characters long, hence the substr(21) below.
      tool_done = line.rfind("    Keying material: ", 0) == 0;
      if (tool_done)
        keying = line.substr(21);
    }
    return tool_done;
  })) << transcript_;
  rtc::SSLRole role;
  ASSERT_TRUE(dtls_->GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_SERVER, role);
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTING, dtls_->dtls_state());
  EXPECT_FALSE(dtls_->writable());
  EXPECT_EQ("export failed", ExportHex());

  ASSERT_TRUE(TrustPeer(*peer_.fingerprint));
  ASSERT_TRUE(WaitForState(DTLS_TRANSPORT_CONNECTED));
  // The tool printed these keys before the digest was given, so equality shows that the same
  // session was opened and no new handshake was run.
  EXPECT_EQ(keying, ExportHex());
  ExchangeData();
}

}  // namespace
}  // namespace cricket
