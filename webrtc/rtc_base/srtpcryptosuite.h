#ifndef WEBRTC_RTC_BASE_SRTPCRYPTOSUITE_H_
#define WEBRTC_RTC_BASE_SRTPCRYPTOSUITE_H_

#include <string>
#include <vector>

namespace rtc {

// SRTP crypto suites by their DTLS-SRTP protection-profile numbers
// (RFC 5764, RFC 7714).
const int kSrtpInvalidCryptoSuite = 0;
const int kSrtpAes128CmSha1_80 = 1;
const int kSrtpAes128CmSha1_32 = 2;
const int kSrtpAeadAes128Gcm = 7;
const int kSrtpAeadAes256Gcm = 8;

// The suites' names in session descriptions.
extern const char kCsAesCm128HmacSha1_80[];
extern const char kCsAesCm128HmacSha1_32[];
extern const char kCsAeadAes128Gcm[];
extern const char kCsAeadAes256Gcm[];

struct CryptoOptions {
  bool enable_gcm_crypto_suites = false;
};

// The name of a suite; empty for an unknown id.
std::string SrtpCryptoSuiteToName(int crypto_suite);
// The id of a suite name (case-sensitive); kSrtpInvalidCryptoSuite when
// unknown.
int SrtpCryptoSuiteFromName(const std::string& crypto_suite);
// The master key and salt lengths in bytes; false (outputs untouched) for an
// unknown id.
bool GetSrtpKeyAndSaltLengths(int crypto_suite, int* key_length,
                              int* salt_length);
bool IsGcmCryptoSuite(int crypto_suite);
bool IsGcmCryptoSuiteName(const std::string& crypto_suite);

// The suites offered in the DTLS-SRTP extension, most preferred first.
std::vector<int> GetSupportedDtlsSrtpCryptoSuites(
    const CryptoOptions& crypto_options);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SRTPCRYPTOSUITE_H_
