#ifndef WEBRTC_RTC_BASE_HELPERS_H_
#define WEBRTC_RTC_BASE_HELPERS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace rtc {

// A source of random bytes.
class RandomGenerator {
 public:
  virtual ~RandomGenerator() = default;
  virtual bool Init(const void* seed, size_t len) = 0;
  virtual bool Generate(void* buf, size_t len) = 0;
};

// Draws from OpenSSL's cryptographic generator; needs no seed.
class SecureRandomGenerator : public RandomGenerator {
 public:
  bool Init(const void* seed, size_t len) override;
  bool Generate(void* buf, size_t len) override;
};

// Tests only: every helper draws from |generator| (not owned) until this is
// called again with null.
void SetRandomGeneratorForTesting(RandomGenerator* generator);

// Hands the seed to the process-wide generator, which ignores it. Always true.
bool InitRandom(int seed);
bool InitRandom(const char* seed, size_t len);

// |len| characters from the Base64 alphabet (A-Z, a-z, 0-9, '+', '/'). A
// generator failure is fatal.
std::string CreateRandomString(size_t len);
// The same into |str|; false (and an empty |str|) when the generator fails.
bool CreateRandomString(size_t len, std::string* str);

// |len| characters drawn from |table| (1 to 256 characters), each character
// equally likely. A generator failure is fatal.
std::string CreateRandomString(size_t len, const std::string& table);

// |len| random bytes into |str|.
bool CreateRandomData(size_t len, std::string* data);

// A version-4 UUID text such as "1f0e62a4-7c1b-4d3e-9a55-0b8f3c2d1e4f".
std::string CreateRandomUuid();

// Random 32-bit and 64-bit identifiers, and a 32-bit one that is never 0.
uint32_t CreateRandomId();
uint64_t CreateRandomId64();
uint32_t CreateRandomNonZeroId();

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_HELPERS_H_
