/*
 * Exercises the offer/answer rules of JsepTransport and the free candidate and credential helpers,
 * largely through tables that pair inputs with an expected result or error text. Descriptions
 * enter through the local and remote setters, and their effect is read back both from the
 * transport's getters and from the scripted DTLS and ICE transports it was given. The fixture
 * supplies one transport with component 1 added, plus two certificates shared by the whole suite,
 * one for this side and one for the peer. Tests whose rows must not inherit a negotiated state
 * build a new transport per row. Error and log texts are mostly compared in full, so rewording one
 * in the implementation fails a test here.
 */
#include "webrtc/pc/jseptransport.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/scriptedtransports.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace cricket {
namespace {

// Generates a new key pair on each call, so two certificates have different fingerprints whatever
// their names. The tests rely on this when they present the peer's certificate as a wrong local
// identity.
rtc::scoped_refptr<rtc::RTCCertificate> MakeCertificate(const char* name) {
  return rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate(name, rtc::KeyParams()));
}

// Other fields keep their defaults, so the outcome of a table row can be traced to protocol,
// address, port and tcptype alone.
Candidate MakeCandidate(const std::string& protocol, const std::string& ip,
                        int port, const std::string& tcptype = "") {
  Candidate candidate;
  candidate.set_component(1);
  candidate.set_protocol(protocol);
  candidate.set_address(rtc::SocketAddress(ip, port));
  candidate.set_tcptype(tcptype);
  return candidate;
}

// The two positive cases change one credential at a time, so a comparison that looked at just one
// of them would fail. "UFRG" differs from "ufrg" in case only, which rules out a comparison that
// ignores case.
TEST(JsepTransportFunctionsTest, IceCredentialsChangedComparesBothBytewise) {
  EXPECT_FALSE(IceCredentialsChanged("ufrg", "pwd", "ufrg", "pwd"));
  EXPECT_TRUE(IceCredentialsChanged("ufrg", "pwd", "UFRG", "pwd"));
  EXPECT_TRUE(IceCredentialsChanged("ufrg", "pwd", "ufrg", "pwd2"));
}

TEST(JsepTransportFunctionsTest, VerifyCandidateTable) {
  // Expected for the IPv4 and IPv6 wildcard addresses and also for a default-constructed
  // candidate, whose address was not filled in.
  const char kZero[] = "candidate has address of zero";
  const char kWebPort[] = "candidate has port of 80 or 443 with private IP address";
  // The limit is exclusive: 1023 is refused and 1024 accepted. Port 0 falls under this text too,
  // unless the TCP exception in the table applies.
  const char kLowPort[] = "candidate has port below 1024, but not 80 or 443";
  // The TCP rows pin the exceptions to the port rule. An active candidate passes with port 9, a
  // passive one passes with port 0 but not with 9 or 443. The last row spells the protocol "TCP"
  // and is refused with port 0, so protocol names are matched with their case.
  struct Case {
    Candidate candidate;
    const char* error;  // null: accepted
  } cases[] = {
      {MakeCandidate("udp", "0.0.0.0", 5000), kZero},
      {MakeCandidate("udp", "::", 5000), kZero},
      {Candidate(), kZero},
      {MakeCandidate("udp", "192.168.1.2", 0), kLowPort},
      {MakeCandidate("udp", "192.168.1.2", 1023), kLowPort},
      {MakeCandidate("udp", "192.168.1.2", 1024), nullptr},
      {MakeCandidate("udp", "192.168.1.2", 443), kWebPort},
      {MakeCandidate("udp", "10.0.0.1", 80), kWebPort},
      {MakeCandidate("udp", "8.8.8.8", 443), nullptr},
      {MakeCandidate("ssltcp", "8.8.8.8", 80), nullptr},
      {MakeCandidate("tcp", "192.168.1.2", 9, "active"), nullptr},
      {MakeCandidate("tcp", "192.168.1.2", 9, "passive"), kLowPort},
      {MakeCandidate("tcp", "192.168.1.2", 0, "passive"), nullptr},
      {MakeCandidate("tcp", "192.168.1.2", 443, "passive"), kWebPort},
      {MakeCandidate("TCP", "192.168.1.2", 0), kLowPort},
  };
  for (const Case& c : cases) {
    // A marker instead of an empty string: for an accepted candidate it must still be there
    // afterwards, which shows that success leaves |error| alone.
    std::string error = "untouched";
    EXPECT_EQ(c.error == nullptr, VerifyCandidate(c.candidate, &error))
        << c.candidate.ToString(true);
    EXPECT_EQ(c.error ? c.error : "untouched", error)
        << c.candidate.ToString(true);
  }
  std::string error;
  // An empty list has no failing candidate and so passes.
  EXPECT_TRUE(VerifyCandidates({}, &error));
  // The second candidate fails for its port 22 and the third would fail for its zero address.
  // Getting the port text shows that checking ended at the second and that the third did not
  // overwrite the reason.
  EXPECT_FALSE(VerifyCandidates({MakeCandidate("udp", "8.8.8.8", 5000),
                                 MakeCandidate("udp", "8.8.8.8", 22),
                                 MakeCandidate("udp", "0.0.0.0", 5000)},
                                &error));
  EXPECT_EQ(kLowPort, error);
}

class JsepTransportTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so key generation is not repeated for each test.
  // The references are kept behind raw pointers, which leaves no static object with a constructor
  // or destructor to run outside the suite.
  static void SetUpTestSuite() {
    local_certificate_ = new rtc::scoped_refptr<rtc::RTCCertificate>(
        MakeCertificate("local"));
    remote_certificate_ = new rtc::scoped_refptr<rtc::RTCCertificate>(
        MakeCertificate("remote"));
  }
  // Drops the suite's own references after the last test; the accessors below must not be called
  // from then on.
  static void TearDownTestSuite() {
    delete local_certificate_;
    delete remote_certificate_;
  }
  static const rtc::scoped_refptr<rtc::RTCCertificate>& local_cert() {
    return *local_certificate_;
  }
  static const rtc::scoped_refptr<rtc::RTCCertificate>& remote_cert() {
    return *remote_certificate_;
  }

  // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function and cannot be
  // used in a constructor.
  JsepTransportTest() : transport_("audio", local_cert()) {
    EXPECT_TRUE(transport_.AddChannel(&rtp_, 1));
  }

  // Applies an offer and its answer, |local_offers| choosing the sides.
  bool Negotiate(bool local_offers, const TransportDescription& local,
                 const TransportDescription& remote, std::string* error) {
    // The order of the two calls is what makes one side the offerer. If the offer is refused, &&
    // skips the answer, so |error| keeps the reason for the offer.
    if (local_offers) {
      return transport_.SetLocalTransportDescription(local, CA_OFFER, error) &&
             transport_.SetRemoteTransportDescription(remote, CA_ANSWER,
                                                      error);
    }
    return transport_.SetRemoteTransportDescription(remote, CA_OFFER, error) &&
           transport_.SetLocalTransportDescription(local, CA_ANSWER, error);
  }

  static rtc::scoped_refptr<rtc::RTCCertificate>* local_certificate_;
  static rtc::scoped_refptr<rtc::RTCCertificate>* remote_certificate_;
  // Declaration order matters for the three members from here on. The DTLS transport points to the
  // ICE transport, and |transport_| points to the DTLS transport without owning it, so each must
  // be built after the one it uses and destroyed before it.
  ScriptedIceTransport rtp_ice_{"audio", 1};
  ScriptedDtlsTransport rtp_{&rtp_ice_};
  JsepTransport transport_;
};

rtc::scoped_refptr<rtc::RTCCertificate>* JsepTransportTest::local_certificate_;
rtc::scoped_refptr<rtc::RTCCertificate>* JsepTransportTest::remote_certificate_;

