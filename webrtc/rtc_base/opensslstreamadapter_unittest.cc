/*
 * Joins two adapters by an in-memory link on one thread and checks how sessions open, carry data,
 * fail and close. A write lands in the peer's queue at once, but the SE_READ that announces it is
 * posted, so a handshake advances only while PumpUntil or ProcessMessages runs the thread's queue.
 * MakePair builds both ends, the test then applies digests and other settings, Start begins the
 * handshakes and BothConnected pumps until they complete. Endpoint records what its adapter
 * signalled, for the tests to compare.
 */
#include "webrtc/rtc_base/opensslstreamadapter.h"

#include <deque>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/sslfingerprint.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

// The exporter label that DTLS-SRTP defines; both ends must use the same one to get equal keys.
const char kExporterLabel[] = "EXTRACTOR-dtls_srtp";

// Runs the current thread's queue until |done| or |timeout_ms| pass.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  const int64_t end = TimeMillis() + timeout_ms;
  // The condition is tested before any pumping and not again once it holds. Tests rely on this
  // when the condition itself performs a Read, which consumes data.
  while (!done()) {
    if (TimeMillis() > end)
      return false;
    // Short slices let the condition be tested again soon after a message or timer has run.
    Thread::Current()->ProcessMessages(5);
  }
  return true;
}

// One end of an in-memory link. Datagram mode keeps packet boundaries (a
// read takes one packet, cut to the buffer); stream mode is a byte pipe.
class LoopbackStream : public StreamInterface {
 public:
  explicit LoopbackStream(bool datagram) : datagram_(datagram) {}
  // Keeps the surviving end from writing into a destroyed stream. Its later writes report success
  // and vanish.
  ~LoopbackStream() override {
    if (peer_)
      peer_->peer_ = nullptr;
  }

  void Connect(LoopbackStream* peer) { peer_ = peer; }
  // The next |count| writes vanish.
  void DropNextWrites(int count) { drops_ = count; }
  void set_state(StreamState state) { state_ = state; }
  int writes() const { return writes_; }

  StreamState GetState() const override { return state_; }
  StreamResult Read(void* buffer, size_t len, size_t* read,
                    int*) override {
    // Comes before the inbox check, so packets still queued at the close can no longer be read.
    if (state_ == SS_CLOSED)
      return SR_EOS;
    if (inbox_.empty())
      return SR_BLOCK;
    std::string& front = inbox_.front();
    size_t n = std::min(len, front.size());
    memcpy(buffer, front.data(), n);
    // With 1300 bytes queued and a buffer of 1000, datagram mode loses the other 300, while stream
    // mode keeps them for the next read.
    if (datagram_ || n == front.size())
      inbox_.pop_front();
    else
      front.erase(0, n);
    if (read)
      *read = n;
    return SR_SUCCESS;
  }
  StreamResult Write(const void* data, size_t len, size_t* written,
                     int*) override {
    // Blocked writes are not counted, so writes() gives the accepted ones, including those that
    // are then dropped.
    if (state_ != SS_OPEN)
      return SR_BLOCK;
    ++writes_;
    if (written)
      *written = len;
    // As on a real network, the writer cannot tell that the packet was lost.
    if (drops_ > 0 || !peer_) {
      --drops_;
      return SR_SUCCESS;
    }
    peer_->inbox_.emplace_back(static_cast<const char*>(data), len);
    // Posted rather than signalled directly, so the peer reacts from the message queue and not
    // from inside this write.
    peer_->PostEvent(SE_READ, 0);
    return SR_SUCCESS;
  }
  // The other end is not told; it learns of the close only through the session's closing alert.
  void Close() override { state_ = SS_CLOSED; }

 private:
  const bool datagram_;
  LoopbackStream* peer_ = nullptr;
  std::deque<std::string> inbox_;
  StreamState state_ = SS_OPEN;
  int drops_ = 0;
  int writes_ = 0;
};

// An adapter over one end of a link, with what it signalled.
class Endpoint : public sigslot::has_slots<> {
 public:
  // stream_ is declared before adapter_ and so is initialised first, which passing it to Create
  // depends on.
  Endpoint(const std::string& name, bool datagram, KeyType key_type)
      : stream_(new LoopbackStream(datagram)),
        adapter_(SSLStreamAdapter::Create(stream_)) {
    adapter_->SignalEvent.connect(this, &Endpoint::OnEvent);
    adapter_->SignalSSLHandshakeError.connect(this,
                                              &Endpoint::OnHandshakeError);
    identity_ = SSLIdentity::Generate(name, KeyParams(key_type));
    adapter_->SetMode(datagram ? SSL_MODE_DTLS : SSL_MODE_TLS);
  }

