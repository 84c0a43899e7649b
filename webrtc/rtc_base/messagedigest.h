#ifndef WEBRTC_RTC_BASE_MESSAGEDIGEST_H_
#define WEBRTC_RTC_BASE_MESSAGEDIGEST_H_

#include <stddef.h>

#include <memory>
#include <string>

namespace rtc {

// Algorithm names, exactly as they appear in session descriptions.
extern const char DIGEST_MD5[];
extern const char DIGEST_SHA_1[];
extern const char DIGEST_SHA_224[];
extern const char DIGEST_SHA_256[];
extern const char DIGEST_SHA_384[];
extern const char DIGEST_SHA_512[];

// A hash function fed in pieces.
class MessageDigest {
 public:
  virtual ~MessageDigest() = default;
  // The digest length in bytes; 0 for an unrecognised algorithm.
  virtual size_t Size() const = 0;
  virtual void Update(const void* buf, size_t len) = 0;
  // Writes the digest of everything added since the last Finish and starts
  // over. Returns the bytes written, 0 when |len| < Size().
  virtual size_t Finish(void* buf, size_t len) = 0;
};

class MessageDigestFactory {
 public:
  // A digest for |alg|, or null for an unrecognised name.
  static std::unique_ptr<MessageDigest> Create(const std::string& alg);
};

// True for "sha-1", "sha-224", "sha-256", "sha-384" and "sha-512".
bool IsFips180DigestAlgorithm(const std::string& alg);

// The digest of |input| into |output|: the bytes written, 0 for an
// unrecognised name or a too short output.
size_t ComputeDigest(const std::string& alg, const void* input,
                     size_t in_len, void* output, size_t out_len);
// The digest as lower-case hex; false (and an empty |output|) for an
// unrecognised name.
bool ComputeDigest(const std::string& alg, const std::string& input,
                   std::string* output);
// The same as text; empty for an unrecognised name.
std::string ComputeDigest(const std::string& alg, const std::string& input);

// RFC 2104 HMAC with a 64-byte block, so only digests of at most 32 bytes
// ("md5" to "sha-256") are accepted. The bytes written, or 0.
size_t ComputeHmac(const std::string& alg, const void* key, size_t key_len,
                   const void* input, size_t in_len, void* output,
                   size_t out_len);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_MESSAGEDIGEST_H_
