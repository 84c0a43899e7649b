/*
 * Computes message digests by mapping a name from messagedigest.h to an OpenSSL EVP digest. An
 * unknown name leaves `md_` null, and Size, Update and Finish test for that before they touch the
 * context.
 */
#include "webrtc/rtc_base/openssldigest.h"

#include <string.h>

namespace rtc {

OpenSSLDigest::OpenSSLDigest(const std::string& algorithm)
    : ctx_(EVP_MD_CTX_new()), md_(nullptr) {
  if (GetDigestEVP(algorithm, &md_))
    EVP_DigestInit_ex(ctx_, md_, nullptr);
}

OpenSSLDigest::~OpenSSLDigest() {
  EVP_MD_CTX_free(ctx_);
}

size_t OpenSSLDigest::Size() const {
  return md_ ? EVP_MD_get_size(md_) : 0;
}

void OpenSSLDigest::Update(const void* buf, size_t len) {
  if (md_)
    EVP_DigestUpdate(ctx_, buf, len);
}

size_t OpenSSLDigest::Finish(void* buf, size_t len) {
  // A buffer that is too short gives 0 and leaves the running hash as it was, so the call can be
  // repeated with a larger one.
  if (!md_ || len < Size())
    return 0;
  unsigned int written = 0;
  EVP_DigestFinal_ex(ctx_, static_cast<unsigned char*>(buf), &written);
  // A finalised context takes no more input; starting it again lets the object hash another
  // message.
  EVP_DigestInit_ex(ctx_, md_, nullptr);
  return written;
}

bool OpenSSLDigest::GetDigestEVP(const std::string& algorithm,
                                 const EVP_MD** mdp) {
  static const struct {
    const char* name;
    const EVP_MD* (*md)();
  } kDigests[] = {
      {DIGEST_MD5, EVP_md5},         {DIGEST_SHA_1, EVP_sha1},
      {DIGEST_SHA_224, EVP_sha224},  {DIGEST_SHA_256, EVP_sha256},
      {DIGEST_SHA_384, EVP_sha384},  {DIGEST_SHA_512, EVP_sha512},
  };
  for (const auto& digest : kDigests) {
    if (algorithm == digest.name) {
      *mdp = digest.md();
      return true;
    }
  }
  return false;
}

bool OpenSSLDigest::GetDigestSize(const std::string& algorithm, size_t* len) {
  const EVP_MD* md;
  if (!GetDigestEVP(algorithm, &md))
    return false;
  *len = EVP_MD_get_size(md);
  return true;
}

}  // namespace rtc