  // Hands over a reference and keeps identity_, because the other endpoint's TrustPeer computes
  // the fingerprint from it.
  void GiveIdentity() { adapter_->SetIdentity(identity_->GetReference()); }
  // Takes the digest straight from the peer's identity, in the role that signalling would play. A
  // failed ASSERT leaves only this method, not the calling test.
  void TrustPeer(const Endpoint& peer) {
    std::unique_ptr<SSLFingerprint> fp =
        SSLFingerprint::Create("sha-256", peer.identity_.get());
    ASSERT_TRUE(adapter_->SetPeerCertificateDigest(
        fp->algorithm, fp->digest.cdata(), fp->digest.size()));
  }
  std::string Export() {
    uint8_t key[60];
    if (!adapter_->ExportKeyingMaterial(kExporterLabel, nullptr, 0, false, key,
                                        sizeof(key))) {
      return "";
    }
    return std::string(reinterpret_cast<char*>(key), sizeof(key));
  }

  // Combined flags count as one event: SE_OPEN | SE_READ | SE_WRITE adds one entry to events_ and
  // one to opens_.
  void OnEvent(StreamInterface*, int events, int error) {
    events_.push_back(events);
    if (events & SE_OPEN)
      ++opens_;
    if (events & SE_CLOSE)
      close_error_ = error;
  }
  void OnHandshakeError(SSLHandshakeError error) {
    handshake_errors_.push_back(error);
  }

  LoopbackStream* stream_;  // Owned by the adapter.
  std::unique_ptr<SSLStreamAdapter> adapter_;
  std::unique_ptr<SSLIdentity> identity_;
  std::vector<int> events_;
  int opens_ = 0;
  int close_error_ = 0;  // 0 while no SE_CLOSE arrived.
  std::vector<SSLHandshakeError> handshake_errors_;
};

class SSLStreamAdapterPairTest : public testing::Test {
 protected:
  void SetUp() override { InitializeSSL(); }

  // Only the server sets a role, through the default argument of SetServerRole; the client keeps
  // the adapter's initial SSL_CLIENT. No digests are set, so each test decides when the ends trust
  // each other.
  void MakePair(bool datagram = true, KeyType key_type = KT_ECDSA) {
    client_ = std::make_unique<Endpoint>("client", datagram, key_type);
    server_ = std::make_unique<Endpoint>("server", datagram, key_type);
    client_->stream_->Connect(server_->stream_);
    server_->stream_->Connect(client_->stream_);
    server_->adapter_->SetServerRole();
    client_->GiveIdentity();
    server_->GiveIdentity();
  }
  // The server finds no input yet and waits, which StartSSL reports as 0. The client then sends
  // the first flight, and the rest needs the message queue.
  void Start() {
    ASSERT_EQ(0, server_->adapter_->StartSSL());
    ASSERT_EQ(0, client_->adapter_->StartSSL());
  }
  // Waits for the handshakes, not for verification, so it also succeeds where a digest is still
  // missing.
  bool BothConnected() {
    return PumpUntil([&] {
      return client_->adapter_->IsTlsConnected() &&
             server_->adapter_->IsTlsConnected();
    });
  }

  std::unique_ptr<Endpoint> client_;
  std::unique_ptr<Endpoint> server_;
};

