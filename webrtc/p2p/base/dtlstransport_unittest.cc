/*
 * Runs DtlsTransport over fake ICE transports on a fake clock, so no test needs sockets or real
 * time. What one side sends waits in the link until Pump() carries it across, which lets a test
 * look at or change either side between steps; InjectPacket() instead hands one side bytes as if
 * they had just been received. A side is set up in a fixed order: certificate, then role, then the
 * peer's fingerprint, and a writable ICE transport starts the handshake. Results are read from the
 * listeners, from the packets ICE sent, and from captured log lines where a dropped packet leaves
 * no other trace.
 */
#include "webrtc/p2p/base/dtlstransport.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/p2p/base/dtlstestpeers.h"
#include "webrtc/p2p/base/fakeicetransport.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {
namespace {

// Label and length are inputs to the export, so both sides must use the same ones for their keys
// to be comparable.
const char kExporterLabel[] = "EXTRACTOR-dtls_srtp";
const size_t kKeyingLength = 60;

// What a transport told its listeners.
class TransportListener : public sigslot::has_slots<> {
 public:
  // Connects to the signals at construction, so the counts start at zero before a test changes
  // anything.
  explicit TransportListener(DtlsTransport* transport) {
    transport->SignalDtlsState.connect(this, &TransportListener::OnState);
    transport->SignalReadPacket.connect(this, &TransportListener::OnRead);
    transport->SignalWritableState.connect(this, &TransportListener::OnWritable);
    transport->SignalReadyToSend.connect(this, &TransportListener::OnReady);
    transport->SignalReceivingState.connect(this,
                                            &TransportListener::OnReceiving);
    transport->SignalDtlsHandshakeError.connect(
        this, &TransportListener::OnHandshakeError);
  }

  // The flags tell which way a packet came: 0 for DTLS data or a plain pass-through,
  // PF_SRTP_BYPASS for SRTP received around DTLS.
  struct Read {
    std::string bytes;
    int flags;
  };
  // Kept in order and with repeats, so a comparison with the whole vector also catches a state
  // that was signalled twice or skipped.
  std::vector<DtlsTransportState> states;
  std::vector<Read> reads;
  int writable_changes = 0;
  int ready_to_send = 0;
  int receiving_changes = 0;
  int handshake_errors = 0;