// The rows sit on both sides of the limits: a ufrag of 4 to 255 characters and a password of 22 to
// 256. Both empty is accepted as well, but one empty beside a valid other is not.
TEST_F(JsepTransportTest, CredentialLengthTable) {
  struct Case {
    size_t ufrag;
    size_t pwd;
    bool accepted;
  } cases[] = {
      {3, 22, false}, {4, 22, true},   {255, 256, true}, {256, 22, false},
      {4, 257, false}, {4, 21, false}, {0, 0, true},     {0, 22, false},
      {4, 0, false},
  };
  for (const Case& c : cases) {
    // All rows and both sides run against the same fixture transport, so a refused description
    // must not stop a later valid one from being accepted.
    for (bool local : {true, false}) {
      // The remote description comes without a certificate. That does not matter here, as two
      // offers negotiate nothing and fingerprints are not weighed against each other.
      TransportDescription desc = MakeTestDescription(
          std::string(c.ufrag, 'u'), std::string(c.pwd, 'p'),
          CONNECTIONROLE_ACTPASS, local ? local_cert() : nullptr);
      std::string error;
      bool result =
          local ? transport_.SetLocalTransportDescription(desc, CA_OFFER, &error)
                : transport_.SetRemoteTransportDescription(desc, CA_OFFER,
                                                           &error);
      EXPECT_EQ(c.accepted, result) << c.ufrag << "/" << c.pwd << " " << local;
      EXPECT_EQ(c.accepted ? "" : "Invalid ice-ufrag or ice-pwd length", error);
    }
  }
}

TEST_F(JsepTransportTest, DescriptionsReachTheIceTransport) {
  TransportDescription local =
      MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert());
  // This option is what turns the third IceParameters argument to true for the local side below;
  // the remote description lacks it and yields false.
  local.transport_options.push_back("renomination");
  TransportDescription remote =
      MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_ACTIVE, remote_cert());
  remote.ice_mode = ICEMODE_LITE;
  // A null |error_desc| is allowed; the caller then just gets the result.
  ASSERT_TRUE(transport_.SetLocalTransportDescription(local, CA_OFFER, nullptr));
  EXPECT_FALSE(transport_.ready_for_remote_candidates());
  ASSERT_TRUE(
      transport_.SetRemoteTransportDescription(remote, CA_ANSWER, nullptr));
  EXPECT_TRUE(transport_.ready_for_remote_candidates());

  FakeIceTransport* ice = rtp_.fake_ice_transport();
  EXPECT_EQ(IceParameters(kTestUfrag, kTestPwd, true), ice->local_parameters());
  EXPECT_EQ(IceParameters(kTestUfrag2, kTestPwd2, false), ice->remote_parameters());
  EXPECT_EQ(ICEMODE_LITE, ice->remote_ice_mode());
  EXPECT_EQ(local_cert(), rtp_.GetLocalCertificate());
  // The offer alone hands down no fingerprint. It is the answer that completes the negotiation, so
  // exactly one arrives.
  ASSERT_EQ(1u, rtp_.remote_fingerprints().size());
  EXPECT_EQ(*remote.identity_fingerprint, rtp_.remote_fingerprints()[0]);
  // The peer answered active, meaning it starts the handshake as the DTLS client, which leaves the
  // server role to this side.
  EXPECT_EQ(rtc::SSL_SERVER, rtp_.ssl_role_set());
}

