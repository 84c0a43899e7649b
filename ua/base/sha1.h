#ifndef UA_BASE_SHA1_H_
#define UA_BASE_SHA1_H_

#include <stdint.h>

// Self-contained SHA-1 and HMAC-SHA1 over bit lengths (callers pass byte
// counts times 8). Both keep no state between calls and are safe on any
// thread.

constexpr int kSha1DigestSize = 20;

// Writes the SHA-1 digest of the first `length` bits of `message` to `out`.
void sha1_bits(uint8_t out[kSha1DigestSize], const uint8_t* message,
               uint32_t length);

// Writes HMAC-SHA1 (RFC 2104) of the first `message_length` bits of
// `message` under the first `key_length` bits of `key` to `out`.
void hmac_sha1_bits(uint8_t out[kSha1DigestSize], const uint8_t* key,
                    uint32_t key_length, const uint8_t* message,
                    uint32_t message_length);

#endif  // UA_BASE_SHA1_H_