// With both digests set before the start, each certificate is verified inside the handshake, so
// ContinueSSL itself signals the open.
TEST_F(SSLStreamAdapterPairTest, DtlsSrtpHandshakeWithDigestsKnownFirst) {
  MakePair();
  const std::vector<int> suites = {kSrtpAes128CmSha1_80, kSrtpAes128CmSha1_32};
  ASSERT_TRUE(client_->adapter_->SetDtlsSrtpCryptoSuites(suites));
  ASSERT_TRUE(server_->adapter_->SetDtlsSrtpCryptoSuites(suites));
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  // No version is reported until the handshake has completed.
  EXPECT_EQ(-1, client_->adapter_->GetSslVersion());
  Start();
  EXPECT_EQ(-1, client_->adapter_->StartSSL());  // Already started.
  ASSERT_TRUE(BothConnected());
  // The open is announced once, by the step that finished the handshake.
  EXPECT_EQ(1, client_->opens_);
  EXPECT_EQ(1, server_->opens_);
  EXPECT_EQ(SE_OPEN | SE_READ | SE_WRITE, client_->events_.front());
  EXPECT_EQ(SS_OPEN, client_->adapter_->GetState());

  int client_suite = 0, server_suite = 0;
  ASSERT_TRUE(client_->adapter_->GetDtlsSrtpCryptoSuite(&client_suite));
  ASSERT_TRUE(server_->adapter_->GetDtlsSrtpCryptoSuite(&server_suite));
  EXPECT_EQ(client_suite, server_suite);
  EXPECT_TRUE(client_suite == kSrtpAes128CmSha1_80 ||
              client_suite == kSrtpAes128CmSha1_32);
  EXPECT_EQ(SSL_PROTOCOL_DTLS_12, client_->adapter_->GetSslVersion());
  const std::string key = client_->Export();
  ASSERT_EQ(60u, key.size());
  EXPECT_EQ(key, server_->Export());
  uint8_t context_key[16];
  EXPECT_TRUE(client_->adapter_->ExportKeyingMaterial(
      kExporterLabel, reinterpret_cast<const uint8_t*>("ctx"), 3, true,
      context_key, sizeof(context_key)));

  std::unique_ptr<SSLCertificate> peer = client_->adapter_->GetPeerCertificate();
  ASSERT_TRUE(peer);
  EXPECT_EQ(server_->identity_->certificate().ToPEMString(), peer->ToPEMString());

  // Application data both ways, one datagram per write.
  size_t written = 0, read = 0;
  ASSERT_EQ(SR_SUCCESS, client_->adapter_->Write("hello", 5, &written, nullptr));
  char buf[100];
  // Read pulls the packet from the link itself, so the loop only has to repeat it until the record
  // is there.
  ASSERT_TRUE(PumpUntil([&] {
    return server_->adapter_->Read(buf, sizeof(buf), &read, nullptr) ==
           SR_SUCCESS;
  }));
  EXPECT_EQ("hello", std::string(buf, read));
  // The empty write overwrites the 5 left in written by the previous one.
  EXPECT_EQ(SR_SUCCESS, client_->adapter_->Write("", 0, &written, nullptr));
  EXPECT_EQ(0u, written);
}

// kCipherList removes AES-256-GCM and the suites with SHA-256 or SHA-384 MACs, so ECDHE with
// AES-128-GCM comes first. The RSA key then selects 0xC02F.
TEST_F(SSLStreamAdapterPairTest, RsaIdentitiesNegotiateEcdheRsaAesGcm) {
  MakePair(/*datagram=*/true, KT_RSA);
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(BothConnected());
  int cipher = 0;
  ASSERT_TRUE(client_->adapter_->GetSslCipherSuite(&cipher));
  EXPECT_EQ(0xC02F, cipher);
  EXPECT_EQ("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256",
            SSLStreamAdapter::SslCipherSuiteToName(cipher));
}

// Runs the session over a pipe without packet boundaries. The default ECDSA key selects 0xC02B
// where RSA gave 0xC02F.
TEST_F(SSLStreamAdapterPairTest, TlsModeOverAByteStream) {
  MakePair(/*datagram=*/false);
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(BothConnected());
  EXPECT_EQ(SSL_PROTOCOL_TLS_12, client_->adapter_->GetSslVersion());
  int cipher = 0;
  ASSERT_TRUE(server_->adapter_->GetSslCipherSuite(&cipher));
  EXPECT_EQ(0xC02B, cipher);
  EXPECT_EQ("TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256",
            SSLStreamAdapter::SslCipherSuiteToName(cipher));
  EXPECT_EQ(client_->Export(), server_->Export());
}

// DTLS 1.0 signs its handshake with MD5 and SHA-1, which OpenSSL 3 refuses
// at its default security level: such a session fails instead of opening.
TEST_F(SSLStreamAdapterPairTest, Dtls10OnlyFailsCleanly) {
  MakePair();
  client_->adapter_->SetMaxProtocolVersion(SSL_PROTOCOL_DTLS_10);
  server_->adapter_->SetMaxProtocolVersion(SSL_PROTOCOL_DTLS_10);
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  // A nonzero code shows that each failure was signalled with SE_CLOSE and not merely recorded in
  // the adapter.
  ASSERT_TRUE(PumpUntil([&] {
    return client_->close_error_ != 0 && server_->close_error_ != 0;
  }));
  EXPECT_EQ(0, client_->opens_);
  EXPECT_EQ(0, server_->opens_);
}

