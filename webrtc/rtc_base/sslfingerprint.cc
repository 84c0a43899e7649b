#include "webrtc/rtc_base/sslfingerprint.h"

#include <ctype.h>

#include <algorithm>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/messagedigest.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/stringencode.h"

namespace rtc {
namespace {
const size_t kMaxDigestSize = 64;  // SHA-512.
}  // namespace

std::unique_ptr<SSLFingerprint> SSLFingerprint::Create(
    const std::string& algorithm,
    const SSLIdentity* identity) {
  if (!identity)
    return nullptr;
  return Create(algorithm, &identity->certificate());
}

std::unique_ptr<SSLFingerprint> SSLFingerprint::Create(
    const std::string& algorithm,
    const SSLCertificate* certificate) {
  uint8_t digest_val[kMaxDigestSize];
  size_t digest_len;
  if (!certificate->ComputeDigest(algorithm, digest_val, sizeof(digest_val),
                                  &digest_len)) {
    return nullptr;
  }
  return std::make_unique<SSLFingerprint>(algorithm, digest_val, digest_len);
}

std::unique_ptr<SSLFingerprint> SSLFingerprint::CreateFromCertificate(
    const RTCCertificate* certificate) {
  std::string digest_alg;
  if (!certificate->ssl_certificate().GetSignatureDigestAlgorithm(
          &digest_alg)) {
    RTC_LOG(LS_ERROR) << "Failed to retrieve the certificate's digest "
                         "algorithm";
    return nullptr;
  }
  std::unique_ptr<SSLFingerprint> fingerprint =
      Create(digest_alg, certificate->identity());
  if (!fingerprint) {
    RTC_LOG(LS_ERROR) << "Failed to create identity fingerprint, alg="
                      << digest_alg;
  }
  return fingerprint;
}

std::unique_ptr<SSLFingerprint> SSLFingerprint::CreateFromRfc4572(
    const std::string& algorithm,
    const std::string& fingerprint) {
  if (algorithm.empty() || !IsFips180DigestAlgorithm(algorithm) ||
      fingerprint.empty()) {
    return nullptr;
  }
  char value[kMaxDigestSize];
  size_t value_len = hex_decode_with_delimiter(
      value, sizeof(value), fingerprint.c_str(), fingerprint.length(), ':');
  if (!value_len)
    return nullptr;
  return std::make_unique<SSLFingerprint>(
      algorithm, reinterpret_cast<const uint8_t*>(value), value_len);
}

SSLFingerprint::SSLFingerprint(const std::string& algorithm,
                               const uint8_t* digest_in,
                               size_t digest_len)
    : algorithm(algorithm) {
  digest.SetData(digest_in, digest_len);
}

bool SSLFingerprint::operator==(const SSLFingerprint& other) const {
  return algorithm == other.algorithm && digest == other.digest;
}

std::string SSLFingerprint::GetRfc4572Fingerprint() const {
  std::string fingerprint = hex_encode_with_delimiter(
      reinterpret_cast<const char*>(digest.cdata()), digest.size(), ':');
  std::transform(fingerprint.begin(), fingerprint.end(), fingerprint.begin(),
                 ::toupper);
  return fingerprint;
}

std::string SSLFingerprint::ToString() const {
  return algorithm + " " + GetRfc4572Fingerprint();
}

}  // namespace rtc