// Both sides offer DTLS; the setup attributes decide who is client.
TEST_F(JsepTransportTest, DtlsRoleTable) {
  // In an accepted row the answerer's value decides: a remote answer of passive makes this side
  // the client, a local answer of passive makes it the server. An answerer that states nothing
  // counts as active if it is the peer, and a peer offer without a value is treated like actpass.
  // Holdconn is refused in an answer.
  struct Case {
    bool local_offers;
    ConnectionRole local;
    ConnectionRole remote;
    const char* error;  // null: negotiated |role|
    // Read only when |error| is null; the refused rows carry a filler.
    rtc::SSLRole role;
  } cases[] = {
      {true, CONNECTIONROLE_ACTPASS, CONNECTIONROLE_PASSIVE, nullptr, rtc::SSL_CLIENT},
      {true, CONNECTIONROLE_ACTPASS, CONNECTIONROLE_ACTIVE, nullptr, rtc::SSL_SERVER},
      {true, CONNECTIONROLE_ACTPASS, CONNECTIONROLE_NONE, nullptr, rtc::SSL_SERVER},
      {true, CONNECTIONROLE_ACTPASS, CONNECTIONROLE_ACTPASS,
       "Answerer must use either active or passive value for setup attribute.",
       rtc::SSL_CLIENT},
      {true, CONNECTIONROLE_ACTPASS, CONNECTIONROLE_HOLDCONN,
       "Answerer must use either active or passive value for setup attribute.",
       rtc::SSL_CLIENT},
      {true, CONNECTIONROLE_ACTIVE, CONNECTIONROLE_PASSIVE,
       "Offerer must use actpass value for setup attribute.", rtc::SSL_CLIENT},
      {false, CONNECTIONROLE_ACTIVE, CONNECTIONROLE_ACTPASS, nullptr, rtc::SSL_CLIENT},
      {false, CONNECTIONROLE_PASSIVE, CONNECTIONROLE_ACTPASS, nullptr, rtc::SSL_SERVER},
      {false, CONNECTIONROLE_PASSIVE, CONNECTIONROLE_NONE, nullptr, rtc::SSL_SERVER},
      {false, CONNECTIONROLE_ACTPASS, CONNECTIONROLE_ACTPASS,
       "Answerer must use either active or passive value for setup attribute.",
       rtc::SSL_CLIENT},
      // A first offer that insists on a role: nothing is negotiated yet.
      {false, CONNECTIONROLE_PASSIVE, CONNECTIONROLE_ACTIVE,
       "Offerer must use actpass value or current negotiated role for setup "
       "attribute.",
       rtc::SSL_CLIENT},
  };
  for (const Case& c : cases) {
    // Created per row so that the count starts at zero and the expected number of log lines is
    // exactly one.
    kiv_test::CapturingLogSink log;
    // A new transport per row is needed because an offer may insist on a role that was negotiated
    // before. With the state of an earlier row in which this side became the server, the last
    // row's active offer would be accepted.
    ScriptedDtlsTransport rtp("audio", 1);
    JsepTransport transport("audio", local_cert());
    transport.AddChannel(&rtp, 1);
    std::string error;
    bool ok;
    TransportDescription local =
        MakeTestDescription(kTestUfrag, kTestPwd, c.local, local_cert());
    TransportDescription remote =
        MakeTestDescription(kTestUfrag2, kTestPwd2, c.remote, remote_cert());
    if (c.local_offers) {
      // Whichever of the two steps refuses, |ok| becomes false and |error| holds the text of that
      // step.
      ok = transport.SetLocalTransportDescription(local, CA_OFFER, &error) &&
           transport.SetRemoteTransportDescription(remote, CA_ANSWER, &error);
    } else {
      ok = transport.SetRemoteTransportDescription(remote, CA_OFFER, &error) &&
           transport.SetLocalTransportDescription(local, CA_ANSWER, &error);
    }
    SCOPED_TRACE(::testing::Message() << c.local_offers << " " << c.local
                                      << " " << c.remote);
    EXPECT_EQ(c.error == nullptr, ok);
    if (c.error) {
      EXPECT_EQ(c.error, error);
      EXPECT_EQ(1, log.CountExact(c.error));
      // A refused negotiation must leave no trace: no role is recorded, and the DTLS transport
      // hears of neither a role nor a fingerprint.
      EXPECT_FALSE(transport.GetSslRole());
      EXPECT_FALSE(rtp.ssl_role_set());
      EXPECT_TRUE(rtp.remote_fingerprints().empty());
    } else {
      EXPECT_EQ(c.role, transport.GetSslRole());
      EXPECT_EQ(c.role, rtp.ssl_role_set());
      ASSERT_EQ(1u, rtp.remote_fingerprints().size());
    }
  }
}

