// DTLS-SRTP of OpenSSLStreamAdapter against the openssl command-line tool
// over UDP on 127.0.0.1, in both roles.

#include <ctype.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/dtls_cli_peer.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/sslfingerprint.h"
#include "webrtc/rtc_base/sslstreamadapter.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

// The handshakes with the tool wait as long as a loaded machine needs; the
// limit only bounds a hang.
constexpr int kHandshakeLimitMs = 60000;

using kiv_test::CliPeerFiles;
using kiv_test::ReadUntil;
using kiv_test::UdpStream;

AsyncSocket* CreateUdpSocket() { return kiv_test::CreateLoopbackUdpSocket(); }

// Forwards datagrams between one local client and |target|, dropping the
// first |drops| datagrams the client sends.
class DroppingRelay : public sigslot::has_slots<> {
 public:
  // The client sends to address(), the front socket; the back socket talks to the target, so the
  // target sees the relay as its peer and answers there.
  DroppingRelay(const SocketAddress& target, int drops)
      : front_(CreateUdpSocket()), back_(CreateUdpSocket()), target_(target),
        drops_(drops) {
    front_->SignalReadEvent.connect(this, &DroppingRelay::OnFrontRead);
    back_->SignalReadEvent.connect(this, &DroppingRelay::OnBackRead);
  }
  SocketAddress address() const { return front_->GetLocalAddress(); }
  int dropped() const { return dropped_; }

 private:
  void OnFrontRead(AsyncSocket*) {
    char buf[65536];
    int n;
    // Drains the waiting datagrams, empty ones included, until RecvFrom returns a negative value.
    // The sender's address is kept for the way back.
    while ((n = front_->RecvFrom(buf, sizeof(buf), &client_, nullptr)) >= 0) {
      // Counts only the losses, so with drops_ at 2 the third datagram and all later ones pass and
      // dropped() stays at 2.
      if (dropped_ < drops_)
        ++dropped_;
      else
        back_->SendTo(buf, n, target_);
    }
  }
  void OnBackRead(AsyncSocket*) {
    char buf[65536];
    SocketAddress from;
    int n;
    // Nothing is dropped in this direction; replies go to the address last heard on the front
    // socket.
    while ((n = back_->RecvFrom(buf, sizeof(buf), &from, nullptr)) >= 0)
      front_->SendTo(buf, n, client_);
  }

  std::unique_ptr<AsyncSocket> front_;
  std::unique_ptr<AsyncSocket> back_;
  const SocketAddress target_;
  SocketAddress client_;
  const int drops_;
  int dropped_ = 0;
};

class EventRecorder : public sigslot::has_slots<> {
 public:
  // The events argument is a bit mask, so one call may report several of them. close_error keeps
  // the error of the latest close, and 0 also stands for no close yet.
  void OnEvent(StreamInterface*, int events, int error) {
    if (events & SE_OPEN)
      ++opens;
    if (events & SE_CLOSE)
      close_error = error;
    if (events & SE_READ)
      ++reads;
  }
  int opens = 0;
  int reads = 0;
  int close_error = 0;
};

// Each test runs one adapter in this process against one openssl child process. A test builds the
// adapter with MakeAdapter, sets the SRTP suites and the expected peer digest, and only then calls
// StartSSL; PumpUntil then waits for events_ to show the result.
class DtlsInteropTest : public testing::Test {
 protected:
  // The library is initialised before a key or certificate is made. peer_ supplies the
  // certificate, key and fingerprint of the tool's side, identity_ those of the adapter.
  void SetUp() override {
    InitializeSSL();
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(peer_.Make(dir_));
    identity_ = SSLIdentity::Generate("kiv-dtls", KeyParams(KT_ECDSA));
    ASSERT_TRUE(identity_);
  }