 private:
  void OnState(DtlsTransportInternal*, DtlsTransportState state) {
    states.push_back(state);
  }
  void OnRead(rtc::PacketTransportInternal*, const char* data, size_t size,
              const rtc::PacketTime&, int flags) {
    reads.push_back({std::string(data, size), flags});
  }
  void OnWritable(rtc::PacketTransportInternal*) { ++writable_changes; }
  void OnReady(rtc::PacketTransportInternal*) { ++ready_to_send; }
  void OnReceiving(DtlsTransportInternal*) { ++receiving_changes; }
  void OnHandshakeError(rtc::SSLHandshakeError) { ++handshake_errors; }
};

// The default first byte 0x80 has the top bits 10, which is RTP version 2. `size` must be at least
// 1, because the first byte is overwritten; the rest is filler.
std::string RtpLike(size_t size, uint8_t first = 0x80) {
  std::string packet(size, 'r');
  packet[0] = static_cast<char>(first);
  return packet;
}

// A DTLS record header (content type, DTLS 1.2, epoch 1, sequence 0) with
// the given body length field, followed by `body_bytes` bytes. A peer in
// the handshake's epoch 0 drops such a record without a word.
std::string Record(uint8_t type, size_t length_field, size_t body_bytes) {
  // The header is 13 bytes: type, two for the version, two for the epoch, six for the sequence,
  // two for the length, high byte first. Length and body are separate arguments so that they can
  // disagree: Record(22, 5, 3) is 16 bytes long but claims to be 18.
  std::string record = {static_cast<char>(type), '\xfe', '\xfd', 0, 1, 0,
                        0, 0, 0, 0, 0,
                        static_cast<char>(length_field >> 8),
                        static_cast<char>(length_field & 0xff)};
  return record + std::string(body_bytes, '\x02');
}

std::string ExportKeys(DtlsTransport* transport) {
  uint8_t keys[kKeyingLength];
  // Failure gives an empty string, which the tests use to show that no keys are available. Key
  // bytes may be zero, so on success the string is built with an explicit size.
  if (!transport->ExportKeyingMaterial(kExporterLabel, nullptr, 0, false, keys,
                                       sizeof(keys))) {
    return "";
  }
  return std::string(reinterpret_cast<char*>(keys), sizeof(keys));
}

// Two transports, a and b, over two linked fake ICE transports on a fake
// clock. `a` is the DTLS client unless a test says otherwise.
class DtlsTransportTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    rtc::InitializeSSL();
    // Held through pointers, so the references are dropped in TearDownTestSuite() and not by
    // static destructors at exit.
    cert_a_ = new rtc::scoped_refptr<rtc::RTCCertificate>(
        CreateTestCertificate("kiv-a"));
    cert_b_ = new rtc::scoped_refptr<rtc::RTCCertificate>(
        CreateTestCertificate("kiv-b"));
    cert_c_ = new rtc::scoped_refptr<rtc::RTCCertificate>(
        CreateTestCertificate("kiv-c"));
  }
  static void TearDownTestSuite() {
    delete cert_a_;
    delete cert_b_;
    delete cert_c_;
  }

  DtlsTransportTest()
      : a_(&ice_a_, CryptoOptions()),
        b_(&ice_b_, CryptoOptions()),
        listen_a_(&a_),
        listen_b_(&b_) {}

  static const rtc::scoped_refptr<rtc::RTCCertificate>& cert_a() {
    return *cert_a_;
  }
  static const rtc::scoped_refptr<rtc::RTCCertificate>& cert_b() {
    return *cert_b_;
  }
  static const rtc::scoped_refptr<rtc::RTCCertificate>& cert_c() {
    return *cert_c_;
  }

  // Hands over the SHA-256 digest of `peer` and returns the transport's own answer. It is static
  // and takes the transport, so tests can use it for transports they create themselves.
  static bool TrustPeer(DtlsTransport* transport,
                        const rtc::scoped_refptr<rtc::RTCCertificate>& peer) {
    std::unique_ptr<rtc::SSLFingerprint> fingerprint = Sha256Of(peer);
    return transport->SetRemoteFingerprint(fingerprint->algorithm,
                                           fingerprint->digest.cdata(),
                                           fingerprint->digest.size());
  }
  // a: its certificate, the default client role, b's fingerprint.
  void SetUpA() {
    // The certificate goes first: without one the transport refuses a fingerprint.
    ASSERT_TRUE(a_.SetLocalCertificate(cert_a()));
    ASSERT_TRUE(TrustPeer(&a_, cert_b()));
  }
  // b: its certificate, the server role, a's fingerprint.
  void SetUpB() {
    ASSERT_TRUE(b_.SetLocalCertificate(cert_b()));
    // The role goes before the fingerprint, because the fingerprint creates the adapter and the
    // role can't be reversed after that.
    ASSERT_TRUE(b_.SetSslRole(rtc::SSL_SERVER));
    ASSERT_TRUE(TrustPeer(&b_, cert_a()));
  }
  // Both set up, then ICE writable: the handshake runs to its end.
  void Connect() {
    SetUpA();
    SetUpB();
    // Both sides are writable before the link is pumped, so b has already started when a's
    // ClientHello is delivered and needn't cache it.
    ice_b_.SetWritable(true);
    ice_a_.SetWritable(true);
    link_.Pump();
    ASSERT_EQ(DTLS_TRANSPORT_CONNECTED, a_.dtls_state());
    ASSERT_EQ(DTLS_TRANSPORT_CONNECTED, b_.dtls_state());
  }

  // The order of these members matters. The clock is faked before anything else is built, and the
  // transports get pointers to the ICE transports above them. Destruction runs backwards:
  // listeners disconnect first, then the DTLS transports go while the ICE transports they use
  // still exist.
  rtc::ScopedFakeClock clock_;
  FakeIceTransport ice_a_{"audio", 1};
  FakeIceTransport ice_b_{"audio", 1};
  FakeIceLink link_{&ice_a_, &ice_b_};
  DtlsTransport a_;
  DtlsTransport b_;
  TransportListener listen_a_;
  TransportListener listen_b_;

 private:
  // Generated once: key generation is the slow part of a handshake test.
  static rtc::scoped_refptr<rtc::RTCCertificate>* cert_a_;
  static rtc::scoped_refptr<rtc::RTCCertificate>* cert_b_;
  static rtc::scoped_refptr<rtc::RTCCertificate>* cert_c_;
};

rtc::scoped_refptr<rtc::RTCCertificate>* DtlsTransportTest::cert_a_;
rtc::scoped_refptr<rtc::RTCCertificate>* DtlsTransportTest::cert_b_;
rtc::scoped_refptr<rtc::RTCCertificate>* DtlsTransportTest::cert_c_;

TEST_F(DtlsTransportTest, WithoutCertificatePacketsPassBothWaysUnchanged) {
  // With no certificate set there is no handshake to wait for, so writable and receiving follow
  // ICE directly.
  ice_a_.SetWritable(true);
  ice_a_.SetReceiving(true);
  EXPECT_TRUE(a_.writable());
  EXPECT_TRUE(a_.receiving());
  EXPECT_EQ(1, listen_a_.writable_changes);
  // Its own on becoming writable, then the ICE transport's passed on.
  EXPECT_EQ(2, listen_a_.ready_to_send);
  EXPECT_EQ(1, listen_a_.receiving_changes);

  // Any bytes, any flags: they go down as they are, with flags 0.
  const std::string packet = "\x16 not really a record";
  EXPECT_EQ(static_cast<int>(packet.size()),
            a_.SendPacket(packet.data(), packet.size(), rtc::PacketOptions(),
                          rtc::PF_SRTP_BYPASS));
  ASSERT_EQ(1u, ice_a_.sent().size());
  EXPECT_EQ(packet, ice_a_.sent()[0].bytes);
  EXPECT_EQ(0, ice_a_.sent()[0].flags);
  ice_a_.InjectPacket(packet.data(), packet.size(), rtc::PacketTime(),
                      rtc::PF_SRTP_BYPASS);
  ASSERT_EQ(1u, listen_a_.reads.size());
  EXPECT_EQ(packet, listen_a_.reads[0].bytes);
  // The packet was injected with PF_SRTP_BYPASS, yet arrives with 0: without DTLS there is nothing
  // to bypass.
  EXPECT_EQ(0, listen_a_.reads[0].flags);

  // A failing ICE send is reported as it is.
  ice_a_.FailSends(107);
  EXPECT_EQ(-1, a_.SendPacket("x", 1, rtc::PacketOptions(), 0));
  EXPECT_EQ(107, a_.GetError());
  ice_a_.SetWritable(false);
  EXPECT_FALSE(a_.writable());
  // A pass-through never enters the DTLS states, whatever ICE does.
  EXPECT_EQ(DTLS_TRANSPORT_NEW, a_.dtls_state());
}

