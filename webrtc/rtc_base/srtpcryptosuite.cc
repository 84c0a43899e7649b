#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace rtc {

const char kCsAesCm128HmacSha1_80[] = "AES_CM_128_HMAC_SHA1_80";
const char kCsAesCm128HmacSha1_32[] = "AES_CM_128_HMAC_SHA1_32";
const char kCsAeadAes128Gcm[] = "AEAD_AES_128_GCM";
const char kCsAeadAes256Gcm[] = "AEAD_AES_256_GCM";

namespace {

struct SrtpSuite {
  int id;
  const char* name;
  int key_length;
  int salt_length;
};

const SrtpSuite kSuites[] = {
    {kSrtpAes128CmSha1_80, kCsAesCm128HmacSha1_80, 16, 14},
    {kSrtpAes128CmSha1_32, kCsAesCm128HmacSha1_32, 16, 14},
    {kSrtpAeadAes128Gcm, kCsAeadAes128Gcm, 16, 12},
    {kSrtpAeadAes256Gcm, kCsAeadAes256Gcm, 32, 12},
};

const SrtpSuite* FindSuite(int id) {
  for (const SrtpSuite& suite : kSuites) {
    if (suite.id == id)
      return &suite;
  }
  return nullptr;
}

}  // namespace

std::string SrtpCryptoSuiteToName(int crypto_suite) {
  const SrtpSuite* suite = FindSuite(crypto_suite);
  return suite ? suite->name : std::string();
}

int SrtpCryptoSuiteFromName(const std::string& crypto_suite) {
  for (const SrtpSuite& suite : kSuites) {
    if (crypto_suite == suite.name)
      return suite.id;
  }
  return kSrtpInvalidCryptoSuite;
}

bool GetSrtpKeyAndSaltLengths(int crypto_suite, int* key_length,
                              int* salt_length) {
  const SrtpSuite* suite = FindSuite(crypto_suite);
  if (!suite)
    return false;
  *key_length = suite->key_length;
  *salt_length = suite->salt_length;
  return true;
}

bool IsGcmCryptoSuite(int crypto_suite) {
  return crypto_suite == kSrtpAeadAes256Gcm ||
         crypto_suite == kSrtpAeadAes128Gcm;
}

bool IsGcmCryptoSuiteName(const std::string& crypto_suite) {
  return crypto_suite == kCsAeadAes256Gcm || crypto_suite == kCsAeadAes128Gcm;
}

std::vector<int> GetSupportedDtlsSrtpCryptoSuites(
    const CryptoOptions& crypto_options) {
  std::vector<int> crypto_suites;
  if (crypto_options.enable_gcm_crypto_suites) {
    crypto_suites.push_back(kSrtpAeadAes256Gcm);
    crypto_suites.push_back(kSrtpAeadAes128Gcm);
  }
  // The 32-bit tag first: it costs less per packet.
  crypto_suites.push_back(kSrtpAes128CmSha1_32);
  crypto_suites.push_back(kSrtpAes128CmSha1_80);
  return crypto_suites;
}

}  // namespace rtc
