#include "webrtc/rtc_base/sslidentity.h"

#include <time.h>

#include "webrtc/rtc_base/opensslidentity.h"
#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/sslfingerprint.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {
const int64_t kDefaultCertificateLifetimeInSeconds = 60 * 60 * 24 * 30;
}  // namespace

KeyParams::KeyParams(KeyType key_type) : type_(key_type) {
  if (key_type == KT_RSA) {
    params_.rsa.mod_size = kRsaDefaultModSize;
    params_.rsa.pub_exp = kRsaDefaultExponent;
  } else {
    params_.curve = EC_NIST_P256;
  }
}

KeyParams KeyParams::RSA(unsigned int mod_size, unsigned int pub_exp) {
  KeyParams params(KT_RSA);
  params.params_.rsa.mod_size = mod_size;
  params.params_.rsa.pub_exp = pub_exp;
  return params;
}

KeyParams KeyParams::ECDSA(ECCurve curve) {
  KeyParams params(KT_ECDSA);
  params.params_.curve = curve;
  return params;
}

bool KeyParams::IsValid() const {
  if (type_ == KT_RSA) {
    return params_.rsa.mod_size >= kRsaMinModSize &&
           params_.rsa.mod_size <= kRsaMaxModSize &&
           params_.rsa.pub_exp > params_.rsa.mod_size;
  }
  if (type_ == KT_ECDSA)
    return params_.curve == EC_NIST_P256;
  return false;
}

RSAParams KeyParams::rsa_params() const {
  return params_.rsa;
}

ECCurve KeyParams::ec_curve() const {
  return params_.curve;
}

SSLCertificateStats::SSLCertificateStats(std::string fingerprint,
                                         std::string fingerprint_algorithm,
                                         std::string base64_certificate)
    : fingerprint(std::move(fingerprint)),
      fingerprint_algorithm(std::move(fingerprint_algorithm)),
      base64_certificate(std::move(base64_certificate)) {}

std::unique_ptr<SSLCertificateStats> SSLCertificate::GetStats() const {
  // Certificates of this system carry no chain, so the record has no issuer.
  std::string digest_algorithm;
  if (!GetSignatureDigestAlgorithm(&digest_algorithm))
    return nullptr;
  std::unique_ptr<SSLFingerprint> fingerprint(
      SSLFingerprint::Create(digest_algorithm, this));
  if (!fingerprint)
    return nullptr;
  Buffer der;
  ToDER(&der);
  std::string der_base64;
  Base64::EncodeFromArray(der.data(), der.size(), &der_base64);
  return std::make_unique<SSLCertificateStats>(
      fingerprint->GetRfc4572Fingerprint(), digest_algorithm, der_base64);
}

std::unique_ptr<SSLIdentity> SSLIdentity::Generate(
    const std::string& common_name,
    const KeyParams& key_params) {
  return OpenSSLIdentity::GenerateWithExpiration(
      common_name, key_params, kDefaultCertificateLifetimeInSeconds);
}

std::unique_ptr<SSLIdentity> SSLIdentity::GenerateWithExpiration(
    const std::string& common_name,
    const KeyParams& key_params,
    int64_t certificate_lifetime) {
  return OpenSSLIdentity::GenerateWithExpiration(common_name, key_params,
                                                 certificate_lifetime);
}

namespace {

// Two decimal digits; the caller has checked that they are digits.
int ReadTwoDigits(const unsigned char* s) {
  return (s[0] - '0') * 10 + (s[1] - '0');
}

}  // namespace

int64_t ASN1TimeToSec(const unsigned char* s, size_t length,
                      bool long_format) {
  if (length == 0 || s[length - 1] != 'Z')
    return -1;
  for (size_t i = 0; i + 1 < length; ++i) {
    if (s[i] < '0' || s[i] > '9')
      return -1;
  }
  struct tm tm = {};
  size_t year_digits;
  if (long_format) {
    if (length < 11)
      return -1;
    year_digits = 4;
    tm.tm_year = ReadTwoDigits(s) * 100 + ReadTwoDigits(s + 2) - 1900;
  } else {
    if (length < 9)
      return -1;
    year_digits = 2;
    int year = ReadTwoDigits(s);
    tm.tm_year = (year < 50 ? year + 2000 : year + 1900) - 1900;
  }
  // Month, day, hour, minute and second, then 'Z'.
  if (length - year_digits != 11)
    return -1;
  const unsigned char* fields = s + year_digits;
  tm.tm_mon = ReadTwoDigits(fields) - 1;
  tm.tm_mday = ReadTwoDigits(fields + 2);
  tm.tm_hour = ReadTwoDigits(fields + 4);
  tm.tm_min = ReadTwoDigits(fields + 6);
  tm.tm_sec = ReadTwoDigits(fields + 8);
  return TmToSeconds(tm);
}

}  // namespace rtc