TEST_F(DtlsTransportTest, HandshakeGivesBothSidesTheSameSuiteAndKeys) {
  Connect();
  EXPECT_EQ((std::vector<DtlsTransportState>{DTLS_TRANSPORT_CONNECTING,
                                             DTLS_TRANSPORT_CONNECTED}),
            listen_a_.states);
  EXPECT_EQ(listen_a_.states, listen_b_.states);
  EXPECT_TRUE(a_.writable());
  EXPECT_TRUE(b_.writable());
  // One here, against two in the pass-through test: ICE became ready while the handshake was still
  // open, and that signal isn't passed on. What is counted is the transport's own, on becoming
  // writable.
  EXPECT_EQ(1, listen_a_.ready_to_send);
  EXPECT_EQ(1, listen_a_.writable_changes);

  int suite_a = 0, suite_b = 0;
  ASSERT_TRUE(a_.GetSrtpCryptoSuite(&suite_a));
  ASSERT_TRUE(b_.GetSrtpCryptoSuite(&suite_b));
  // The two sides are compared with each other, not with a fixed suite, so a change in preference
  // doesn't break the test. Ruling out the invalid value keeps two unset results from passing.
  EXPECT_EQ(suite_a, suite_b);
  EXPECT_NE(rtc::kSrtpInvalidCryptoSuite, suite_a);
  int cipher_a = 0, cipher_b = 0;
  ASSERT_TRUE(a_.GetSslCipherSuite(&cipher_a));
  ASSERT_TRUE(b_.GetSslCipherSuite(&cipher_b));
  EXPECT_EQ(cipher_a, cipher_b);
  const std::string keys = ExportKeys(&a_);
  ASSERT_EQ(kKeyingLength, keys.size());
  EXPECT_EQ(keys, ExportKeys(&b_));

  // Each side sees the other's certificate.
  std::unique_ptr<rtc::SSLCertificate> seen = a_.GetRemoteSSLCertificate();
  ASSERT_TRUE(seen);
  EXPECT_EQ(cert_b()->ssl_certificate().ToPEMString(), seen->ToPEMString());

  // Application data goes through DTLS, SRTP around it, in both directions.
  const std::string data = "application data";
  EXPECT_EQ(static_cast<int>(data.size()),
            a_.SendPacket(data.data(), data.size(), rtc::PacketOptions(), 0));
  // The last packet handed to ICE differs from the plaintext, so it went out as a record. The SRTP
  // packet below must reach ICE byte for byte.
  EXPECT_NE(data, ice_a_.sent().back().bytes);
  const std::string srtp = RtpLike(100);
  EXPECT_EQ(100, b_.SendPacket(srtp.data(), srtp.size(), rtc::PacketOptions(),
                               rtc::PF_SRTP_BYPASS));
  EXPECT_EQ(srtp, ice_b_.sent().back().bytes);
  // Both packets have been waiting in the link, one each way; this delivers them together.
  link_.Pump();
  ASSERT_EQ(1u, listen_b_.reads.size());
  EXPECT_EQ(data, listen_b_.reads[0].bytes);
  EXPECT_EQ(0, listen_b_.reads[0].flags);
  ASSERT_EQ(1u, listen_a_.reads.size());
  EXPECT_EQ(srtp, listen_a_.reads[0].bytes);
  EXPECT_EQ(rtc::PF_SRTP_BYPASS, listen_a_.reads[0].flags);
}

