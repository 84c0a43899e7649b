#ifndef WEBRTC_RTC_BASE_SSLIDENTITY_H_
#define WEBRTC_RTC_BASE_SSLIDENTITY_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/rtc_base/buffer.h"

namespace rtc {

enum KeyType : int { KT_RSA = 0, KT_ECDSA = 1 };

enum ECCurve : int { EC_NIST_P256 = 0 };

struct RSAParams {
  unsigned int mod_size;  // Modulus length in bits.
  unsigned int pub_exp;   // Public exponent.
};

// RSA keys below 2048 bits are refused: OpenSSL 3 no longer lets smaller
// keys into TLS at common security levels, and they are breakable.
const unsigned int kRsaDefaultModSize = 2048;
const unsigned int kRsaDefaultExponent = 0x10001;
const unsigned int kRsaMinModSize = 2048;
const unsigned int kRsaMaxModSize = 8192;

// What kind of key to make. Copied by value.
class KeyParams {
 public:
  // KT_RSA: 2048 bits, exponent 65537. KT_ECDSA: NIST P-256.
  explicit KeyParams(KeyType key_type = KT_ECDSA);

  static KeyParams RSA(unsigned int mod_size = kRsaDefaultModSize,
                       unsigned int pub_exp = kRsaDefaultExponent);
  static KeyParams ECDSA(ECCurve curve = EC_NIST_P256);

  // RSA: kRsaMinModSize <= mod_size <= kRsaMaxModSize and pub_exp > mod_size.
  // ECDSA: the curve is EC_NIST_P256.
  bool IsValid() const;

  KeyType type() const { return type_; }
  RSAParams rsa_params() const;
  ECCurve ec_curve() const;

 private:
  KeyType type_;
  union {
    RSAParams rsa;
    ECCurve curve;
  } params_;
};

// What a generated certificate says.
struct SSLIdentityParams {
  std::string common_name;  // A random 8-character name when empty.
  int64_t not_before;       // Seconds since the epoch, UTC.
  int64_t not_after;
  KeyParams key_params;
};

// One record of certificate statistics.
struct SSLCertificateStats {
  SSLCertificateStats(std::string fingerprint,
                      std::string fingerprint_algorithm,
                      std::string base64_certificate);
  std::string fingerprint;            // RFC 4572 text.
  std::string fingerprint_algorithm;  // A digest name such as "sha-256".
  std::string base64_certificate;     // The DER bytes in Base64.
  std::unique_ptr<SSLCertificateStats> issuer;  // Null without a chain.
};

// An X.509 certificate.
class SSLCertificate {
 public:
  virtual ~SSLCertificate() = default;
  // A new object sharing the same certificate.
  virtual std::unique_ptr<SSLCertificate> GetReference() const = 0;
  virtual std::string ToPEMString() const = 0;
  // Replaces |der_buffer| with the DER encoding.
  virtual void ToDER(Buffer* der_buffer) const = 0;
  // The digest name of the signature algorithm; false (and an empty
  // |algorithm|) when it is unknown.
  virtual bool GetSignatureDigestAlgorithm(std::string* algorithm) const = 0;
  // The |algorithm| digest of the DER encoding; false for an unknown name
  // or a |size| below the digest length.
  virtual bool ComputeDigest(const std::string& algorithm,
                             unsigned char* digest,
                             size_t size,
                             size_t* length) const = 0;
  // notAfter in seconds since the epoch, or -1.
  virtual int64_t CertificateExpirationTime() const = 0;

  // Fingerprint and Base64 form of this certificate; null when the
  // signature digest is unknown.
  std::unique_ptr<SSLCertificateStats> GetStats() const;
};

// A key pair with its self-signed certificate.
class SSLIdentity {
 public:
  // A certificate valid from one day ago for 30 days; null on failure.
  static std::unique_ptr<SSLIdentity> Generate(const std::string& common_name,
                                               const KeyParams& key_params);
  // The same, valid for |certificate_lifetime| seconds from now.
  static std::unique_ptr<SSLIdentity> GenerateWithExpiration(
      const std::string& common_name,
      const KeyParams& key_params,
      int64_t certificate_lifetime);

  virtual ~SSLIdentity() = default;
  virtual std::unique_ptr<SSLIdentity> GetReference() const = 0;
  virtual const SSLCertificate& certificate() const = 0;
  virtual std::string PrivateKeyToPEMString() const = 0;
  virtual std::string PublicKeyToPEMString() const = 0;
};

// Seconds since the epoch of an ASN.1 UTCTime (YYMMDDHHMMSSZ) or, with
// |long_format|, GeneralizedTime (YYYYMMDDHHMMSSZ); -1 for anything else.
int64_t ASN1TimeToSec(const unsigned char* s, size_t length, bool long_format);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SSLIDENTITY_H_
