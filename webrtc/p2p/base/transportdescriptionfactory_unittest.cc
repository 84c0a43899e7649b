#include "webrtc/p2p/base/transportdescriptionfactory.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace cricket {
namespace {

class TransportDescriptionFactoryTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(nullptr, plain->identity_fingerprint);
  EXPECT_EQ(CONNECTIONROLE_NONE, plain->connection_role);

  factory_.set_secure(SEC_ENABLED);
  factory_.set_certificate(certificate_);
  options.enable_ice_renomination = true;
  auto kept = factory_.CreateOffer(options, plain.get());
  ASSERT_TRUE(kept);
  EXPECT_EQ(plain->ice_ufrag, kept->ice_ufrag);
  EXPECT_EQ(plain->ice_pwd, kept->ice_pwd);
  EXPECT_EQ((std::vector<std::string>{"trickle", "renomination"}),
            kept->transport_options);
  ASSERT_TRUE(kept->identity_fingerprint);
  EXPECT_EQ("sha-256", kept->identity_fingerprint->algorithm);
  EXPECT_EQ(CONNECTIONROLE_ACTPASS, kept->connection_role);

  options.ice_restart = true;
  auto restarted = factory_.CreateOffer(options, plain.get());
  EXPECT_NE(plain->ice_pwd, restarted->ice_pwd);
  EXPECT_EQ(24u, restarted->ice_pwd.size());
}

TEST_F(TransportDescriptionFactoryTest, OfferWithoutCertificateFails) {
  kiv_test::CapturingLogSink log;
  factory_.set_secure(SEC_ENABLED);
  EXPECT_EQ(nullptr, factory_.CreateOffer(TransportOptions(), nullptr));
  EXPECT_EQ(1, log.CountExact("Cannot create identity digest with no certificate"));
}

TEST_F(TransportDescriptionFactoryTest, AnswerRoleAndSecurityTable) {
  TransportDescription offer_with_dtls;
  offer_with_dtls.identity_fingerprint =
      rtc::SSLFingerprint::CreateFromCertificate(certificate_.get());
  TransportDescription offer_plain;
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
  factory_.set_certificate(certificate_);
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    factory_.set_secure(c.policy);
    TransportOptions options;
    options.prefer_passive_role = c.prefer_passive;
    auto answer = factory_.CreateAnswer(c.offer, options, c.require, nullptr);
    ASSERT_EQ(c.made, answer != nullptr) << c.policy << " " << c.require;
    if (!answer) {
      EXPECT_TRUE(log.Contains(c.offer ? "because of incompatible security settings"
                                       : "because offer is NULL"));
      continue;
    }
    EXPECT_EQ(c.role, answer->connection_role);
    EXPECT_EQ(c.fingerprint, answer->identity_fingerprint != nullptr);
    EXPECT_EQ("trickle", answer->transport_options[0]);
  }
}

}  // namespace
}  // namespace cricket