TEST_F(DtlsTransportTest, SendsByStateAndFlag) {
  // Just a is set up at first, so it can be held in NEW and then in CONNECTING while sends are
  // tried.
  SetUpA();
  const std::string srtp = RtpLike(100);
  EXPECT_EQ(-1, a_.SendPacket(srtp.data(), srtp.size(), rtc::PacketOptions(),
                              rtc::PF_SRTP_BYPASS))
      << "sent before the handshake started";
  ice_a_.SetWritable(true);
  ASSERT_EQ(DTLS_TRANSPORT_CONNECTING, a_.dtls_state());
  EXPECT_EQ(-1, a_.SendPacket(srtp.data(), srtp.size(), rtc::PacketOptions(),
                              rtc::PF_SRTP_BYPASS));
  EXPECT_EQ(-1, a_.SendPacket("data", 4, rtc::PacketOptions(), 0));
  EXPECT_FALSE(a_.writable());

  // a's ClientHello is still waiting in the link, so b can be set up this late and the same
  // handshake completes.
  SetUpB();
  ice_b_.SetWritable(true);
  link_.Pump();
  ASSERT_EQ(DTLS_TRANSPORT_CONNECTED, a_.dtls_state());

  // `result` is what SendPacket() must return, and `sent_as_is` whether ICE gets the very same
  // bytes. The latter isn't looked at when the send is refused.
  struct Case {
    const char* name;
    std::string packet;
    int flags;
    int result;
    bool sent_as_is;
  };
  // With the bypass flag a packet must look like RTP: 0x80 passes, while 0x17 is 23, the DTLS
  // content type for application data. The length limit is the 12-byte RTP header, so 11 is
  // refused and 12 sent. Without the flag the same 100 bytes are encrypted, and the result is
  // still the plaintext size, 100.
  const Case cases[] = {
      {"RTP-looking around DTLS", RtpLike(100), rtc::PF_SRTP_BYPASS, 100, true},
      {"a DTLS-looking first byte is not SRTP", RtpLike(100, 0x17),
       rtc::PF_SRTP_BYPASS, -1, false},
      {"too short for RTP", RtpLike(11), rtc::PF_SRTP_BYPASS, -1, false},
      {"shortest RTP", RtpLike(12), rtc::PF_SRTP_BYPASS, 12, true},
      {"without the flag it is DTLS application data", RtpLike(100), 0, 100,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting from here shows that a refused packet leaves nothing on the wire and an accepted
    // one leaves exactly one packet.
    const size_t sent_before = ice_a_.sent().size();
    EXPECT_EQ(c.result, a_.SendPacket(c.packet.data(), c.packet.size(),
                                      rtc::PacketOptions(), c.flags));
    if (c.result < 0) {
      EXPECT_EQ(sent_before, ice_a_.sent().size());
      continue;
    }
    ASSERT_EQ(sent_before + 1, ice_a_.sent().size());
    // The bypass flag is meant for the DTLS layer and must not reach ICE.
    EXPECT_EQ(0, ice_a_.sent().back().flags);
    EXPECT_EQ(c.sent_as_is, ice_a_.sent().back().bytes == c.packet);
  }
}

TEST_F(DtlsTransportTest, ReceivedNonDtlsPacketsByState) {
  // Created before the first packet, since a drop during the handshake shows up only in the log.
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  SetUpA();
  const std::string srtp = RtpLike(100);
  ice_a_.SetWritable(true);
  ice_a_.InjectPacket(srtp.data(), srtp.size());
  EXPECT_TRUE(log.Contains("Received non-DTLS packet before DTLS complete."));

  SetUpB();
  ice_b_.SetWritable(true);
  link_.Pump();
  ASSERT_EQ(DTLS_TRANSPORT_CONNECTED, a_.dtls_state());
  // The length is given because the text starts with a zero byte: 1 + 15 = 16, without the
  // terminator. That first byte fits neither DTLS nor RTP.
  ice_a_.InjectPacket("\x00 STUN-ish bytes", 16);
  EXPECT_TRUE(log.Contains("Received unexpected non-DTLS packet."));
  // The next packet must produce the same line again, so the earlier one is cleared away.
  log.Clear();
  ice_a_.InjectPacket(nullptr, 0);  // Nothing to look at, nothing read.
  EXPECT_TRUE(log.Contains("Received unexpected non-DTLS packet."));
  EXPECT_TRUE(listen_a_.reads.empty());
  ice_a_.InjectPacket(srtp.data(), srtp.size());
  ASSERT_EQ(1u, listen_a_.reads.size());
  EXPECT_EQ(rtc::PF_SRTP_BYPASS, listen_a_.reads[0].flags);
  // Receiving follows ICE only now that DTLS is connected.
  ice_a_.SetReceiving(true);
  EXPECT_TRUE(a_.receiving());
}

TEST_F(DtlsTransportTest, ReceivingWaitsForTheHandshake) {
  // A certificate alone makes DTLS active. From then on the ICE receiving state is held back,
  // whereas a pass-through would report it at once.
  ASSERT_TRUE(a_.SetLocalCertificate(cert_a()));
  ice_a_.SetReceiving(true);
  EXPECT_FALSE(a_.receiving());
  EXPECT_EQ(0, listen_a_.receiving_changes);
}

// Received packets that look like DTLS reach the adapter only as whole
// records; the handshake goes on regardless of the refused ones.
TEST_F(DtlsTransportTest, RecordWalkPassesWholeRecordsOnly) {
  SetUpA();
  SetUpB();
  ice_b_.SetWritable(true);
  ice_a_.SetWritable(true);  // a's ClientHello waits in the link.
  ASSERT_EQ(DTLS_TRANSPORT_CONNECTING, a_.dtls_state());

  // `passed_on` is true when the packet consists of whole records and so reaches the adapter.
  struct Case {
    const char* name;
    std::string packet;
    bool passed_on;
  };
  // A record takes 13 bytes plus its length field, and the last one must end exactly where the
  // packet does. Record(22, 1, 0) needs 14 bytes but has 13. After Record(23, 2, 2), which takes
  // 15, neither 5 nor 12 leftover bytes make a header. The last case adds up: 16 + 17 = 33.
  const Case cases[] = {
      {"13 bytes whose record length says 1", Record(22, 1, 0), false},
      {"a body shorter than its length field", Record(22, 5, 3), false},
      {"a whole record and stray bytes", Record(23, 2, 2) + "abcde", false},
      {"a whole record and a short header",
       Record(23, 2, 2) + Record(23, 0, 0).substr(0, 12), false},
      {"an empty record", Record(21, 0, 0), true},
      {"two whole records", Record(22, 3, 3) + Record(23, 4, 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sink for each case, so a refusal logged earlier can't count for this one.
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    ice_a_.InjectPacket(c.packet.data(), c.packet.size());
    EXPECT_EQ(!c.passed_on, log.Contains("Jingle:DtlsTransport[audio|1|__|]: "
                                         "Failed to handle DTLS packet."));
    // A refused packet is dropped without failing the transport, so a stray datagram can't end a
    // handshake.
    EXPECT_EQ(DTLS_TRANSPORT_CONNECTING, a_.dtls_state());
  }
  // The records that reached the adapter were dropped there; the handshake
  // completes as if nothing had come in.
  link_.Pump();
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTED, a_.dtls_state());
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTED, b_.dtls_state());
}

// A ClientHello before b knows its role or the peer's fingerprint makes b
// the server; b becomes CONNECTED only once the digest arrives and matches.
TEST_F(DtlsTransportTest, EarlyClientHelloWaitsForTheRemoteDigest) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  SetUpA();
  // A certificate but no fingerprint: DTLS is active, yet there is no adapter that could take the
  // ClientHello.
  ASSERT_TRUE(b_.SetLocalCertificate(cert_b()));
  ice_a_.SetWritable(true);  // a sends its ClientHello; b's ICE is not
  link_.Pump();              // writable yet.
  EXPECT_TRUE(log.Contains("Caching DTLS ClientHello packet until DTLS is "
                           "started."));
  rtc::SSLRole role;
  ASSERT_TRUE(b_.GetSslRole(&role));
  // The role changed when the hello arrived, before any handshake. The state stays NEW because b's
  // ICE can't send yet.
  EXPECT_EQ(rtc::SSL_SERVER, role);
  EXPECT_EQ(DTLS_TRANSPORT_NEW, b_.dtls_state());

  ice_b_.SetWritable(true);
  // Checked before the next pump: becoming writable is what feeds the cached hello to the adapter,
  // not another packet from a.
  EXPECT_TRUE(log.Contains("Handling cached DTLS ClientHello packet."));
  link_.Pump();
  // a has checked b's certificate and is connected; b has not checked a's.
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTED, a_.dtls_state());
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTING, b_.dtls_state());
  EXPECT_FALSE(b_.writable());
  // The messages have all been exchanged, but keys, suite and SRTP stay locked until the peer's
  // certificate has been checked against a digest.
  EXPECT_EQ("", ExportKeys(&b_));
  int suite;
  EXPECT_FALSE(b_.GetSrtpCryptoSuite(&suite));
  const std::string srtp = RtpLike(100);
  EXPECT_EQ(-1, b_.SendPacket(srtp.data(), srtp.size(), rtc::PacketOptions(),
                              rtc::PF_SRTP_BYPASS));
  // What a sends meanwhile cannot be read by b yet, and does not upset it.
  for (int i = 0; i < 3; ++i)
    a_.SendPacket("early data", 10, rtc::PacketOptions(), 0);
  // Sent straight through a's ICE transport, so it reaches b as a plain RTP-looking packet while b
  // is still CONNECTING.
  ice_a_.SendPacket(srtp.data(), srtp.size(), rtc::PacketOptions(), 0);
  link_.Pump();
  EXPECT_TRUE(listen_b_.reads.empty());
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTING, b_.dtls_state());
  // b's adapter doesn't read application data while it waits for the digest, so the queue in front
  // of it fills up and later packets are lost.
  EXPECT_TRUE(log.Contains("Failed to write packet to queue."));

  // The digest arrives: handed to the adapter, which opens.
  log.Clear();
  EXPECT_TRUE(TrustPeer(&b_, cert_a()));
  // That line belongs to creating an adapter. Its absence shows that the digest went to the
  // existing one and the handshake wasn't started over.
  EXPECT_FALSE(log.Contains("DTLS setup complete."));
  link_.Pump();
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTED, b_.dtls_state());
  EXPECT_TRUE(b_.writable());
  EXPECT_EQ(ExportKeys(&a_), ExportKeys(&b_));
  // Needed next to the equality above, which would also hold for two failed exports, both being
  // empty.
  EXPECT_NE("", ExportKeys(&b_));
  // The one packet the adapter held back is read now; the rest were lost.
  ASSERT_FALSE(listen_b_.reads.empty());
  EXPECT_EQ("early data", listen_b_.reads[0].bytes);
}