// Both ends pass the same list, and OpenSSL picks the shared profile that the server ranks first.
// The result therefore depends on the order GetSupportedDtlsSrtpCryptoSuites returns.
TEST_F(SSLStreamAdapterPairTest, GcmProfilesAreNegotiated) {
  MakePair();
  CryptoOptions options;
  options.enable_gcm_crypto_suites = true;
  ASSERT_TRUE(client_->adapter_->SetDtlsSrtpCryptoSuites(
      GetSupportedDtlsSrtpCryptoSuites(options)));
  ASSERT_TRUE(server_->adapter_->SetDtlsSrtpCryptoSuites(
      GetSupportedDtlsSrtpCryptoSuites(options)));
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(BothConnected());
  int suite = 0;
  ASSERT_TRUE(client_->adapter_->GetDtlsSrtpCryptoSuite(&suite));
  EXPECT_EQ(kSrtpAeadAes256Gcm, suite);
}

// Only the server knows its peer's digest. The client stores the certificate during the handshake,
// and its later TrustPeer call checks that stored copy.
TEST_F(SSLStreamAdapterPairTest, DigestArrivingAfterTheHandshakeOpensLater) {
  MakePair();
  server_->TrustPeer(*client_);
  // The awaited message is logged at LS_INFO, so a higher level would miss it.
  kiv_test::CapturingLogSink log(LS_INFO);
  Start();
  ASSERT_TRUE(BothConnected());
  EXPECT_TRUE(log.Contains("Waiting to verify certificate until digest is known."));
  // Connected, but closed to data until the peer is verified.
  EXPECT_EQ(SS_OPENING, client_->adapter_->GetState());
  EXPECT_EQ(0, client_->opens_);
  char buf[10];
  EXPECT_EQ(SR_BLOCK, client_->adapter_->Write("x", 1, nullptr, nullptr));
  EXPECT_EQ(SR_BLOCK, client_->adapter_->Read(buf, sizeof(buf), nullptr, nullptr));

  client_->TrustPeer(*server_);
  EXPECT_EQ(0, client_->opens_);  // Posted: after the call returns.
  EXPECT_EQ(SS_OPEN, client_->adapter_->GetState());
  ASSERT_TRUE(PumpUntil([&] { return client_->opens_ == 1; }));
  EXPECT_EQ(SE_OPEN | SE_READ | SE_WRITE, client_->events_.back());
  EXPECT_EQ(SR_SUCCESS, client_->adapter_->Write("x", 1, nullptr, nullptr));
}

TEST_F(SSLStreamAdapterPairTest, PeerDigestErrors) {
  MakePair();
  kiv_test::CapturingLogSink log(LS_WARNING);
  SSLPeerCertificateDigestError error;
  uint8_t digest[64] = {0};
  SSLStreamAdapter* adapter = client_->adapter_.get();
  // SHA-256 requires 32 bytes, so 20 are refused. Neither refused call stores a digest, so the
  // handshake below runs as if none had been given.
  EXPECT_FALSE(adapter->SetPeerCertificateDigest("sha-256", digest, 20, &error));
  EXPECT_EQ(SSLPeerCertificateDigestError::INVALID_LENGTH, error);
  EXPECT_FALSE(adapter->SetPeerCertificateDigest("sha-3", digest, 32, &error));
  EXPECT_EQ(SSLPeerCertificateDigestError::UNKNOWN_ALGORITHM, error);
  EXPECT_TRUE(log.Contains("Unknown digest algorithm: sha-3"));

  // A wrong digest after the handshake fails the adapter silently.
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(BothConnected());
  EXPECT_FALSE(adapter->SetPeerCertificateDigest("sha-256", digest, 32, &error));
  EXPECT_EQ(SSLPeerCertificateDigestError::VERIFICATION_FAILED, error);
  EXPECT_TRUE(log.Contains("Rejected peer certificate due to mismatched digest."));
  int read_error = 0;
  char buf[10];
  EXPECT_EQ(SR_ERROR, adapter->Read(buf, sizeof(buf), nullptr, &read_error));
  // SetPeerCertificateDigest passes -1 to Error, and Cleanup keeps that code because the state is
  // SSL_ERROR.
  EXPECT_EQ(-1, read_error);
  EXPECT_EQ(SS_CLOSED, adapter->GetState());
  // Gives an event that might have been posted time to arrive before its absence is checked.
  Thread::Current()->ProcessMessages(20);
  EXPECT_EQ(0, client_->close_error_);  // No SE_CLOSE.
  EXPECT_EQ(0, client_->opens_);
}