// After a negotiation, the peer's re-offer may repeat the current roles or
// say actpass, never reverse them.
TEST_F(JsepTransportTest, ReofferMustKeepTheNegotiatedRole) {
  // Answering passive makes this side the server and the peer the client. The same local
  // description serves as the answer in every round below.
  TransportDescription local =
      MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_PASSIVE, local_cert());
  ASSERT_TRUE(Negotiate(false, local,
                        MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_ACTPASS,
                                        remote_cert()),
                        nullptr));
  ASSERT_EQ(rtc::SSL_SERVER, transport_.GetSslRole());
  // Active repeats the peer's client role and passive would make it the server, which reverses the
  // roles. Holdconn is accepted in a re-offer, unlike in the answers of the role table.
  struct Case {
    ConnectionRole reoffer;
    bool accepted;
  } cases[] = {
      {CONNECTIONROLE_ACTIVE, true},
      {CONNECTIONROLE_HOLDCONN, true},
      {CONNECTIONROLE_ACTPASS, true},
      {CONNECTIONROLE_PASSIVE, false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(c.accepted,
              Negotiate(false, local,
                        MakeTestDescription(kTestUfrag2, kTestPwd2, c.reoffer, remote_cert()),
                        &error))
        << c.reoffer;
    EXPECT_EQ(c.accepted ? ""
                         : "Offerer must use actpass value or current "
                           "negotiated role for setup attribute.",
              error);
    // Holds after the refused row too: a failed re-offer leaves the role negotiated earlier in
    // place.
    EXPECT_EQ(rtc::SSL_SERVER, transport_.GetSslRole());
  }
}

// Which side carries a fingerprint decides whether DTLS runs. Holding an
// identity, this side never lets a peer's silence switch DTLS off.
TEST_F(JsepTransportTest, FingerprintPresenceTable) {
  // DTLS runs only when both sides carry a fingerprint. If this side has none, the result is
  // accepted without DTLS even when the peer sends one. If this side has one and the peer has
  // none, the negotiation fails, with a text that depends on who offered.
  struct Case {
    bool local_fp;
    bool remote_fp;
    bool local_offers;
    // Provisional answers appear beside final ones because they negotiate under the same rules and
    // fail with the same texts.
    ContentAction answer;
    const char* error;  // null: accepted
    bool dtls;          // the transports were told to expect a digest
  } cases[] = {
      {true, true, true, CA_ANSWER, nullptr, true},
      {false, false, true, CA_ANSWER, nullptr, false},
      {false, false, false, CA_ANSWER, nullptr, false},
      {false, true, false, CA_ANSWER, nullptr, false},
      {false, true, true, CA_PRANSWER, nullptr, false},
      {true, false, false, CA_ANSWER,
       "Local fingerprint supplied when caller didn't offer DTLS.", false},
      {true, false, false, CA_PRANSWER,
       "Local fingerprint supplied when caller didn't offer DTLS.", false},
      {true, false, true, CA_ANSWER,
       "Remote answer has no fingerprint while DTLS was offered.", false},
      {true, false, true, CA_PRANSWER,
       "Remote answer has no fingerprint while DTLS was offered.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.local_fp << c.remote_fp
                                      << c.local_offers << c.answer);
    ScriptedDtlsTransport rtp("audio", 1);
    JsepTransport transport("audio", local_cert());
    transport.AddChannel(&rtp, 1);
    // The setup roles are chosen to be valid for either direction, actpass for the offerer and
    // active or passive for the answerer, so a refusal can come only from the fingerprints.
    TransportDescription local = MakeTestDescription(
        kTestUfrag, kTestPwd,
        c.local_offers ? CONNECTIONROLE_ACTPASS : CONNECTIONROLE_ACTIVE,
        c.local_fp ? local_cert() : nullptr);
    TransportDescription remote = MakeTestDescription(
        kTestUfrag2, kTestPwd2,
        c.local_offers ? CONNECTIONROLE_PASSIVE : CONNECTIONROLE_ACTPASS,
        c.remote_fp ? remote_cert() : nullptr);
    std::string error;
    bool ok;
    if (c.local_offers) {
      ok = transport.SetLocalTransportDescription(local, CA_OFFER, &error) &&
           transport.SetRemoteTransportDescription(remote, c.answer, &error);
    } else {
      ok = transport.SetRemoteTransportDescription(remote, CA_OFFER, &error) &&
           transport.SetLocalTransportDescription(local, c.answer, &error);
    }
    EXPECT_EQ(c.error == nullptr, ok);
    EXPECT_EQ(c.error ? c.error : "", error);
    if (c.error) {
      EXPECT_TRUE(rtp.remote_fingerprints().empty());
      // The description that failed is held but not marked as set, so remote candidates still have
      // to wait.
      EXPECT_FALSE(transport.ready_for_remote_candidates());
      continue;
    }
    // The DTLS transport is told something in both outcomes: a real fingerprint with DTLS, one
    // with an empty algorithm without it. The count is therefore one either way, and the algorithm
    // tells them apart.
    ASSERT_EQ(1u, rtp.remote_fingerprints().size());
    EXPECT_EQ(c.dtls, !rtp.remote_fingerprints()[0].algorithm.empty());
    // Without DTLS the role stays unnegotiated and no identity is given.
    EXPECT_EQ(c.dtls, transport.GetSslRole().has_value());
    EXPECT_EQ(c.local_fp, rtp.GetLocalCertificate() != nullptr);
  }
}

