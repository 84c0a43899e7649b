/*
 * Tests the split of DTLS-SRTP keying material, first on made-up bytes and then on material from
 * real DTLS 1.2 handshakes over loopback with the openssl tool. The fixture runs one handshake per
 * call and hands back our exported bytes, the tool's hex text and the profile it reports. The test
 * then compares the two exports, splits them for opposite roles and sends an RTP packet through a
 * pair of SRTP sessions in each direction. An event handler sets the flag the handshake waits on,
 * so the flag has to be cleared before each run.
 */
#include "webrtc/pc/dtlssrtpkeys.h"

#include <ctype.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test/support/child_process.h"
#include "test/support/dtls_cli_peer.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/pc/srtpsession.h"
#include "webrtc/pc/srtptestutil.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/stringencode.h"

namespace cricket {
namespace {

// Copies the bytes from begin up to but not including end. Callers keep begin <= end <=
// material.size().
std::vector<uint8_t> Range(const std::vector<uint8_t>& material, size_t begin,
                           size_t end) {
  return std::vector<uint8_t>(material.begin() + begin,
                              material.begin() + end);
}

TEST(DtlsSrtpKeysTest, SplitsInRfc5764OrderForBothRoles) {
  struct Case {
    int suite;
    // Total of both keys and both salts: 16-byte keys with 14-byte salts give 60, 16 with 12 give
    // 56, and 32 with 12 give 88.
    size_t exported;
  } cases[] = {{rtc::kSrtpAes128CmSha1_80, 60},
               {rtc::kSrtpAes128CmSha1_32, 60},
               {rtc::kSrtpAeadAes128Gcm, 56},
               {rtc::kSrtpAeadAes256Gcm, 88}};
  for (const Case& c : cases) {
    int k = 0;
    int s = 0;
    ASSERT_TRUE(rtc::GetSrtpKeyAndSaltLengths(c.suite, &k, &s));
    ASSERT_EQ(c.exported, static_cast<size_t>(2 * (k + s))) << c.suite;
    std::vector<uint8_t> material(c.exported);
    // Each byte holds its own offset, at most 87, so a slice taken from the wrong place cannot
    // compare equal.
    for (size_t i = 0; i < material.size(); ++i)
      material[i] = static_cast<uint8_t>(i);
    // For 60 bytes the client is expected to hold 0-15 and 32-45, the server 16-31 and 46-59.
    std::vector<uint8_t> client = Range(material, 0, k);
    std::vector<uint8_t> client_salt = Range(material, 2 * k, 2 * k + s);
    client.insert(client.end(), client_salt.begin(), client_salt.end());
    std::vector<uint8_t> server = Range(material, k, 2 * k);
    std::vector<uint8_t> server_salt =
        Range(material, 2 * k + s, material.size());
    server.insert(server.end(), server_salt.begin(), server_salt.end());

    DtlsSrtpKeys as_client;
    ASSERT_TRUE(SplitDtlsSrtpKeyingMaterial(material, k, s, rtc::SSL_CLIENT,
                                            &as_client));
    EXPECT_EQ(client, as_client.send_key) << c.suite;
    EXPECT_EQ(server, as_client.recv_key) << c.suite;
    // The same material split for the other role must give the same two keys, swapped.
    DtlsSrtpKeys as_server;
    ASSERT_TRUE(SplitDtlsSrtpKeyingMaterial(material, k, s, rtc::SSL_SERVER,
                                            &as_server));
    EXPECT_EQ(server, as_server.send_key) << c.suite;
    EXPECT_EQ(client, as_server.recv_key) << c.suite;
    EXPECT_EQ(static_cast<size_t>(k + s), as_server.send_key.size());

    // One byte short, such as 59 for 60, must be refused even though the lengths themselves are
    // valid.
    material.pop_back();
    EXPECT_FALSE(SplitDtlsSrtpKeyingMaterial(material, k, s, rtc::SSL_CLIENT,
                                             &as_client));
  }
}

}  // namespace
}  // namespace cricket