TEST_F(DtlsTransportTest, EarlyClientHelloFromTheWrongPeerFails) {
  SetUpA();
  ASSERT_TRUE(b_.SetLocalCertificate(cert_b()));
  ice_a_.SetWritable(true);
  link_.Pump();
  ice_b_.SetWritable(true);
  link_.Pump();
  ASSERT_EQ(DTLS_TRANSPORT_CONNECTING, b_.dtls_state());

  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  // b already holds a's certificate, so the digest is compared during this call: it returns false
  // and the state is FAILED without another pump.
  EXPECT_FALSE(TrustPeer(&b_, cert_c()));
  EXPECT_TRUE(log.Contains("Couldn't set DTLS certificate digest."));
  EXPECT_EQ(DTLS_TRANSPORT_FAILED, b_.dtls_state());
  EXPECT_FALSE(b_.writable());
  EXPECT_EQ("", ExportKeys(&b_));
}

TEST_F(DtlsTransportTest, OfTwoEarlyClientHellosTheLaterIsAnswered) {
  // A second client c, whose ClientHello comes after a's.
  FakeIceTransport ice_c("audio", 1);
  DtlsTransport c(&ice_c, CryptoOptions());
  // Both links end at ice_b_, so b hears a and c over the same transport, as it might with two
  // remote endpoints.
  FakeIceLink link_c(&ice_c, &ice_b_);
  SetUpA();
  ASSERT_TRUE(c.SetLocalCertificate(cert_c()));
  ASSERT_TRUE(TrustPeer(&c, cert_b()));
  ASSERT_TRUE(b_.SetLocalCertificate(cert_b()));
  ice_a_.SetWritable(true);
  link_.Pump();
  ice_c.SetWritable(true);
  // c's hello takes the place of a's in b's cache, which is pumped here while b still isn't
  // writable.
  link_c.Pump();
  link_.Drop(&ice_b_);  // b answers only c.
  // The digest is that of c's certificate, so b can connect only if it answered the later hello;
  // a's certificate wouldn't match.
  ASSERT_TRUE(TrustPeer(&b_, cert_c()));
  ice_b_.SetWritable(true);
  link_c.Pump();
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTED, b_.dtls_state());
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTED, c.dtls_state());
  EXPECT_EQ(ExportKeys(&c), ExportKeys(&b_));
}