  // An adapter in DTLS mode over UDP towards |remote| (nil: learn it).
  void MakeAdapter(const SocketAddress& remote, AsyncSocket* socket = nullptr) {
    if (!socket)
      socket = CreateUdpSocket();
    ASSERT_TRUE(socket);
    // Noted before the socket is handed to the stream; the server test tells the tool to connect
    // to this port.
    local_ = socket->GetLocalAddress();
    adapter_ = SSLStreamAdapter::Create(new UdpStream(socket, remote));
    adapter_->SignalEvent.connect(&events_, &EventRecorder::OnEvent);
    adapter_->SetMode(SSL_MODE_DTLS);
    adapter_->SetIdentity(identity_->GetReference());
  }
  // Sets the digest that the certificate presented by the peer has to match; the tests call it
  // before StartSSL.
  void TrustPeer(const SSLFingerprint& fingerprint) {
    ASSERT_TRUE(adapter_->SetPeerCertificateDigest(
        fingerprint.algorithm, fingerprint.digest.cdata(),
        fingerprint.digest.size()));
  }
  // A failed export yields a text that no hexadecimal output can match, so the caller's comparison
  // fails with a readable message.
  std::string ExportHex() {
    uint8_t key[kiv_test::kDtlsSrtpKeyingLength];
    if (!adapter_->ExportKeyingMaterial(kiv_test::kDtlsSrtpExporterLabel, nullptr, 0, false, key,
                                        sizeof(key))) {
      return "export failed";
    }
    return kiv_test::UpperHex(key, sizeof(key));
  }
  // Starts `openssl s_server` in DTLS 1.2 mode; returns its port or 0.
  int StartServer(std::vector<std::string> extra_args) {
    // Port 0 lets the system pick a free port, so parallel runs do not collide. -Verify demands a
    // client certificate, -naccept 1 ends the server after one connection, and the keymatexport
    // options make it print the exporter's output for comparison with ExportHex.
    std::vector<std::string> argv = {
        "openssl", "s_server", "-dtls1_2", "-accept", "127.0.0.1:0",
        "-Verify", "1", "-naccept", "1", "-keymatexport", kiv_test::kDtlsSrtpExporterLabel,
        "-keymatexportlen", std::to_string(kiv_test::kDtlsSrtpKeyingLength)};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    tool_ = std::make_unique<kiv_test::ChildProcess>(argv, true);
    std::string rest;
    if (!tool_->started() || !ReadUntil(tool_.get(), "ACCEPT ", &rest, &transcript_))
      return 0;
    return std::stoi(rest.substr(rest.rfind(':') + 1));
  }
  // Data both ways once the session is up.
  void ExchangeData() {
    size_t written = 0;
    // The length 15 counts the newline but not the terminating zero.
    ASSERT_EQ(SR_SUCCESS, adapter_->Write("hello from kiv\n", 15, &written, nullptr));
    std::string rest;
    ASSERT_TRUE(ReadUntil(tool_.get(), "hello from kiv", &rest, &transcript_));
    ASSERT_TRUE(tool_->Write("ping from openssl\n"));
    char buf[100];
    size_t read = 0;
    // Read is tried again until the tool's line has arrived; DTLS keeps record boundaries, so a
    // line sent as one record comes in one read.
    ASSERT_TRUE(kiv_test::PumpUntil([&] {
      return adapter_->Read(buf, sizeof(buf), &read, nullptr) == SR_SUCCESS;
    }, kHandshakeLimitMs));
    EXPECT_EQ("ping from openssl\n", std::string(buf, read));
  }

  // Members are destroyed from the last to the first: the adapter goes before the recorder it
  // signals, and the child process before the directory made for its files.
  kiv_test::ScopedTempDir dir_{"kiv_dtls_"};
  CliPeerFiles peer_;
  std::unique_ptr<SSLIdentity> identity_;
  std::unique_ptr<kiv_test::ChildProcess> tool_;
  std::string transcript_;
  SocketAddress local_;
  EventRecorder events_;
  std::unique_ptr<SSLStreamAdapter> adapter_;
};