namespace cricket {
namespace {

// Keying material of a real DTLS handshake between the runtime's adapter
// and the openssl command-line tool, in both roles.
class DtlsSrtpKeysInteropTest : public testing::Test,
                                public sigslot::has_slots<> {
 protected:
  // The peer's files and our identity are made once per test and serve all handshakes in it.
  void SetUp() override {
    rtc::InitializeSSL();
    ASSERT_TRUE(peer_.Make(dir_));
    identity_ = rtc::SSLIdentity::Generate("kiv-dtls",
                                           rtc::KeyParams(rtc::KT_ECDSA));
    ASSERT_TRUE(identity_);
  }

  // Runs one handshake; our exported material and the tool's "Keying
  // material" line (upper-case hex), and the negotiated profile.
  void Handshake(int suite, const std::string& profile, size_t length,
                 rtc::SSLRole our_role, std::vector<uint8_t>* ours,
                 std::string* theirs_hex, std::string* negotiated) {
    const std::string length_text = std::to_string(length);
    rtc::AsyncSocket* socket = kiv_test::CreateLoopbackUdpSocket();
    ASSERT_TRUE(socket);
    const rtc::SocketAddress local = socket->GetLocalAddress();
    rtc::SocketAddress remote;
    // The DTLS server has to be listening before the client's first packet. As client we therefore
    // start the tool here and learn its port; as server we start it only after StartSSL.
    if (our_role == rtc::SSL_CLIENT) {
      // Port 0 lets the system pick a free port. -Verify makes the tool demand our certificate,
      // and -naccept 1 ends it after one connection.
      tool_ = std::make_unique<kiv_test::ChildProcess>(
          std::vector<std::string>{
              "openssl", "s_server", "-dtls1_2", "-accept", "127.0.0.1:0",
              "-Verify", "1", "-naccept", "1", "-cert", peer_.cert, "-key",
              peer_.key, "-use_srtp", profile, "-keymatexport",
              kDtlsSrtpExporterLabel, "-keymatexportlen", length_text},
          true);
      std::string rest;
      ASSERT_TRUE(kiv_test::ReadUntil(tool_.get(), "ACCEPT ", &rest,
                                      &transcript_))
          << transcript_;
      remote = rtc::SocketAddress(
          "127.0.0.1", std::stoi(rest.substr(rest.rfind(':') + 1)));
    }
    // When we are the server, remote is still unset here, because the tool has not been started.
    adapter_ = rtc::SSLStreamAdapter::Create(
        new kiv_test::UdpStream(socket, remote));
    // Connected before StartSSL so that the open event cannot be missed.
    adapter_->SignalEvent.connect(this, &DtlsSrtpKeysInteropTest::OnEvent);
    adapter_->SetMode(rtc::SSL_MODE_DTLS);
    adapter_->SetIdentity(identity_->GetReference());
    if (our_role == rtc::SSL_SERVER)
      adapter_->SetServerRole();
    // Only one suite is offered, so a handshake that negotiates SRTP can only settle on this one.
    ASSERT_TRUE(adapter_->SetDtlsSrtpCryptoSuites({suite}));
    ASSERT_TRUE(adapter_->SetPeerCertificateDigest(
        peer_.fingerprint->algorithm, peer_.fingerprint->digest.cdata(),
        peer_.fingerprint->digest.size()));
    ASSERT_EQ(0, adapter_->StartSSL());
    if (our_role == rtc::SSL_SERVER) {
      tool_ = std::make_unique<kiv_test::ChildProcess>(
          std::vector<std::string>{
              "openssl", "s_client", "-dtls1_2", "-connect",
              "127.0.0.1:" + std::to_string(local.port()), "-cert",
              peer_.cert, "-key", peer_.key, "-use_srtp", profile,
              "-keymatexport", kDtlsSrtpExporterLabel, "-keymatexportlen",
              length_text},
          true);
    }
    // OnEvent sets opened_ once the handshake is done. If that does not happen in time, the tool's
    // output is shown with the failure.
    ASSERT_TRUE(kiv_test::PumpUntil([&] { return opened_; }, 60000)) << transcript_;
    // The two lines are read in the order the tool prints them, profile first.
    ASSERT_TRUE(kiv_test::ReadUntil(tool_.get(),
                                    "SRTP Extension negotiated, profile=",
                                    negotiated, &transcript_))
        << transcript_;
    ASSERT_TRUE(kiv_test::ReadUntil(tool_.get(), "    Keying material: ",
                                    theirs_hex, &transcript_))
        << transcript_;
    int selected = 0;
    ASSERT_TRUE(adapter_->GetDtlsSrtpCryptoSuite(&selected));
    EXPECT_EQ(suite, selected);
    // The export fills exactly ours->size() bytes, so the vector is sized first. No context is
    // passed, as on the tool's side; under RFC 5705 even an empty context would change the result.
    ours->resize(length);
    ASSERT_TRUE(adapter_->ExportKeyingMaterial(kDtlsSrtpExporterLabel,
                                               nullptr, 0, false,
                                               ours->data(), ours->size()));
  }

  // The events come as a bit mask, so opening may arrive together with other events.
  void OnEvent(rtc::StreamInterface*, int events, int) {
    if (events & rtc::SE_OPEN)
      opened_ = true;
  }

  // Members are destroyed in reverse order, so the directory outlives the adapter and the tool
  // that use the files made in it.
  kiv_test::ScopedTempDir dir_{"kiv_dtlssrtp_"};
  kiv_test::CliPeerFiles peer_;
  std::unique_ptr<rtc::SSLIdentity> identity_;
  std::unique_ptr<kiv_test::ChildProcess> tool_;
  std::unique_ptr<rtc::SSLStreamAdapter> adapter_;
  std::string transcript_;
  bool opened_ = false;
};

// Two digits make one byte, so 120 digits give 60. The vector is then cut to the count the decoder
// reports.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes(hex.size() / 2);
  bytes.resize(rtc::hex_decode_with_delimiter(
      reinterpret_cast<char*>(bytes.data()), bytes.size(), hex.data(),
      hex.size(), 0));
  return bytes;
}

// Whether a packet protected with |send_key| is accepted with |recv_key|.
bool CarriesSrtp(int suite, const std::vector<uint8_t>& send_key,
                 const std::vector<uint8_t>& recv_key) {
  SrtpSession sender;
  SrtpSession receiver;
  if (!sender.SetKey(SrtpDirection::kSending, suite, send_key.data(),
                     send_key.size()) ||
      !receiver.SetKey(SrtpDirection::kReceiving, suite, recv_key.data(),
                       recv_key.size())) {
    return false;
  }
  TestPacket packet = MakeRtpPacket(1, 1234, 100);
  // Protection rewrites the packet in its own buffer, so the plain bytes are copied beforehand for
  // the final comparison.
  const std::vector<uint8_t> plain(packet.data(), packet.data() + packet.length);
  int length = 0;
  // SRTP appends an authentication tag, so the call also gets the buffer's capacity, and length
  // receives the longer, protected size.
  if (!sender.ProtectRtp(packet.data(), packet.length, packet.capacity(),
                         &length)) {
    return false;
  }
  int plain_length = 0;
  // The result is tested first, so plain_length is used only after a successful unprotect. Wrong
  // keys fail at the authentication check.
  return receiver.UnprotectRtp(packet.data(), length, &plain_length) == 0 &&
         std::vector<uint8_t>(packet.data(), packet.data() + plain_length) ==
             plain;
}

TEST_F(DtlsSrtpKeysInteropTest, MaterialEqualsTheToolsAndKeysPairUp) {
  struct Case {
    int suite;
    const char* profile;
    size_t length;
    rtc::SSLRole our_role;
  } cases[] = {
      {rtc::kSrtpAes128CmSha1_80, "SRTP_AES128_CM_SHA1_80", 60, rtc::SSL_CLIENT},
      {rtc::kSrtpAes128CmSha1_32, "SRTP_AES128_CM_SHA1_32", 60, rtc::SSL_SERVER},
      {rtc::kSrtpAeadAes128Gcm, "SRTP_AEAD_AES_128_GCM", 56, rtc::SSL_CLIENT},
      {rtc::kSrtpAeadAes256Gcm, "SRTP_AEAD_AES_256_GCM", 88, rtc::SSL_CLIENT},
      {rtc::kSrtpAeadAes256Gcm, "SRTP_AEAD_AES_256_GCM", 88, rtc::SSL_SERVER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) +
                 (c.our_role == rtc::SSL_SERVER ? " as server" : " as client"));
    // A flag left set by the previous case would end the next wait before its handshake had
    // finished.
    opened_ = false;
    transcript_.clear();
    std::vector<uint8_t> ours;
    std::string theirs_hex, negotiated;
    Handshake(c.suite, c.profile, c.length, c.our_role, &ours, &theirs_hex,
              &negotiated);
    // A failed ASSERT inside Handshake returns only from Handshake, so the test has to stop itself
    // here.
    if (HasFatalFailure())
      return;
    EXPECT_EQ(c.profile, negotiated);
    EXPECT_EQ(theirs_hex, kiv_test::UpperHex(ours.data(), ours.size()));

    int k = 0;
    int s = 0;
    ASSERT_TRUE(rtc::GetSrtpKeyAndSaltLengths(c.suite, &k, &s));
    // The tool's copy is split for the opposite role, so what one side sends with is what the
    // other receives with.
    const rtc::SSLRole their_role =
        c.our_role == rtc::SSL_SERVER ? rtc::SSL_CLIENT : rtc::SSL_SERVER;
    DtlsSrtpKeys our_keys;
    DtlsSrtpKeys their_keys;
    ASSERT_TRUE(SplitDtlsSrtpKeyingMaterial(ours, k, s, c.our_role, &our_keys));
    ASSERT_TRUE(SplitDtlsSrtpKeyingMaterial(FromHex(theirs_hex), k, s,
                                            their_role, &their_keys));
    EXPECT_EQ(our_keys.send_key, their_keys.recv_key);
    EXPECT_EQ(our_keys.recv_key, their_keys.send_key);
    // If both directions shared a key, the check with the roles reversed below could not fail as
    // it should.
    EXPECT_NE(our_keys.send_key, our_keys.recv_key);
    EXPECT_TRUE(CarriesSrtp(c.suite, our_keys.send_key, their_keys.recv_key));
    EXPECT_TRUE(CarriesSrtp(c.suite, their_keys.send_key, our_keys.recv_key));
    // The roles taken the wrong way round do not pair.
    EXPECT_FALSE(CarriesSrtp(c.suite, our_keys.send_key, our_keys.recv_key));
    // Both ends are dropped, adapter first, so that nothing of this case is still running when the
    // next one starts.
    adapter_.reset();
    tool_.reset();
  }
}

}  // namespace
}  // namespace cricket
