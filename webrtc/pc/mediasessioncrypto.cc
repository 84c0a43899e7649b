/*
 * Builds and matches the SDES crypto lines that carry SRTP keys inside a session description. For
 * an offer, suite ids become names and AddNewSdesCryptos makes a line for each name through
 * MakeSdesCrypto; SelectAnswerCrypto uses the same maker for the one offered line it takes.
 * UpdateCryptoParamsForBundle needs the contents to hold their lines and transport infos already,
 * as it reads both. Nothing is kept between calls.
 */
#include "webrtc/pc/mediasessioncrypto.h"

#include <algorithm>

#include "webrtc/pc/mediasession.h"
#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {
namespace {

const char kInline[] = "inline:";

bool IsAcceptableAnswerSuite(const std::string& suite, MediaType media_type,
                             bool bundle, const CryptoOptions& options) {
  // GCM names are settled here by the option alone; media type and bundling play no part for them.
  if (rtc::IsGcmCryptoSuiteName(suite)) return options.enable_gcm_suites;
  if (suite == rtc::kCsAesCm128HmacSha1_80) return true;
  // The 32-bit tag only for audio, and not when bundled with video.
  return suite == rtc::kCsAesCm128HmacSha1_32 &&
         media_type == MEDIA_TYPE_AUDIO && !bundle;
}

// Null for an unknown name, another content type or a protocol that is not RTP, so both loops of
// UpdateCryptoParamsForBundle pass such contents over.
MediaContentDescription* RtpContentDescription(SessionDescription* sdesc,
                                               const std::string& name) {
  SessionContent* content = sdesc->GetContentByName(name);
  if (!content ||
      (content->type != NS_JINGLE_RTP && content->type != NS_JINGLE_DRAFT_SCTP))
    return nullptr;
  auto* media =
      dynamic_cast<MediaContentDescription*>(content->description.get());
  return media && IsRtpProtocol(media->protocol()) ? media : nullptr;
}

// Compares suites only: two contents that offer the same suite still differ in key and perhaps in
// tag.
bool HasSuite(const std::vector<CryptoParams>& cryptos,
              const std::string& suite) {
  return std::any_of(cryptos.begin(), cryptos.end(),
                     [&suite](const CryptoParams& crypto) {
                       return crypto.cipher_suite == suite;
                     });
}

}  // namespace

std::vector<int> AudioSdesCryptoSuites(const CryptoOptions& options) {
  if (options.enable_gcm_suites)
    return {rtc::kSrtpAeadAes256Gcm, rtc::kSrtpAeadAes128Gcm,
            rtc::kSrtpAes128CmSha1_32, rtc::kSrtpAes128CmSha1_80};
  return {rtc::kSrtpAes128CmSha1_32, rtc::kSrtpAes128CmSha1_80};
}

std::vector<int> VideoSdesCryptoSuites(const CryptoOptions& options) {
  if (options.enable_gcm_suites)
    return {rtc::kSrtpAeadAes256Gcm, rtc::kSrtpAeadAes128Gcm,
            rtc::kSrtpAes128CmSha1_80};
  return {rtc::kSrtpAes128CmSha1_80};
}

std::vector<std::string> CollectCryptoSuiteNames(
    const std::vector<int>& suites) {
  std::vector<std::string> names;
  for (int suite : suites) names.push_back(rtc::SrtpCryptoSuiteToName(suite));
  return names;
}

bool MakeSdesCrypto(int tag, const std::string& suite, CryptoParams* crypto) {
  int key_length = 0;
  int salt_length = 0;
  if (!rtc::GetSrtpKeyAndSaltLengths(rtc::SrtpCryptoSuiteFromName(suite),
                                     &key_length, &salt_length))
    return false;
  // Key and salt travel as one string, key first: for AES_CM_128 suites 16 + 14 = 30 bytes, which
  // become 40 Base64 characters.
  const size_t master_key_len = key_length + salt_length;
  std::string master_key;
  if (!rtc::CreateRandomData(master_key_len, &master_key)) return false;
  RTC_CHECK(master_key_len == master_key.size());
  std::string encoded;
  rtc::Base64::EncodeFromArray(master_key.data(), master_key.size(), &encoded);
  *crypto = CryptoParams(tag, suite, kInline + encoded, "");
  return true;
}

bool AddNewSdesCryptos(const std::vector<std::string>& suites,
                       MediaContentDescription* description) {
  // Lines are gathered here first, so a suite that fails halfway leaves the description as it was.
  std::vector<CryptoParams> cryptos;
  for (size_t i = 0; i < suites.size(); ++i) {
    CryptoParams crypto;
    if (!MakeSdesCrypto(static_cast<int>(i), suites[i], &crypto)) return false;
    cryptos.push_back(crypto);
  }
  for (const CryptoParams& crypto : cryptos) description->AddCrypto(crypto);
  return true;
}

bool SelectAnswerCrypto(const MediaContentDescription* offer, bool bundle,
                        const CryptoOptions& options, CryptoParams* crypto) {
  // The order of the offer decides, not our own preference. The line made keeps the offered tag,
  // by which the offerer finds the suite chosen, but gets a key of our own.
  for (const CryptoParams& offered : offer->cryptos()) {
    if (IsAcceptableAnswerSuite(offered.cipher_suite, offer->media_type(),
                                bundle, options))
      return MakeSdesCrypto(offered.tag, offered.cipher_suite, crypto);
  }
  return false;
}

bool UpdateCryptoParamsForBundle(const ContentGroup& group,
                                 SessionDescription* sdesc) {
  if (!sdesc || !group.FirstContentName()) return false;
  const std::string& first_name = *group.FirstContentName();
  bool common_cryptos_needed = false;
  std::vector<CryptoParams> common_cryptos;
  for (const std::string& name : group.content_names()) {
    MediaContentDescription* media = RtpContentDescription(sdesc, name);
    if (!media) continue;
    const TransportInfo* transport = sdesc->GetTransportInfoByName(name);
    // One content without a fingerprint is enough: it has no DTLS to take keys from, so the shared
    // transport needs an SDES line.
    if (!transport || !transport->description.identity_fingerprint)
      common_cryptos_needed = true;
    if (name == first_name) {
      common_cryptos = media->cryptos();
      // With no lines on the first content there is nothing to share: success, and no content is
      // changed.
      if (common_cryptos.empty()) return true;
    } else {
      // Narrows the first content's list, keeping its order, tags and keys. With audio {32, 80}
      // and video {80}, only audio's line for 80 stays.
      common_cryptos.erase(
          std::remove_if(common_cryptos.begin(), common_cryptos.end(),
                         [media](const CryptoParams& crypto) {
                           return !HasSuite(media->cryptos(),
                                            crypto.cipher_suite);
                         }),
          common_cryptos.end());
    }
  }
  if (common_cryptos.empty() && common_cryptos_needed) return false;
  // A second pass, since the list is final only after the last content was compared. When it ended
  // empty and all have DTLS, this clears their lines.
  for (const std::string& name : group.content_names()) {
    if (MediaContentDescription* media = RtpContentDescription(sdesc, name))
      media->set_cryptos(common_cryptos);
  }
  return true;
}

}  // namespace cricket