// The adapter lists the SHA1_32 suite first but the server is given only SHA1_80, so agreement has
// to fall on the second entry.
TEST_F(DtlsInteropTest, ClientAgainstOpensslServer) {
  int port = StartServer({"-cert", peer_.cert, "-key", peer_.key, "-use_srtp",
                          "SRTP_AES128_CM_SHA1_80"});
  ASSERT_NE(0, port) << transcript_;
  MakeAdapter(SocketAddress("127.0.0.1", port));
  ASSERT_TRUE(adapter_->SetDtlsSrtpCryptoSuites({kSrtpAes128CmSha1_32,
                                                 kSrtpAes128CmSha1_80}));
  TrustPeer(*peer_.fingerprint);
  ASSERT_EQ(0, adapter_->StartSSL());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return events_.opens == 1; }, kHandshakeLimitMs)) << transcript_;

  std::string profile, keying;
  ASSERT_TRUE(ReadUntil(tool_.get(), "SRTP Extension negotiated, profile=",
                        &profile, &transcript_));
  ASSERT_TRUE(ReadUntil(tool_.get(), "    Keying material: ", &keying,
                        &transcript_));
  EXPECT_EQ("SRTP_AES128_CM_SHA1_80", profile);
  int suite = 0;
  ASSERT_TRUE(adapter_->GetDtlsSrtpCryptoSuite(&suite));
  EXPECT_EQ(kSrtpAes128CmSha1_80, suite);
  // Both ends derive this value from their own view of the session secrets; equal output shows
  // that the exporter label, length and missing context agree.
  EXPECT_EQ(keying, ExportHex());
  // The server required and received our certificate.
  EXPECT_NE(std::string::npos, transcript_.find("subject=CN = kiv-dtls"))
      << transcript_;
  EXPECT_NE(std::string::npos,
            transcript_.find("CIPHER is ECDHE-ECDSA-AES128-GCM-SHA256"))
      << transcript_;
  EXPECT_EQ(SSL_PROTOCOL_DTLS_12, adapter_->GetSslVersion());
  ExchangeData();
}

TEST_F(DtlsInteropTest, ServerAgainstOpensslClient) {
  MakeAdapter(SocketAddress());
  // The role is set before StartSSL. The adapter starts ahead of the tool, so its port is already
  // bound when the tool connects.
  adapter_->SetServerRole();
  ASSERT_TRUE(adapter_->SetDtlsSrtpCryptoSuites({kSrtpAes128CmSha1_32,
                                                 kSrtpAes128CmSha1_80}));
  TrustPeer(*peer_.fingerprint);
  ASSERT_EQ(0, adapter_->StartSSL());
  tool_ = std::make_unique<kiv_test::ChildProcess>(
      std::vector<std::string>{
          "openssl", "s_client", "-dtls1_2", "-connect",
          "127.0.0.1:" + std::to_string(local_.port()), "-cert", peer_.cert,
          "-key", peer_.key, "-use_srtp",
          "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32", "-keymatexport",
          kiv_test::kDtlsSrtpExporterLabel, "-keymatexportlen", std::to_string(kiv_test::kDtlsSrtpKeyingLength)},
      true);
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return events_.opens == 1; }, kHandshakeLimitMs));

  std::string profile, keying;
  ASSERT_TRUE(ReadUntil(tool_.get(), "SRTP Extension negotiated, profile=",
                        &profile, &transcript_))
      << transcript_;
  ASSERT_TRUE(ReadUntil(tool_.get(), "    Keying material: ", &keying,
                        &transcript_));
  int suite = 0;
  ASSERT_TRUE(adapter_->GetDtlsSrtpCryptoSuite(&suite));
  // The tool and the adapter name the same suite differently: SRTP_AES128_CM_SHA1_32 there is
  // AES_CM_128_HMAC_SHA1_32 here. The test accepts either suite as long as both ends report the
  // same one.
  EXPECT_EQ(SrtpCryptoSuiteToName(suite),
            profile == "SRTP_AES128_CM_SHA1_32" ? "AES_CM_128_HMAC_SHA1_32"
                                                : "AES_CM_128_HMAC_SHA1_80");
  EXPECT_EQ(keying, ExportHex());
  ExchangeData();
}

// The server sends its leaf certificate with the CA certificate behind it, at depth 1. Only the
// leaf's digest is set as expected, so the session opens although nothing here tells the adapter
// about the CA.
TEST_F(DtlsInteropTest, ChainedServerCertificateIsJudgedByItsLeafOnly) {
  kiv_test::TestCa ca;
  ASSERT_TRUE(ca.Create({"kiv-chain.test"}));
  std::unique_ptr<SSLFingerprint> leaf;
  ASSERT_TRUE(CliPeerFiles::Fingerprint(ca.server_cert_path(), &leaf));
  int port = StartServer({"-cert", ca.server_cert_path(), "-key",
                          ca.server_key_path(), "-cert_chain",
                          ca.ca_cert_path(), "-use_srtp",
                          "SRTP_AES128_CM_SHA1_32"});
  ASSERT_NE(0, port) << transcript_;
  kiv_test::CapturingLogSink log(LS_INFO);
  MakeAdapter(SocketAddress("127.0.0.1", port));
  ASSERT_TRUE(adapter_->SetDtlsSrtpCryptoSuites({kSrtpAes128CmSha1_32}));
  TrustPeer(*leaf);
  ASSERT_EQ(0, adapter_->StartSSL());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return events_.opens == 1; }, kHandshakeLimitMs)) << transcript_;
  EXPECT_TRUE(log.Contains("Ignored chained certificate at depth 1"));
  EXPECT_TRUE(log.Contains("Accepted peer certificate."));
  int cipher = 0;
  ASSERT_TRUE(adapter_->GetSslCipherSuite(&cipher));
  // ECDHE_RSA here, unlike the ECDSA suite of the first test: the suite follows the key type of
  // the server's certificate.
  EXPECT_EQ("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256",
            SSLStreamAdapter::SslCipherSuiteToName(cipher));
  std::string keying;
  ASSERT_TRUE(ReadUntil(tool_.get(), "    Keying material: ", &keying,
                        &transcript_));
  EXPECT_EQ(keying, ExportHex());
}

