/*
 * Tests the SDES crypto helpers and, with the same two-content descriptions, the bundling and
 * options of transports. BundleOf builds an audio and a video content with chosen suites and with
 * or without a fingerprint, and Group names the contents to bundle; the bundle tests change such a
 * description in place and then read it back. The last test also sets a process-wide static, which
 * it has to set back itself.
 */
#include "webrtc/pc/mediasessioncrypto.h"

#include <gtest/gtest.h>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/mediasessiontransport.h"
#include "webrtc/rtc_base/base64.h"

namespace cricket {
namespace {

CryptoOptions Gcm(bool enable) {
  CryptoOptions options;
  options.enable_gcm_suites = enable;
  return options;
}

// Order counts here, since it is the order in which lines are offered. Video never lists the
// 32-bit tag, with GCM or without.
TEST(SdesCryptoTest, OfferedSuiteLists) {
  using Names = std::vector<std::string>;
  EXPECT_EQ((Names{"AEAD_AES_256_GCM", "AEAD_AES_128_GCM",
                   "AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}),
            CollectCryptoSuiteNames(AudioSdesCryptoSuites(Gcm(true))));
  EXPECT_EQ((Names{"AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}),
            CollectCryptoSuiteNames(AudioSdesCryptoSuites(Gcm(false))));
  EXPECT_EQ((Names{"AEAD_AES_256_GCM", "AEAD_AES_128_GCM",
                   "AES_CM_128_HMAC_SHA1_80"}),
            CollectCryptoSuiteNames(VideoSdesCryptoSuites(Gcm(true))));
  EXPECT_EQ((Names{"AES_CM_128_HMAC_SHA1_80"}),
            CollectCryptoSuiteNames(VideoSdesCryptoSuites(Gcm(false))));
}

TEST(SdesCryptoTest, NewLinesAreTaggedFromZeroWithInlineKeysOfTheSuiteLength) {
  AudioContentDescription audio;
  ASSERT_TRUE(AddNewSdesCryptos(
      CollectCryptoSuiteNames(AudioSdesCryptoSuites(Gcm(true))), &audio));
  // Base64 writes 4 characters for each started group of 3 bytes: 44 bytes give 15 groups and 60
  // characters, 28 and 30 bytes both give 10 groups and 40 characters. The decoded size is
  // therefore checked too, as the text length cannot tell 28 from 30.
  struct Expected {
    const char* suite;
    size_t text_length;
    size_t key_bytes;
  } expected[] = {{"AEAD_AES_256_GCM", 60, 44},
                  {"AEAD_AES_128_GCM", 40, 28},
                  {"AES_CM_128_HMAC_SHA1_32", 40, 30},
                  {"AES_CM_128_HMAC_SHA1_80", 40, 30}};
  ASSERT_EQ(4u, audio.cryptos().size());
  for (size_t i = 0; i < 4; ++i) {
    const CryptoParams& crypto = audio.cryptos()[i];
    EXPECT_EQ(static_cast<int>(i), crypto.tag);
    EXPECT_EQ(expected[i].suite, crypto.cipher_suite);
    ASSERT_EQ(0u, crypto.key_params.find("inline:"));
    // 7 is the length of "inline:", which the line above has just found at the start.
    const std::string key = crypto.key_params.substr(7);
    EXPECT_EQ(expected[i].text_length, key.size());
    std::string decoded;
    ASSERT_TRUE(rtc::Base64::DecodeFromArray(
        key.data(), key.size(), rtc::Base64::DO_STRICT, &decoded, nullptr));
    EXPECT_EQ(expected[i].key_bytes, decoded.size());
    EXPECT_TRUE(crypto.session_params.empty());
  }
  // Both suites take 30 bytes, so equal text here would mean that one random key served two lines.
  EXPECT_NE(audio.cryptos()[2].key_params, audio.cryptos()[3].key_params);

  VideoContentDescription video;
  // The first suite is valid and the second unknown: the line already made for the first must not
  // reach the description.
  EXPECT_FALSE(AddNewSdesCryptos({"AES_CM_128_HMAC_SHA1_80", "NULL_CIPHER"},
                                 &video));
  EXPECT_TRUE(video.cryptos().empty());
  // No suites is a success that adds nothing; BundleOf relies on this for contents without SDES.
  EXPECT_TRUE(AddNewSdesCryptos({}, &video));
}

// The first two cases differ in bundling alone: unbundled audio takes the 32-bit tag at index 0,
// bundled audio passes it over and takes tag 1. Video passes it over even without a bundle.
TEST(SdesCryptoTest, AnswerSelection) {
  struct Case {
    MediaType media;
    std::vector<std::string> offered;
    bool bundle;
    bool gcm;
    const char* selected;  // null: none
    int tag;
  } cases[] = {
      {MEDIA_TYPE_AUDIO, {"AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}, false, false, "AES_CM_128_HMAC_SHA1_32", 0},
      {MEDIA_TYPE_AUDIO, {"AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}, true, false, "AES_CM_128_HMAC_SHA1_80", 1},
      {MEDIA_TYPE_VIDEO, {"AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}, false, false, "AES_CM_128_HMAC_SHA1_80", 1},
      {MEDIA_TYPE_AUDIO, {"AEAD_AES_128_GCM"}, false, false, nullptr, 0},
      {MEDIA_TYPE_AUDIO, {"AEAD_AES_128_GCM"}, false, true, "AEAD_AES_128_GCM", 0},
      {MEDIA_TYPE_VIDEO, {"NULL_CIPHER"}, false, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MediaContentDescription> offer;
    if (c.media == MEDIA_TYPE_AUDIO)
      offer = std::make_unique<AudioContentDescription>();
    else
      offer = std::make_unique<VideoContentDescription>();
    // Every offered line carries the same dummy key, so that the last check of the loop can tell a
    // key made for the answer from one copied out of the offer.
    for (size_t i = 0; i < c.offered.size(); ++i)
      offer->AddCrypto(CryptoParams(static_cast<int>(i), c.offered[i],
                                    "inline:x", ""));
    CryptoParams selected;
    // Also compares the result when nothing fits: a null name expects false, and the loop then
    // skips the checks on the line.
    ASSERT_EQ(c.selected != nullptr,
              SelectAnswerCrypto(offer.get(), c.bundle, Gcm(c.gcm), &selected))
        << c.offered[0];
    if (!c.selected) continue;
    EXPECT_EQ(c.selected, selected.cipher_suite);
    EXPECT_EQ(c.tag, selected.tag);
    EXPECT_NE("inline:x", selected.key_params);
  }
}

// Two RTP contents with transport infos, with and without DTLS.
std::unique_ptr<SessionDescription> BundleOf(
    std::vector<std::string> audio_suites, std::vector<std::string> video_suites,
    bool audio_dtls, bool video_dtls) {
  auto sdesc = std::make_unique<SessionDescription>();
  auto audio = std::make_unique<AudioContentDescription>();
  auto video = std::make_unique<VideoContentDescription>();
  EXPECT_TRUE(AddNewSdesCryptos(audio_suites, audio.get()));
  EXPECT_TRUE(AddNewSdesCryptos(video_suites, video.get()));
  sdesc->AddContent("audio", NS_JINGLE_RTP, std::move(audio));
  sdesc->AddContent("video", NS_JINGLE_RTP, std::move(video));
  TransportDescription dtls;
  // 32 bytes is the length of a SHA-256 digest. The tests only ask whether a fingerprint is there,
  // so its content is arbitrary.
  dtls.identity_fingerprint = std::make_unique<rtc::SSLFingerprint>(
      "sha-256", reinterpret_cast<const uint8_t*>("12345678901234567890123456789012"), 32);
  // The two descriptions have different ufrags, which lets a test see whose credentials a content
  // ended up with.
  dtls.ice_ufrag = "aaaa";
  dtls.connection_role = CONNECTIONROLE_ACTPASS;
  TransportDescription plain;
  plain.ice_ufrag = "bbbb";
  sdesc->AddTransportInfo(TransportInfo("audio", audio_dtls ? dtls : plain));
  sdesc->AddTransportInfo(TransportInfo("video", video_dtls ? dtls : plain));
  return sdesc;
}

ContentGroup Group(std::vector<std::string> names) {
  ContentGroup group("BUNDLE");
  for (const std::string& name : names) group.AddContentName(name);
  return group;
}

// Audio has the 32-bit suite at tag 0 and the 80-bit one at tag 1, video only the 80-bit one at
// tag 0. Both must end with audio's second line, so video's tag changes from 0 to 1 and its key is
// replaced.
TEST(SdesCryptoTest, BundleKeepsTheFirstContentsCommonLine) {
  auto sdesc = BundleOf({"AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"},
                        {"AES_CM_128_HMAC_SHA1_80"}, false, false);
  // Copied before the update, which replaces the crypto list of each content.
  const CryptoParams audio_80 = GetFirstAudioContentDescription(sdesc.get())->cryptos()[1];
  ASSERT_TRUE(UpdateCryptoParamsForBundle(Group({"audio", "video"}), sdesc.get()));
  for (const char* name : {"audio", "video"}) {
    auto* media = static_cast<const MediaContentDescription*>(
        sdesc->GetContentByName(name)->description.get());
    ASSERT_EQ(1u, media->cryptos().size()) << name;
    EXPECT_EQ(audio_80, media->cryptos()[0]);
    EXPECT_EQ(1, media->cryptos()[0].tag);
  }

  // No content has crypto lines, so the update returns at the first one and reports success.
  auto all_dtls = BundleOf({}, {}, true, true);
  EXPECT_TRUE(UpdateCryptoParamsForBundle(Group({"audio", "video"}), all_dtls.get()));

  // Video lacks audio's only suite, which leaves nothing in common, and video has no fingerprint,
  // so a common line is needed. Audio's DTLS does not make up for that.
  auto disjoint = BundleOf({"AES_CM_128_HMAC_SHA1_32"}, {"AES_CM_128_HMAC_SHA1_80"},
                           true, false);
  EXPECT_FALSE(UpdateCryptoParamsForBundle(Group({"audio", "video"}), disjoint.get()));
  // A group without names has no first content to take lines from. The next call has a name but no
  // description; both are refused before the loop.
  EXPECT_FALSE(UpdateCryptoParamsForBundle(ContentGroup("BUNDLE"), disjoint.get()));
  EXPECT_FALSE(UpdateCryptoParamsForBundle(Group({"audio"}), nullptr));
}

// Video starts with "bbbb" and no role of its own. Ufrag and role come over from audio, but the
// fingerprint does not: a content without DTLS stays without it.
TEST(BundleTransportTest, CopiesCredentialsAndRoleOfTheFirstContent) {
  auto sdesc = BundleOf({}, {}, true, false);
  ASSERT_TRUE(UpdateTransportInfoForBundle(Group({"audio", "video"}), sdesc.get()));
  const TransportDescription& video =
      sdesc->GetTransportInfoByName("video")->description;
  EXPECT_EQ("aaaa", video.ice_ufrag);
  EXPECT_EQ(CONNECTIONROLE_ACTPASS, video.connection_role);
  EXPECT_EQ(nullptr, video.identity_fingerprint);
  // "data" has no transport info in this description, so there is nothing to copy from.
  EXPECT_FALSE(UpdateTransportInfoForBundle(Group({"data"}), sdesc.get()));
  EXPECT_FALSE(UpdateTransportInfoForBundle(ContentGroup("BUNDLE"), sdesc.get()));
}

// Without an entry for the content the passive role follows the static: true for 1, false for 2.
// With an entry the entry's own value is used under either, as the last three cases show.
TEST(BundleTransportTest, TransportOptionsFollowTheBackEndUnlessGiven) {
  struct Case {
    int backend;
    bool entry;
    bool entry_passive;
    bool expected_passive;
  } cases[] = {{1, false, false, true},
               {2, false, false, false},
               {1, true, false, false},
               {2, true, false, false},
               {2, true, true, true}};
  for (const Case& c : cases) {
    // A static that outlives the test, so it is set back to 1 at the end. The loop uses only
    // EXPECT, which does not leave the test early, so a failed check cannot skip that.
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = c.backend;
    MediaSessionOptions options;
    options.ice_renomination = true;
    if (c.entry) {
      TransportOptions entry;
      entry.prefer_passive_role = c.entry_passive;
      // The entry says no while the session options say yes; the result must be yes in each case,
      // entry or not.
      entry.enable_ice_renomination = false;
      entry.ice_restart = true;
      options.transport_options["audio"] = entry;
    }
    TransportOptions result = TransportOptionsFor(options, "audio");
    EXPECT_EQ(c.expected_passive, result.prefer_passive_role) << c.backend;
    // An ICE restart can only come from an entry, and each entry here asks for one.
    EXPECT_EQ(c.entry, result.ice_restart);
    EXPECT_TRUE(result.enable_ice_renomination);
  }
  webrtc::KivGlobalConfig::connect_to_which_rtc_ = 1;
}

}  // namespace
}  // namespace cricket
