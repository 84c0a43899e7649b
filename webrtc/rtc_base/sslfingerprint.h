#ifndef WEBRTC_RTC_BASE_SSLFINGERPRINT_H_
#define WEBRTC_RTC_BASE_SSLFINGERPRINT_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/rtc_base/copyonwritebuffer.h"

namespace rtc {

class RTCCertificate;
class SSLCertificate;
class SSLIdentity;

// The digest of a certificate with its algorithm, as session descriptions
// carry it ("a=fingerprint:sha-256 AB:CD:...").
struct SSLFingerprint {
  // The |algorithm| digest of the identity's certificate; null on failure.
  static std::unique_ptr<SSLFingerprint> Create(const std::string& algorithm,
                                                const SSLIdentity* identity);
  static std::unique_ptr<SSLFingerprint> Create(
      const std::string& algorithm,
      const SSLCertificate* certificate);
  // Digested with the certificate's own signature digest.
  static std::unique_ptr<SSLFingerprint> CreateFromCertificate(
      const RTCCertificate* certificate);
  // Parses "AB:CD:..." for a FIPS 180 algorithm ("md5" is refused).
  static std::unique_ptr<SSLFingerprint> CreateFromRfc4572(
      const std::string& algorithm,
      const std::string& fingerprint);

  SSLFingerprint(const std::string& algorithm, const uint8_t* digest,
                 size_t digest_len);
  SSLFingerprint(const SSLFingerprint& from) = default;
  SSLFingerprint& operator=(const SSLFingerprint& from) = default;

  bool operator==(const SSLFingerprint& other) const;

  // Upper-case hex pairs joined by ':'.
  std::string GetRfc4572Fingerprint() const;
  // "<algorithm> <RFC 4572 text>".
  std::string ToString() const;

  std::string algorithm;
  CopyOnWriteBuffer digest;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SSLFINGERPRINT_H_