TEST_F(JsepTransportTest, LocalFingerprintMustBeOurIdentity) {
  std::string error;
  // The fingerprint is that of the peer's certificate, while |transport_| was built with the local
  // one, so the digests cannot agree.
  TransportDescription foreign =
      MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, remote_cert());
  EXPECT_FALSE(transport_.SetLocalTransportDescription(foreign, CA_OFFER, &error));
  // Recomputed from our own certificate to build the expected text, since the digest changes with
  // each generated key.
  std::unique_ptr<rtc::SSLFingerprint> ours =
      rtc::SSLFingerprint::CreateFromCertificate(local_cert().get());
  EXPECT_EQ("Local fingerprint does not match identity. Expected: " +
                ours->ToString() + " Got: " +
                foreign.identity_fingerprint->ToString(),
            error);
  // The copy is held though not set.
  EXPECT_EQ(kTestUfrag, transport_.local_description()->ice_ufrag);

  TransportDescription unknown_algorithm = foreign;
  // No hash function goes by this name, so no digest of our certificate can be made for the
  // comparison. The test asks for a failure with some text and does not fix its wording.
  unknown_algorithm.identity_fingerprint->algorithm = "sha-999";
  EXPECT_FALSE(transport_.SetLocalTransportDescription(unknown_algorithm,
                                                       CA_OFFER, &error));
  EXPECT_FALSE(error.empty());

  // Built with a null certificate, so there is no identity against which a fingerprint could be
  // checked, whatever its digest.
  JsepTransport without_identity("video", nullptr);
  EXPECT_FALSE(without_identity.SetLocalTransportDescription(
      MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert()),
      CA_OFFER, &error));
  EXPECT_EQ("Fingerprint provided but no identity available.", error);
}

// An answer starts the negotiation, which needs the other side's offer. With no local description
// applied there is nothing to negotiate against, although the answer itself is well formed.
TEST_F(JsepTransportTest, AnswerWithoutOfferFails) {
  std::string error;
  EXPECT_FALSE(transport_.SetRemoteTransportDescription(
      MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_ACTIVE, remote_cert()),
      CA_ANSWER, &error));
  EXPECT_EQ("Applying an answer transport description without applying any "
            "offer.",
            error);
}

TEST_F(JsepTransportTest, RefusalsOfTheDtlsTransportFailTheNegotiation) {
  // The descriptions are valid in both rows; the failure comes from the scripted DTLS transport
  // refusing one call. That refusal has to travel back up to the caller of the setter.
  struct Case {
    bool role_ok;
    bool fingerprint_ok;
    const char* error;
  } cases[] = {
      {false, true, "Failed to set SSL role for the channel."},
      {true, false, "Failed to apply remote fingerprint."},
  };
  for (const Case& c : cases) {
    ScriptedDtlsTransport rtp("audio", 1);
    rtp.set_ssl_role_result(c.role_ok);
    rtp.set_remote_fingerprint_result(c.fingerprint_ok);
    JsepTransport transport("audio", local_cert());
    transport.AddChannel(&rtp, 1);
    std::string error;
    // Succeeds in both rows, because role and fingerprint are handed down only once the answer has
    // been negotiated.
    ASSERT_TRUE(transport.SetLocalTransportDescription(
        MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert()),
        CA_OFFER, &error));
    EXPECT_FALSE(transport.SetRemoteTransportDescription(
        MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_ACTIVE, remote_cert()),
        CA_ANSWER, &error));
    EXPECT_EQ(c.error, error);
    EXPECT_FALSE(transport.ready_for_remote_candidates());
  }

  // A certificate the DTLS transport refuses fails the local description
  // without a text.
  ScriptedDtlsTransport rtp("audio", 1);
  // The certificate goes down with the local description, so this refusal already shows at the
  // offer, before there is any negotiation.
  rtp.set_local_certificate_result(false);
  JsepTransport transport("audio", local_cert());
  transport.AddChannel(&rtp, 1);
  std::string error;
  EXPECT_FALSE(transport.SetLocalTransportDescription(
      MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert()),
      CA_OFFER, &error));
  EXPECT_EQ("", error);
}

