/*
 * Computes plain digests and HMACs by algorithm name on top of OpenSSLDigest. The helpers obtain
 * their object from MessageDigestFactory::Create, feed it with Update and end with Finish.
 * ComputeHmac runs up to three hashes through one object, which works because a successful Finish
 * starts over.
 */
#include "webrtc/rtc_base/messagedigest.h"

#include <string.h>

#include "webrtc/rtc_base/openssldigest.h"
#include "webrtc/rtc_base/stringencode.h"

namespace rtc {

const char DIGEST_MD5[] = "md5";
const char DIGEST_SHA_1[] = "sha-1";
const char DIGEST_SHA_224[] = "sha-224";
const char DIGEST_SHA_256[] = "sha-256";
const char DIGEST_SHA_384[] = "sha-384";
const char DIGEST_SHA_512[] = "sha-512";

namespace {
const size_t kBlockSize = 64;  // The HMAC block of MD5 and the SHA-2 256 family.
}  // namespace

std::unique_ptr<MessageDigest> MessageDigestFactory::Create(
    const std::string& alg) {
  std::unique_ptr<MessageDigest> digest(new OpenSSLDigest(alg));
  // A size of 0 marks an unrecognised name; turning it into null leaves callers a single test.
  if (digest->Size() == 0)
    return nullptr;
  return digest;
}

bool IsFips180DigestAlgorithm(const std::string& alg) {
  return alg == DIGEST_SHA_1 || alg == DIGEST_SHA_224 ||
         alg == DIGEST_SHA_256 || alg == DIGEST_SHA_384 ||
         alg == DIGEST_SHA_512;
}

size_t ComputeDigest(const std::string& alg, const void* input,
                     size_t in_len, void* output, size_t out_len) {
  std::unique_ptr<MessageDigest> digest = MessageDigestFactory::Create(alg);
  // Checked before any hashing. A larger buffer is fine, as the return value tells how much was
  // written.
  if (!digest || out_len < digest->Size())
    return 0;
  digest->Update(input, in_len);
  return digest->Finish(output, out_len);
}

bool ComputeDigest(const std::string& alg, const std::string& input,
                   std::string* output) {
  // Cleared first, so a refused name leaves no old text behind.
  output->clear();
  std::unique_ptr<MessageDigest> digest = MessageDigestFactory::Create(alg);
  if (!digest)
    return false;
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[digest->Size()]);
  digest->Update(input.data(), input.size());
  size_t len = digest->Finish(bytes.get(), digest->Size());
  *output = hex_encode(reinterpret_cast<const char*>(bytes.get()), len);
  return true;
}

std::string ComputeDigest(const std::string& alg, const std::string& input) {
  std::string output;
  // The bool is dropped because failure already shows as an empty string.
  ComputeDigest(alg, input, &output);
  return output;
}

size_t ComputeHmac(const std::string& alg, const void* key, size_t key_len,
                   const void* input, size_t in_len, void* output,
                   size_t out_len) {
  std::unique_ptr<MessageDigest> digest = MessageDigestFactory::Create(alg);
  // inner_hash holds 32 bytes, so sha-384 with its 48 is refused.
  if (!digest || digest->Size() > kBlockSize / 2)
    return 0;
  unsigned char key_block[kBlockSize] = {0};
  // A key longer than the block is replaced by its digest, and the rest stays zero: 65 key bytes
  // under sha-1 become 20 digest bytes and 44 zeros. A key of exactly 64 bytes is used as it is.
  if (key_len > kBlockSize) {
    digest->Update(key, key_len);
    digest->Finish(key_block, kBlockSize);
  } else {
    memcpy(key_block, key, key_len);
  }
  unsigned char outer_pad[kBlockSize];
  unsigned char inner_pad[kBlockSize];
  for (size_t i = 0; i < kBlockSize; ++i) {
    outer_pad[i] = key_block[i] ^ 0x5c;
    inner_pad[i] = key_block[i] ^ 0x36;
  }
  unsigned char inner_hash[kBlockSize / 2];
  digest->Update(inner_pad, kBlockSize);
  digest->Update(input, in_len);
  // Also resets the digest, so the outer hash begins with outer_pad alone.
  size_t inner_len = digest->Finish(inner_hash, sizeof(inner_hash));
  digest->Update(outer_pad, kBlockSize);
  digest->Update(inner_hash, inner_len);
  // Returns 0 when out_len is shorter than the digest.
  return digest->Finish(output, out_len);
}

}  // namespace rtc