TEST_F(DtlsTransportTest, EarlyClientHelloIsDroppedOrDiscardedAsClient) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  SetUpA();
  // Anything but a ClientHello is dropped while b has no adapter yet.
  ASSERT_TRUE(b_.SetLocalCertificate(cert_b()));
  // A well-formed handshake record, but its body is filled with 0x02, and a ClientHello has
  // message type 1 there. So it is refused for its content, not its length.
  const std::string not_hello = Record(22, 20, 20);
  ice_b_.InjectPacket(not_hello.data(), not_hello.size());
  ice_b_.InjectPacket(nullptr, 0);
  EXPECT_TRUE(log.Contains("Packet received before we know if we are doing "
                           "DTLS or not."));
  EXPECT_TRUE(log.Contains("Not a DTLS ClientHello packet; dropping."));

  // Set up as a client before its ICE is writable, b keeps the hello but
  // throws it away when its own handshake starts.
  ASSERT_TRUE(b_.SetSslRole(rtc::SSL_CLIENT));
  ASSERT_TRUE(TrustPeer(&b_, cert_a()));
  ice_a_.SetWritable(true);
  link_.Pump();
  EXPECT_TRUE(log.Contains("Packet received before DTLS started."));
  EXPECT_TRUE(log.Contains("Caching DTLS ClientHello packet"));
  ice_b_.SetWritable(true);
  EXPECT_TRUE(log.Contains("Jingle:DtlsTransport[audio|1|__|]: Discarding "
                           "cached DTLS ClientHello packet because we don't "
                           "have the server role."));
  EXPECT_FALSE(log.Contains("Handling cached DTLS ClientHello packet."));
  // Throwing the hello away doesn't stop b, which goes on with its own handshake as client.
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTING, b_.dtls_state());
}

TEST_F(DtlsTransportTest, WrongFingerprintEndsFailed) {
  ASSERT_TRUE(a_.SetLocalCertificate(cert_a()));
  ASSERT_TRUE(b_.SetLocalCertificate(cert_b()));
  ASSERT_TRUE(b_.SetSslRole(rtc::SSL_SERVER));
  // b presents its own certificate while a expects c's, so the check fails on a's side alone; b's
  // expectation of a is correct.
  ASSERT_TRUE(TrustPeer(&a_, cert_c()));
  ASSERT_TRUE(TrustPeer(&b_, cert_a()));
  ice_b_.SetWritable(true);
  ice_a_.SetWritable(true);
  link_.Pump();
  EXPECT_EQ(DTLS_TRANSPORT_FAILED, a_.dtls_state());
  // Just ruled out as connected: the test leaves open how far b gets once a gives up.
  EXPECT_NE(DTLS_TRANSPORT_CONNECTED, b_.dtls_state());
  EXPECT_FALSE(a_.writable());
  EXPECT_EQ(1, listen_a_.handshake_errors);
  EXPECT_EQ("", ExportKeys(&a_));
}