TEST_F(JsepTransportTest, ChannelsAddedLateGetEverythingApplied) {
  kiv_test::CapturingLogSink log;
  // Component 1 was taken by the fixture's constructor. The refusal leaves that first transport in
  // place, and the negotiation below still succeeds.
  ScriptedDtlsTransport duplicate("audio", 1);
  EXPECT_FALSE(transport_.AddChannel(&duplicate, 1));
  EXPECT_EQ(1, log.CountExact("Adding channel for component 1 twice."));

  ASSERT_TRUE(Negotiate(
      true, MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert()),
      MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_PASSIVE, remote_cert()),
      nullptr));
  // Joins after the negotiation has finished, so AddChannel itself must pass on the credentials,
  // certificate, role and fingerprint that component 1 received through the setters.
  ScriptedDtlsTransport rtcp("audio", 2);
  EXPECT_TRUE(transport_.AddChannel(&rtcp, 2));
  EXPECT_EQ(1, log.CountExact("Adding new transport channel after transport "
                              "description already applied."));
  EXPECT_EQ(kTestUfrag, rtcp.fake_ice_transport()->local_parameters().ufrag);
  EXPECT_EQ(kTestUfrag2, rtcp.fake_ice_transport()->remote_parameters().ufrag);
  EXPECT_EQ(local_cert(), rtcp.GetLocalCertificate());
  // Client, because the peer answered passive; the late component must take the same role as the
  // first one.
  EXPECT_EQ(rtc::SSL_CLIENT, rtcp.ssl_role_set());
  ASSERT_EQ(1u, rtcp.remote_fingerprints().size());

  EXPECT_TRUE(transport_.RemoveChannel(2));
  // The first removal erased the entry, so the second finds nothing, logs it and returns false.
  EXPECT_FALSE(transport_.RemoveChannel(2));
  EXPECT_EQ(1, log.CountExact(
                   "Trying to remove channel for component 2, which doesn't "
                   "exist."));
  EXPECT_TRUE(transport_.RemoveChannel(1));
  EXPECT_FALSE(transport_.HasChannels());
}

// Offers applied on both sides negotiate nothing: a channel added then gets
// the credentials but no role or fingerprint.
TEST_F(JsepTransportTest, ChannelAddedBetweenTwoOffersGetsNoFingerprint) {
  ASSERT_TRUE(transport_.SetLocalTransportDescription(
      MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert()),
      CA_OFFER, nullptr));
  // Both descriptions are set after this, which is enough for the remote credentials to be applied
  // to a new channel, but without an answer there is no role or fingerprint yet.
  ASSERT_TRUE(transport_.SetRemoteTransportDescription(
      MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_ACTPASS, remote_cert()),
      CA_OFFER, nullptr));
  ScriptedDtlsTransport rtcp("audio", 2);
  // Still true: a negotiation that has not taken place does not count as a failure to apply it.
  EXPECT_TRUE(transport_.AddChannel(&rtcp, 2));
  EXPECT_EQ(kTestUfrag2, rtcp.fake_ice_transport()->remote_parameters().ufrag);
  EXPECT_FALSE(rtcp.ssl_role_set());
  EXPECT_TRUE(rtcp.remote_fingerprints().empty());
}