// The algorithm and length are valid, so the digest is accepted at first. The mismatch appears
// only when SSLVerifyCallback compares it during the handshake.
TEST_F(SSLStreamAdapterPairTest, WrongDigestFailsTheHandshake) {
  MakePair();
  uint8_t wrong[32] = {1, 2, 3};
  ASSERT_TRUE(client_->adapter_->SetPeerCertificateDigest("sha-256", wrong, 32));
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(PumpUntil([&] { return client_->close_error_ != 0; }));
  EXPECT_EQ(0, client_->opens_);
  EXPECT_FALSE(client_->adapter_->IsTlsConnected());
  // The failure moves the adapter out of SSL_CONNECTING, so later stream events do not run the
  // handshake again and report a second error.
  EXPECT_EQ(1u, client_->handshake_errors_.size());
  // The server hears the alert and fails too.
  ASSERT_TRUE(PumpUntil([&] { return server_->close_error_ != 0; }));
  EXPECT_EQ(0, server_->opens_);
}

TEST_F(SSLStreamAdapterPairTest, ServerWithoutCertificateHasNoSharedCipher) {
  MakePair();
  // Takes back the identity that MakePair set. The cipher list excludes anonymous suites, so a
  // server without a certificate has none it can offer.
  server_->adapter_->SetIdentity(nullptr);
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(PumpUntil([&] { return server_->close_error_ != 0; }));
  ASSERT_EQ(1u, server_->handshake_errors_.size());
  EXPECT_EQ(SSLHandshakeError::INCOMPATIBLE_CIPHERSUITE,
            server_->handshake_errors_[0]);
}

TEST_F(SSLStreamAdapterPairTest, OversizedDatagramIsReportedAndDropped) {
  MakePair();
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(BothConnected());
  std::string big, small = "next";
  // Larger than the read buffer below, yet sent as one record, since the MTU given to OpenSSL
  // splits only handshake messages.
  ASSERT_TRUE(CreateRandomData(1300, &big));
  ASSERT_EQ(SR_SUCCESS, client_->adapter_->Write(big.data(), big.size(), nullptr, nullptr));
  ASSERT_EQ(SR_SUCCESS, client_->adapter_->Write(small.data(), small.size(), nullptr, nullptr));
  char buf[1000];
  size_t read = 0;
  int error = 0;
  StreamResult result;
  // Stops at the first result other than a block, so the truncation error is kept and not
  // overwritten by the next read.
  ASSERT_TRUE(PumpUntil([&] {
    result = server_->adapter_->Read(buf, sizeof(buf), &read, &error);
    return result != SR_BLOCK;
  }));
  EXPECT_EQ(SR_ERROR, result);
  EXPECT_EQ(SSE_MSG_TRUNC, error);
  // The session stays up and the next record reads normally.
  ASSERT_TRUE(PumpUntil([&] {
    return server_->adapter_->Read(buf, sizeof(buf), &read, &error) ==
           SR_SUCCESS;
  }));
  EXPECT_EQ(small, std::string(buf, read));
}

// The client's alert leaves before its stream closes, and the server meets it in its next Read.
TEST_F(SSLStreamAdapterPairTest, CloseAlertEndsThePeersStream) {
  MakePair();
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(BothConnected());
  client_->adapter_->Close();
  EXPECT_EQ(SS_CLOSED, client_->stream_->GetState());
  char buf[10];
  StreamResult result;
  ASSERT_TRUE(PumpUntil([&] {
    result = server_->adapter_->Read(buf, sizeof(buf), nullptr, nullptr);
    return result != SR_BLOCK;
  }));
  // This result comes from the alert, whose handling also closes the server's stream. The second
  // read below gets SR_EOS from the closed state alone.
  EXPECT_EQ(SR_EOS, result);
  EXPECT_EQ(SS_CLOSED, server_->stream_->GetState());
  EXPECT_EQ(SR_EOS, server_->adapter_->Read(buf, sizeof(buf), nullptr, nullptr));
}

