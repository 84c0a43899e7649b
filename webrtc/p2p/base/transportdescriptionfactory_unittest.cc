/*
 * Checks the descriptions made for offers and answers: which credentials are kept, which options
 * are announced, and how policy, certificate and the offer's fingerprint decide the DTLS role.
 * Tables run the combinations through one factory per test, and a capturing log sink tells apart
 * the reasons for a null result.
 */
#include "webrtc/p2p/base/transportdescriptionfactory.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace cricket {
namespace {

class TransportDescriptionFactoryTest : public ::testing::Test {
 protected:
  // Each test gets a freshly generated certificate, but the factory starts without it and with
  // DTLS disabled. A test that wants DTLS must set both the policy and the certificate.
  TransportDescriptionFactoryTest()
      : certificate_(rtc::RTCCertificate::Create(
            rtc::SSLIdentity::Generate("test", rtc::KeyParams()))) {}

  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  TransportDescriptionFactory factory_;
};

TEST_F(TransportDescriptionFactoryTest, OfferCredentialsOptionsAndRole) {
  TransportOptions options;
  auto plain = factory_.CreateOffer(options, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_EQ(4u, plain->ice_ufrag.size());
  EXPECT_EQ(24u, plain->ice_pwd.size());
  EXPECT_EQ(std::vector<std::string>{"trickle"}, plain->transport_options);
  // With DTLS disabled the offer has neither fingerprint nor role.
  EXPECT_EQ(nullptr, plain->identity_fingerprint);
  EXPECT_EQ(CONNECTIONROLE_NONE, plain->connection_role);

  factory_.set_secure(SEC_ENABLED);
  factory_.set_certificate(certificate_);
  options.enable_ice_renomination = true;
  // The current description has no fingerprint, yet the new offer gets one: only the credentials
  // are carried over, while options and security follow the present settings.
  auto kept = factory_.CreateOffer(options, plain.get());
  ASSERT_TRUE(kept);
  EXPECT_EQ(plain->ice_ufrag, kept->ice_ufrag);
  EXPECT_EQ(plain->ice_pwd, kept->ice_pwd);
  EXPECT_EQ((std::vector<std::string>{"trickle", "renomination"}),
            kept->transport_options);
  ASSERT_TRUE(kept->identity_fingerprint);
  EXPECT_EQ("sha-256", kept->identity_fingerprint->algorithm);
  EXPECT_EQ(CONNECTIONROLE_ACTPASS, kept->connection_role);

  // The current description is still passed in, so the change of password can come only from the
  // restart flag.
  options.ice_restart = true;
  auto restarted = factory_.CreateOffer(options, plain.get());
  EXPECT_NE(plain->ice_pwd, restarted->ice_pwd);
  EXPECT_EQ(24u, restarted->ice_pwd.size());
}

// Offers and answers alike: credentials are kept unless there is nothing to
// keep or a restart is asked for; "trickle" comes first and "renomination"
// follows the local options only.
TEST_F(TransportDescriptionFactoryTest, CredentialsAndOptionsTable) {
  // Sized like generated credentials, 4 and 24 characters, so the length checks below hold for
  // kept and fresh values alike.
  TransportDescription current({}, "curr", "current-password-24chars",
                               ICEMODE_FULL, CONNECTIONROLE_NONE, nullptr);
  // Announces renomination so that an answer which merely echoed the offer would be caught: the
  // row {true, true, false, false, true} must yield "trickle" alone.
  TransportDescription offer_with_renomination(
      {"trickle", "renomination"}, "peer", "peer-password-of-24-char",
      ICEMODE_FULL, CONNECTIONROLE_ACTPASS, nullptr);
  // |kept| is true just where has_current is true and ice_restart is false. For example, {true,
  // true, true, true, false} is an answer that has credentials to keep but renews them because of
  // the restart.
  struct Case {
    bool answer;
    bool has_current;
    bool ice_restart;
    bool renomination;
    bool kept;
  } cases[] = {
      {false, false, false, false, false}, {false, true, false, true, true},
      {false, true, true, false, false},   {true, false, false, true, false},
      {true, true, false, false, true},    {true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.answer << c.has_current
                                      << c.ice_restart << c.renomination);
    TransportOptions options;
    options.ice_restart = c.ice_restart;
    options.enable_ice_renomination = c.renomination;
    const TransportDescription* current_desc = c.has_current ? &current : nullptr;
    std::unique_ptr<TransportDescription> desc =
        c.answer ? factory_.CreateAnswer(&offer_with_renomination, options,
                                         false, current_desc)
                 : factory_.CreateOffer(options, current_desc);
    ASSERT_TRUE(desc);
    // For rows with kept = false this relies on the random value differing from "curr".
    EXPECT_EQ(c.kept, desc->ice_ufrag == current.ice_ufrag);
    EXPECT_EQ(c.kept, desc->ice_pwd == current.ice_pwd);
    EXPECT_EQ(4u, desc->ice_ufrag.size());
    EXPECT_EQ(24u, desc->ice_pwd.size());
    EXPECT_EQ(c.renomination ? (std::vector<std::string>{"trickle", "renomination"})
                             : std::vector<std::string>{"trickle"},
              desc->transport_options);
    EXPECT_EQ(ICEMODE_FULL, desc->ice_mode);
  }
  // Empty credentials of the current description stay empty.
  TransportDescription empty;
  EXPECT_EQ("", factory_.CreateOffer(TransportOptions(), &empty)->ice_pwd);
}

TEST_F(TransportDescriptionFactoryTest, RequiredPolicyOffersLikeEnabled) {
  factory_.set_secure(SEC_REQUIRED);
  factory_.set_certificate(certificate_);
  auto offer = factory_.CreateOffer(TransportOptions(), nullptr);
  ASSERT_TRUE(offer);
  EXPECT_EQ(CONNECTIONROLE_ACTPASS, offer->connection_role);
  // Compares the fingerprints by value: a second one made from the same certificate must be equal.
  EXPECT_EQ(*rtc::SSLFingerprint::CreateFromCertificate(certificate_.get()),
            *offer->identity_fingerprint);
}

TEST_F(TransportDescriptionFactoryTest, OfferWithoutCertificateFails) {
  // Has to exist before the call whose message it is to capture.
  kiv_test::CapturingLogSink log;
  factory_.set_secure(SEC_ENABLED);
  EXPECT_EQ(nullptr, factory_.CreateOffer(TransportOptions(), nullptr));
  EXPECT_EQ(1, log.CountExact("Cannot create identity digest with no certificate"));
}

TEST_F(TransportDescriptionFactoryTest, AnswerRoleAndSecurityTable) {
  TransportDescription offer_with_dtls;
  // Borrows the local certificate for the peer's fingerprint, as CreateAnswer looks only at
  // whether the offer has one.
  offer_with_dtls.identity_fingerprint =
      rtc::SSLFingerprint::CreateFromCertificate(certificate_.get());
  TransportDescription offer_plain;
  // The two SEC_REQUIRED rows differ only in |require|: true refuses the plain offer, false
  // answers it without DTLS. In the SEC_DISABLED row the passive preference has no effect, and the
  // role stays NONE.
  struct Case {
    SecurePolicy policy;
    const TransportDescription* offer;
    bool prefer_passive;
    bool require;
    bool made;
    ConnectionRole role;
    bool fingerprint;
  } cases[] = {
      {SEC_ENABLED, &offer_with_dtls, false, false, true, CONNECTIONROLE_ACTIVE, true},
      {SEC_ENABLED, &offer_with_dtls, true, false, true, CONNECTIONROLE_PASSIVE, true},
      {SEC_DISABLED, &offer_with_dtls, true, false, true, CONNECTIONROLE_NONE, false},
      {SEC_REQUIRED, &offer_plain, false, true, false, CONNECTIONROLE_NONE, false},
      {SEC_REQUIRED, &offer_plain, false, false, true, CONNECTIONROLE_NONE, false},
      {SEC_ENABLED, &offer_plain, false, true, true, CONNECTIONROLE_NONE, false},
      {SEC_ENABLED, nullptr, false, false, false, CONNECTIONROLE_NONE, false},
  };
  // Set for all rows, so a null answer can't come from a missing certificate.
  factory_.set_certificate(certificate_);
  for (const Case& c : cases) {
    // A new sink for each row keeps a message logged by an earlier row from satisfying this one.
    kiv_test::CapturingLogSink log;
    factory_.set_secure(c.policy);
    TransportOptions options;
    options.prefer_passive_role = c.prefer_passive;
    auto answer = factory_.CreateAnswer(c.offer, options, c.require, nullptr);
    ASSERT_EQ(c.made, answer != nullptr) << c.policy << " " << c.require;
    if (!answer) {
      EXPECT_TRUE(log.Contains(c.offer ? "because of incompatible security settings"
                                       : "because offer is NULL"));
      // There is no answer to inspect, so the checks below, which dereference it, must be skipped.
      continue;
    }
    EXPECT_EQ(c.role, answer->connection_role);
    EXPECT_EQ(c.fingerprint, answer->identity_fingerprint != nullptr);
    EXPECT_EQ("trickle", answer->transport_options[0]);
  }
}

}  // namespace
}  // namespace cricket