TEST_F(DtlsTransportTest, RemoteFingerprintRules) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  std::unique_ptr<rtc::SSLFingerprint> fp_b = Sha256Of(cert_b());
  // Points into fp_b, which therefore has to live until the last use below.
  const uint8_t* digest = fp_b->digest.cdata();
  const size_t size = fp_b->digest.size();

  // Without a certificate of its own the transport stays a pass-through.
  EXPECT_FALSE(a_.SetRemoteFingerprint("sha-256", digest, size));
  EXPECT_TRUE(log.Contains("Can't set DTLS remote settings in this state."));
  // An empty algorithm means that the peer offers no DTLS. That is accepted here because this side
  // has no certificate either.
  EXPECT_TRUE(a_.SetRemoteFingerprint("", nullptr, 0));
  EXPECT_TRUE(log.Contains("Other side didn't support DTLS."));
  EXPECT_FALSE(a_.IsDtlsActive());

  // With one, a peer without DTLS is a downgrade and is refused.
  ASSERT_TRUE(a_.SetLocalCertificate(cert_a()));
  log.Clear();
  EXPECT_FALSE(a_.SetRemoteFingerprint("", nullptr, 0));
  EXPECT_TRUE(a_.IsDtlsActive());
  EXPECT_FALSE(log.Contains("Other side didn't support DTLS.\n"));

  EXPECT_TRUE(a_.SetRemoteFingerprint("sha-256", digest, size));
  EXPECT_TRUE(log.Contains("DTLS setup complete."));
  // Repeating the same digest succeeds and changes nothing, so applying a description twice is
  // harmless.
  EXPECT_TRUE(a_.SetRemoteFingerprint("sha-256", digest, size));
  EXPECT_TRUE(log.Contains("Ignoring identical remote DTLS fingerprint"));

  // A digest the adapter cannot use fails the transport.
  DtlsTransport other(&ice_b_, CryptoOptions());
  ASSERT_TRUE(other.SetLocalCertificate(cert_b()));
  // One byte short: 31 instead of the 32 of a SHA-256 digest. The call returns false and the state
  // goes to FAILED at once, with no handshake begun.
  EXPECT_FALSE(other.SetRemoteFingerprint("sha-256", digest, size - 1));
  EXPECT_EQ(DTLS_TRANSPORT_FAILED, other.dtls_state());
}

TEST_F(DtlsTransportTest, ChangedFingerprintAfterTheHandshakeStartsAgain) {
  Connect();
  // Forgets CONNECTING and CONNECTED from Connect(), so the comparison below covers just the
  // restart.
  listen_a_.states.clear();
  std::unique_ptr<rtc::SSLFingerprint> fp_c = Sha256Of(cert_c());
  EXPECT_TRUE(a_.SetRemoteFingerprint("sha-256", fp_c->digest.cdata(),
                                      fp_c->digest.size()));
  // ICE is writable, so the new adapter starts at once.
  EXPECT_EQ((std::vector<DtlsTransportState>{DTLS_TRANSPORT_NEW,
                                             DTLS_TRANSPORT_CONNECTING}),
            listen_a_.states);
  EXPECT_FALSE(a_.writable());
  // The keys of the first session must not outlive the digest they were checked against.
  EXPECT_EQ("", ExportKeys(&a_));
}

TEST_F(DtlsTransportTest, CertificateRoleAndVersionRules) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  EXPECT_TRUE(a_.SetLocalCertificate(nullptr));
  EXPECT_TRUE(log.Contains("NULL DTLS identity supplied. Not doing DTLS"));
  EXPECT_FALSE(a_.IsDtlsActive());
  // The version limit can be moved freely while DTLS is inactive; once a certificate is set, the
  // same call is refused further down.
  EXPECT_TRUE(a_.SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_DTLS_10));
  EXPECT_TRUE(a_.SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_DTLS_12));

  EXPECT_TRUE(a_.SetLocalCertificate(cert_a()));
  EXPECT_TRUE(a_.IsDtlsActive());
  EXPECT_EQ(cert_a(), a_.GetLocalCertificate());
  // Setting the same certificate again counts as success; a different one is refused and the first
  // stays in place.
  EXPECT_TRUE(a_.SetLocalCertificate(cert_a()));
  EXPECT_TRUE(log.Contains("Ignoring identical DTLS identity"));
  EXPECT_FALSE(a_.SetLocalCertificate(cert_b()));
  EXPECT_TRUE(log.Contains("Can't change DTLS local identity in this state"));
  EXPECT_EQ(cert_a(), a_.GetLocalCertificate());
  EXPECT_FALSE(a_.SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_DTLS_10));
  EXPECT_TRUE(log.Contains("Not changing max. protocol version while DTLS is "
                           "negotiating"));

  // The role may change until the adapter exists.
  rtc::SSLRole role;
  ASSERT_TRUE(a_.GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_CLIENT, role);
  EXPECT_TRUE(a_.SetSslRole(rtc::SSL_SERVER));
  EXPECT_TRUE(a_.SetSslRole(rtc::SSL_CLIENT));
  // This creates the adapter. From here on, repeating the current role is accepted, but switching
  // it is refused and leaves the role as it was.
  ASSERT_TRUE(TrustPeer(&a_, cert_b()));
  EXPECT_TRUE(a_.SetSslRole(rtc::SSL_CLIENT));
  EXPECT_FALSE(a_.SetSslRole(rtc::SSL_SERVER));
  EXPECT_TRUE(log.Contains("SSL Role can't be reversed after the session is "
                           "setup."));
  ASSERT_TRUE(a_.GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_CLIENT, role);
}