TEST_F(SSLStreamAdapterPairTest, PassThroughBeforeStartAndWaitForOpen) {
  MakePair();
  // Before StartSSL the bytes pass unchanged.
  EXPECT_EQ(SS_CLOSED, client_->adapter_->GetState());
  ASSERT_EQ(SR_SUCCESS, client_->adapter_->Write("plain", 5, nullptr, nullptr));
  char buf[10];
  size_t read = 0;
  // No pumping is needed, because the client's write has already put the bytes in the server's
  // inbox.
  ASSERT_EQ(SR_SUCCESS, server_->adapter_->Read(buf, sizeof(buf), &read, nullptr));
  EXPECT_EQ("plain", std::string(buf, read));

  // A stream still opening: the handshake starts on its SE_OPEN, which the
  // adapter keeps to itself.
  client_->stream_->set_state(SS_OPENING);
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  ASSERT_EQ(0, server_->adapter_->StartSSL());
  ASSERT_EQ(0, client_->adapter_->StartSSL());
  EXPECT_EQ(SS_OPENING, client_->adapter_->GetState());
  // Leaves time for a handshake packet to go out too early; the count below shows that none did.
  Thread::Current()->ProcessMessages(20);
  EXPECT_EQ(1, client_->stream_->writes());  // Only the plain one.
  // Waiting for the stream already counts as started, so the profile list can no longer change.
  EXPECT_FALSE(client_->adapter_->SetDtlsSrtpCryptoSuites({kSrtpAes128CmSha1_80}));
  client_->stream_->set_state(SS_OPEN);
  // set_state changes only the stored value, so the event has to be raised by hand to wake the
  // adapter.
  client_->stream_->SignalEvent(client_->stream_, SE_OPEN, 0);
  ASSERT_TRUE(BothConnected());
  // Had the adapter passed on the stream's own open, an entry with SE_OPEN alone would fail here.
  for (int events : client_->events_)
    EXPECT_EQ(SE_OPEN | SE_READ | SE_WRITE, events & (SE_OPEN | SE_READ | SE_WRITE));
  EXPECT_EQ(1, client_->opens_);
}

TEST_F(SSLStreamAdapterPairTest, SrtpSuiteLists) {
  MakePair();
  kiv_test::CapturingLogSink log(LS_ERROR);
  SSLStreamAdapter* adapter = client_->adapter_.get();
  EXPECT_FALSE(adapter->SetDtlsSrtpCryptoSuites({}));
  // Id 1 is known and 5 is not; the whole list is refused, not just the unknown entry.
  EXPECT_FALSE(adapter->SetDtlsSrtpCryptoSuites({1, 5}));
  EXPECT_TRUE(log.Contains("Could not find cipher: 5"));
  // The client ranks 2 before 1 and the server offers only 2, which is therefore the one profile
  // they share.
  EXPECT_TRUE(adapter->SetDtlsSrtpCryptoSuites({2, 1}));
  // The peer offering only the 32-bit tag gets it.
  ASSERT_TRUE(server_->adapter_->SetDtlsSrtpCryptoSuites({2}));
  client_->TrustPeer(*server_);
  server_->TrustPeer(*client_);
  Start();
  ASSERT_TRUE(BothConnected());
  int suite = 0;
  ASSERT_TRUE(adapter->GetDtlsSrtpCryptoSuite(&suite));
  EXPECT_EQ(kSrtpAes128CmSha1_32, suite);
}

TEST(SSLStreamAdapterTest, CipherSuiteNames) {
  EXPECT_EQ("TLS_RSA_RC4_128_SHA", SSLStreamAdapter::SslCipherSuiteToName(0x0005));
  EXPECT_EQ("TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384",
            SSLStreamAdapter::SslCipherSuiteToName(0xC030));
  // Numbers missing from the name table give an empty string, whether or not they belong to a real
  // suite.
  EXPECT_EQ("", SSLStreamAdapter::SslCipherSuiteToName(0xCCA8));
  EXPECT_EQ("", SSLStreamAdapter::SslCipherSuiteToName(0));
}

}  // namespace
}  // namespace rtc
