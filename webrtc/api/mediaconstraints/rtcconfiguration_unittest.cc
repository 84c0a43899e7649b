/*
 * The first test starts from a filled configuration, applies one change at a time to a fresh copy
 * and expects the comparison to notice it. The second checks that optional fields are compared by
 * the value they hold. A field added to the struct needs a row in the table of changes, or its
 * part in the comparison goes untested.
 */
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"

#include <functional>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// Fills the strings with non-empty values and uses two different urls, so that clearing the
// hostname, dropping a url or swapping the two each makes a real difference.
IceServer TurnServer() {
  IceServer server;
  server.uri = "turn:192.0.2.1";
  server.urls = {"turn:192.0.2.1", "turn:192.0.2.2"};
  server.username = "user";
  server.password = "pass";
  server.hostname = "turn.example.org";
  return server;
}

// Each change of one field makes the record differ from the one it was
// copied from; a field the comparison leaves out shows here.
TEST(RTCConfigurationTest, EveryFieldTakesPartInEquality) {
  // Generated once and shared by the base and its copies, which therefore hold the same object and
  // compare equal.
  const rtc::scoped_refptr<rtc::RTCCertificate> certificate =
      rtc::RTCCertificate::Create(rtc::SSLIdentity::Generate("WebRTC", rtc::KeyParams()));
  // Stops the test here on failure, since the certificate is dereferenced next.
  ASSERT_TRUE(certificate);
  // The same identity in a second object: equal content, another object.
  const rtc::scoped_refptr<rtc::RTCCertificate> same_content =
      rtc::RTCCertificate::Create(certificate->identity()->GetReference());

  // The server and certificate lists are filled because some changes index their first element.
  RTCConfiguration base;
  base.servers = {TurnServer()};
  base.certificates = {certificate};
  typedef std::function<void(RTCConfiguration*)> Change;
  // Each change must move its field away from the value in |base|, which is mostly the default:
  // the pool size goes from 0 to 1, and CPU overuse detection from true to false. Optional fields
  // are set to 0 or false to show that this differs from unset. The RTCP mux enum names only the
  // value 1, so its row casts a 0. |name| identifies the row in a failure message.
  const struct {
    const char* name;
    Change change;
  } cases[] = {
      {"server added", [](RTCConfiguration* c) { c->servers.push_back(TurnServer()); }},
      {"server uri", [](RTCConfiguration* c) { c->servers[0].uri += "x"; }},
      {"server urls order",
       [](RTCConfiguration* c) { std::swap(c->servers[0].urls[0], c->servers[0].urls[1]); }},
      {"server url dropped", [](RTCConfiguration* c) { c->servers[0].urls.pop_back(); }},
      {"server username", [](RTCConfiguration* c) { c->servers[0].username = "other"; }},
      {"server password", [](RTCConfiguration* c) { c->servers[0].password = "other"; }},
      {"server tls policy",
       [](RTCConfiguration* c) { c->servers[0].tls_cert_policy = kTlsCertPolicyInsecureNoCheck; }},
      {"server hostname", [](RTCConfiguration* c) { c->servers[0].hostname.clear(); }},
      {"type", [](RTCConfiguration* c) { c->type = RTCConfiguration::kRelay; }},
      {"bundle",
       [](RTCConfiguration* c) { c->bundle_policy = RTCConfiguration::kBundlePolicyMaxBundle; }},
      {"rtcp mux",
       [](RTCConfiguration* c) { c->rtcp_mux_policy = RTCConfiguration::RtcpMuxPolicy(0); }},
      {"certificate of equal content",
       [&](RTCConfiguration* c) { c->certificates[0] = same_content; }},
      {"no certificate", [](RTCConfiguration* c) { c->certificates.clear(); }},
      {"pool size", [](RTCConfiguration* c) { c->ice_candidate_pool_size = 1; }},
      {"ipv6", [](RTCConfiguration* c) { c->disable_ipv6 = true; }},
      {"ipv6 on wifi", [](RTCConfiguration* c) { c->disable_ipv6_on_wifi = true; }},
      {"rtp data", [](RTCConfiguration* c) { c->enable_rtp_data_channel = true; }},
      {"screencast set to 0", [](RTCConfiguration* c) { c->screencast_min_bitrate = 0; }},
      {"combined bwe set false", [](RTCConfiguration* c) { c->combined_audio_video_bwe = false; }},
      {"dtls set false", [](RTCConfiguration* c) { c->enable_dtls_srtp = false; }},
      {"tcp",
       [](RTCConfiguration* c) {
         c->tcp_candidate_policy = RTCConfiguration::kTcpCandidatePolicyDisabled;
       }},
      {"network",
       [](RTCConfiguration* c) {
         c->candidate_network_policy = RTCConfiguration::kCandidateNetworkPolicyLowCost;
       }},
      {"jitter packets", [](RTCConfiguration* c) { c->audio_jitter_buffer_max_packets = 50; }},
      {"fast accelerate",
       [](RTCConfiguration* c) { c->audio_jitter_buffer_fast_accelerate = true; }},
      {"receiving timeout", [](RTCConfiguration* c) { c->ice_connection_receiving_timeout = 0; }},
      {"backup ping", [](RTCConfiguration* c) { c->ice_backup_candidate_pair_ping_interval = 0; }},
      {"gathering",
       [](RTCConfiguration* c) {
         c->continual_gathering_policy = RTCConfiguration::GATHER_CONTINUALLY;
       }},
      {"likely pairs",
       [](RTCConfiguration* c) { c->prioritize_most_likely_ice_candidate_pairs = true; }},
      {"dscp", [](RTCConfiguration* c) { c->enable_dscp = true; }},
      {"cpu overuse", [](RTCConfiguration* c) { c->enable_cpu_overuse_detection = false; }},
      {"suspend", [](RTCConfiguration* c) { c->suspend_below_min_bitrate = true; }},
      {"prune", [](RTCConfiguration* c) { c->prune_turn_ports = false; }},
      {"presume writable",
       [](RTCConfiguration* c) { c->presume_writable_when_fully_relayed = true; }},
      {"renomination", [](RTCConfiguration* c) { c->enable_ice_renomination = true; }},
      {"redetermine role", [](RTCConfiguration* c) { c->redetermine_role_on_ice_restart = false; }},
      {"check interval set to 0", [](RTCConfiguration* c) { c->ice_check_min_interval = 0; }},
      {"call id", [](RTCConfiguration* c) { c->call_id = "call-1"; }},
  };
  // Checked before the table, because a comparison that always returned false would pass the
  // inequality checks in the loop.
  const RTCConfiguration copy = base;
  EXPECT_TRUE(copy == base);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps changes from adding up; otherwise an earlier difference
    // would hide a field that is not compared.
    RTCConfiguration changed = base;
    c.change(&changed);
    EXPECT_FALSE(changed == base);
    EXPECT_TRUE(changed != base);
    // Copying the changed record must give an equal one, which shows that the changed value is
    // carried over by the copy and compares equal to itself.
    const RTCConfiguration changed_copy = changed;
    EXPECT_TRUE(changed_copy == changed);
  }
}

// Both sides are set separately, so equality has to come from the values held.
TEST(RTCConfigurationTest, OptionalFieldsCompareSetValues) {
  RTCConfiguration a;
  RTCConfiguration b;
  a.ice_check_min_interval = 50;
  b.ice_check_min_interval = 50;
  a.enable_dtls_srtp = true;
  b.enable_dtls_srtp = true;
  EXPECT_TRUE(a == b);
  // Both sides remain set and only the value differs, 50 against 51, so comparing mere presence
  // would not be enough.
  b.ice_check_min_interval = 51;
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace webrtc