TEST_F(DtlsTransportTest, HandshakeTimeoutFollowsTheIceRoundTrip) {
  struct Case {
    std::optional<int> rtt;
    std::string line;
  };
  // The timeout is twice the round trip, held between 50 and 3000. So 10 gives 20, raised to 50;
  // 700 gives 1400; 1499 and 1500 sit on either side of the upper limit with 2998 and 3000; 9000
  // is cut to 3000. With no estimate the default remains.
  const Case cases[] = {
      {10, "configuring DTLS handshake timeout 50 based on ICE RTT 10"},
      {700, "configuring DTLS handshake timeout 1400 based on ICE RTT 700"},
      {1499, "configuring DTLS handshake timeout 2998 based on ICE RTT 1499"},
      {1500, "configuring DTLS handshake timeout 3000 based on ICE RTT 1500"},
      {9000, "configuring DTLS handshake timeout 3000 based on ICE RTT 9000"},
      {std::nullopt, "no RTT estimate - using default DTLS handshake timeout"},
  };
  std::unique_ptr<rtc::SSLFingerprint> fp_b = Sha256Of(cert_b());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FakeIceTransport ice("video", 2);
    ice.set_rtt(c.rtt);
    DtlsTransport transport(&ice, CryptoOptions());
    ASSERT_TRUE(transport.SetLocalCertificate(cert_a()));
    ASSERT_TRUE(transport.SetRemoteFingerprint(
        "sha-256", fp_b->digest.cdata(), fp_b->digest.size()));
    // Opened after the setup, so it holds just what becoming writable logs, which is when the
    // timeout is chosen.
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    ice.SetWritable(true);
    // Compares the whole line, prefix included, and wants it exactly once, so the timeout isn't
    // configured twice in one start.
    EXPECT_EQ(1, log.CountExact("Jingle:DtlsTransport[video|2|__|]: " +
                                c.line));
  }
}

TEST_F(DtlsTransportTest, DescriptionShowsNameComponentStatesAndCallId) {
  struct Case {
    bool receiving;
    bool writable;
    std::string call_id;
    std::string text;
  };
  // After name and component come two places, R for receiving and W for writable, each an
  // underscore when off, then the call id. No certificate is set, so both simply mirror ICE.
  const Case cases[] = {
      {true, false, "", "DtlsTransport[audio|1|R_|]"},
      {false, true, "", "DtlsTransport[audio|1|_W|]"},
      {true, true, "call-7", "DtlsTransport[audio|1|RW|call-7]"},
      {false, false, "", "DtlsTransport[audio|1|__|]"},
  };
  for (const Case& c : cases) {
    FakeIceTransport ice("audio", 1);
    DtlsTransport transport(&ice, CryptoOptions());
    ice.SetReceiving(c.receiving);
    ice.SetWritable(c.writable);
    transport.SetCallId(c.call_id);
    EXPECT_EQ(c.text, transport.ToString());
  }
  EXPECT_EQ("audio 1", a_.debug_name());
  EXPECT_EQ("audio", a_.transport_name());
  EXPECT_EQ(1, a_.component());
  EXPECT_EQ(&ice_a_, a_.ice_transport());
  // Through the packet-transport interface both layers answer themselves.
  rtc::PacketTransportInternal* dtls = &a_;
  rtc::PacketTransportInternal* ice = &ice_a_;
  EXPECT_EQ(dtls, dtls->GetInternal());
  EXPECT_EQ(ice, ice->GetInternal());
}

TEST_F(DtlsTransportTest, SentPacketsAndReadyToSendAreForwarded) {
  int sent = 0, ready = 0;
  // Signals can only be connected to a has_slots object, so the counts sit behind pointers in one.
  // They must be set before connecting, because the slots use them unchecked.
  struct Counter : sigslot::has_slots<> {
    int* sent;
    int* ready;
    void OnSent(rtc::PacketTransportInternal*, const rtc::SentPacket&) {
      ++*sent;
    }
    void OnReady(rtc::PacketTransportInternal*) { ++*ready; }
  } counter;
  counter.sent = &sent;
  counter.ready = &ready;
  a_.SignalSentPacket.connect(&counter, &Counter::OnSent);
  a_.SignalReadyToSend.connect(&counter, &Counter::OnReady);
  // Makes DTLS active without connecting it, so the transport isn't writable and has to keep the
  // ICE signal below to itself.
  ASSERT_TRUE(a_.SetLocalCertificate(cert_a()));
  ice_a_.SignalReadyToSend(&ice_a_);
  EXPECT_EQ(0, ready) << "ready to send while not writable";
  rtc::PacketOptions options;
  options.packet_id = 9;
  // Sent on the ICE transport directly: its sent-packet signal is passed on even though the DTLS
  // transport isn't writable, unlike ready-to-send.
  ice_a_.SendPacket("x", 1, options, 0);
  EXPECT_EQ(1, sent);
}

}  // namespace
}  // namespace cricket