TEST_F(JsepTransportTest, NeedsIceRestartClearsOnlyWithNewCredentials) {
  TransportDescription first =
      MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert());
  ASSERT_TRUE(transport_.SetLocalTransportDescription(first, CA_OFFER, nullptr));
  transport_.SetNeedsIceRestartFlag();
  // Asking twice has no further effect, and one description with new credentials is enough to
  // clear the flag at the end.
  transport_.SetNeedsIceRestartFlag();
  EXPECT_TRUE(transport_.NeedsIceRestart());
  // Applying the same credentials again is not a restart, so the request stays open.
  ASSERT_TRUE(transport_.SetLocalTransportDescription(first, CA_OFFER, nullptr));
  EXPECT_TRUE(transport_.NeedsIceRestart());
  // A failing description with new credentials leaves the flag.
  TransportDescription restarted_bad =
      MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_ACTPASS, remote_cert());
  // Fails because of the peer's certificate, not the credentials. Clearing the flag here would
  // lose the restart request although no restart took place.
  EXPECT_FALSE(
      transport_.SetLocalTransportDescription(restarted_bad, CA_OFFER, nullptr));
  EXPECT_TRUE(transport_.NeedsIceRestart());
  // Pairs the new ufrag with the old password. It differs from |first| in the ufrag and from the
  // refused description in the password, so it counts as new credentials against either of them.
  TransportDescription restarted =
      MakeTestDescription(kTestUfrag2, kTestPwd, CONNECTIONROLE_ACTPASS, local_cert());
  ASSERT_TRUE(
      transport_.SetLocalTransportDescription(restarted, CA_OFFER, nullptr));
  EXPECT_FALSE(transport_.NeedsIceRestart());
}

TEST_F(JsepTransportTest, StatsPerComponentInOrder) {
  // Component 2 gets an ICE transport of its own so that its statistics can be made to fail
  // separately at the end.
  ScriptedIceTransport rtcp_ice("audio", 2);
  ScriptedDtlsTransport rtcp(&rtcp_ice);
  transport_.AddChannel(&rtcp, 2);
  ConnectionInfo info;
  info.writable = true;
  // Two records for component 2, so the count checked below cannot be confused with the single
  // relay record of component 1.
  rtcp.fake_ice_transport()->set_stats({info, info});
  rtp_.SetDtlsState(DTLS_TRANSPORT_CONNECTED);
  rtp_.SetDtls(rtc::kSrtpAes128CmSha1_80, rtc::SSL_CLIENT, {});
  rtp_.set_ssl_cipher_suite(0xC02B);
  PortServerReportRecord report;
  report.server_ip = "192.0.2.1";
  rtp_ice_.set_relay_port_infos({report});

  TransportStats stats;
  ASSERT_TRUE(transport_.GetStats(&stats));
  EXPECT_EQ("audio", stats.transport_name);
  ASSERT_EQ(2u, stats.channel_stats.size());
  EXPECT_EQ(1, stats.channel_stats[0].component);
  EXPECT_EQ(rtc::kSrtpAes128CmSha1_80, stats.channel_stats[0].srtp_crypto_suite);
  EXPECT_EQ(0xC02B, stats.channel_stats[0].ssl_cipher_suite);
  EXPECT_EQ(DTLS_TRANSPORT_CONNECTED, stats.channel_stats[0].dtls_state);
  ASSERT_EQ(1u, stats.channel_stats[0].relay_port_infos.size());
  EXPECT_EQ(2, stats.channel_stats[1].component);
  EXPECT_EQ(2u, stats.channel_stats[1].connection_infos.size());
  // No DTLS values were scripted for component 2, so the suite stays zero; this also shows that
  // component 1's values do not leak into the next record.
  EXPECT_EQ(0, stats.channel_stats[1].srtp_crypto_suite);

  // Component 1 is read before component 2 fails, so one record remains. |stats| held two records
  // from the previous call, so a count of one also shows that GetStats starts afresh; appending
  // would give three.
  rtcp_ice.set_stats_result(false);
  EXPECT_FALSE(transport_.GetStats(&stats));
  EXPECT_EQ(1u, stats.channel_stats.size());
}

}  // namespace
}  // namespace cricket