TEST_F(DtlsInteropTest, WrongPeerDigestFailsTheHandshake) {
  int port = StartServer({"-cert", peer_.cert, "-key", peer_.key, "-use_srtp",
                          "SRTP_AES128_CM_SHA1_80"});
  ASSERT_NE(0, port) << transcript_;
  kiv_test::CapturingLogSink log(LS_WARNING);
  MakeAdapter(SocketAddress("127.0.0.1", port));
  ASSERT_TRUE(adapter_->SetDtlsSrtpCryptoSuites({kSrtpAes128CmSha1_80}));
  SSLFingerprint wrong = *peer_.fingerprint;
  // Flipping the lowest bit of the first byte, 0xA4 to 0xA5 for example, keeps algorithm and
  // length valid, so only the comparison itself can fail.
  wrong.digest.data()[0] ^= 0x01;
  TrustPeer(wrong);
  // A fast server can answer inside StartSSL, which then fails at once
  // instead of closing later; either way the session never opens.
  if (adapter_->StartSSL() == 0) {
    ASSERT_TRUE(kiv_test::PumpUntil([&] { return events_.close_error != 0; }, kHandshakeLimitMs));
  }
  EXPECT_EQ(0, events_.opens);
  EXPECT_FALSE(adapter_->IsTlsConnected());
  EXPECT_TRUE(log.Contains("Rejected peer certificate due to mismatched digest."));
  // The server hears an alert.
  std::string rest, reason;
  // The alert details stand on the line after the one with ERROR, hence the extra ReadLine.
  ASSERT_TRUE(ReadUntil(tool_.get(), "ERROR", &rest, &transcript_)) << transcript_;
  ASSERT_TRUE(tool_->ReadLine(&reason));
  EXPECT_NE(std::string::npos, reason.find("SSL alert number")) << reason;
}

TEST_F(DtlsInteropTest, LostFlightsAreRetransmittedWithDoublingTimeouts) {
  int port = StartServer({"-cert", peer_.cert, "-key", peer_.key, "-use_srtp",
                          "SRTP_AES128_CM_SHA1_80"});
  ASSERT_NE(0, port) << transcript_;
  // The first two ClientHellos are lost: they go again after 1 s, then 2 s.
  DroppingRelay relay(SocketAddress("127.0.0.1", port), 2);
  kiv_test::CapturingLogSink log(LS_INFO);
  MakeAdapter(relay.address());
  ASSERT_TRUE(adapter_->SetDtlsSrtpCryptoSuites({kSrtpAes128CmSha1_80}));
  TrustPeer(*peer_.fingerprint);
  const int64_t start = TimeMillis();
  ASSERT_EQ(0, adapter_->StartSSL());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return events_.opens == 1; }, kHandshakeLimitMs));
  const int64_t elapsed = TimeMillis() - start;
  EXPECT_EQ(2, relay.dropped());
  EXPECT_EQ(2, log.CountExact("DTLS timeout expired"));
  // Waits of 1 s and 2 s add up to 3 s; 2900 leaves 100 ms of tolerance. A third time-out would
  // come only after another 4 s, at 7 s, so staying below 6000 also rules it out.
  EXPECT_GE(elapsed, 2900);
  EXPECT_LT(elapsed, 6000);
  std::string keying;
  ASSERT_TRUE(ReadUntil(tool_.get(), "    Keying material: ", &keying,
                        &transcript_));
  EXPECT_EQ(keying, ExportHex());
}

}  // namespace
}  // namespace rtc
