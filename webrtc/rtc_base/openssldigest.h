#ifndef WEBRTC_RTC_BASE_OPENSSLDIGEST_H_
#define WEBRTC_RTC_BASE_OPENSSLDIGEST_H_

#include <openssl/evp.h>

#include <string>

#include "webrtc/rtc_base/messagedigest.h"

namespace rtc {

// A MessageDigest over OpenSSL's EVP digests.
class OpenSSLDigest : public MessageDigest {
 public:
  // An unrecognised |algorithm| gives a digest of Size() 0 that ignores input.
  explicit OpenSSLDigest(const std::string& algorithm);
  ~OpenSSLDigest() override;
  OpenSSLDigest(const OpenSSLDigest&) = delete;
  OpenSSLDigest& operator=(const OpenSSLDigest&) = delete;

  size_t Size() const override;
  void Update(const void* buf, size_t len) override;
  size_t Finish(void* buf, size_t len) override;

  // The OpenSSL digest for a name of messagedigest.h; false when unknown.
  static bool GetDigestEVP(const std::string& algorithm, const EVP_MD** md);
  // The digest length for a name; false when unknown.
  static bool GetDigestSize(const std::string& algorithm, size_t* len);

 private:
  EVP_MD_CTX* ctx_;
  const EVP_MD* md_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_OPENSSLDIGEST_H_
