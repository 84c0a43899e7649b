#include "webrtc/rtc_base/helpers.h"

#include <openssl/rand.h>

#include <atomic>
#include <memory>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace rtc {
namespace {

const char kBase64[64 + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHex[16 + 1] = "0123456789abcdef";
const char kUuidDigit17[4 + 1] = "89ab";

// Every character equally likely needs an alphabet that divides 256.
static_assert(256 % (sizeof(kBase64) - 1) == 0,
              "Table size must divide 256 evenly!");

std::atomic<RandomGenerator*> g_generator_for_testing{nullptr};

RandomGenerator& Rng() {
  if (RandomGenerator* scripted = g_generator_for_testing.load())
    return *scripted;
  // Created once, never destroyed: helpers may run during static teardown.
  static RandomGenerator* const generator = new SecureRandomGenerator();
  return *generator;
}

}  // namespace

bool SecureRandomGenerator::Init(const void*, size_t) {
  return true;
}

bool SecureRandomGenerator::Generate(void* buf, size_t len) {
  return RAND_bytes(static_cast<unsigned char*>(buf), static_cast<int>(len)) >
         0;
}

void SetRandomGeneratorForTesting(RandomGenerator* generator) {
  g_generator_for_testing.store(generator);
}

bool InitRandom(int seed) {
  return InitRandom(reinterpret_cast<const char*>(&seed), sizeof(seed));
}

bool InitRandom(const char* seed, size_t len) {
  Rng().Init(seed, len);
  return true;
}

std::string CreateRandomString(size_t len) {
  std::string str;
  RTC_CHECK(CreateRandomString(len, &str));
  return str;
}

bool CreateRandomString(size_t len, std::string* str) {
  str->clear();
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[len]);
  if (!Rng().Generate(bytes.get(), len)) {
    RTC_LOG(LS_ERROR) << "Failed to generate random string!";
    return false;
  }
  str->reserve(len);
  for (size_t i = 0; i < len; ++i)
    str->push_back(kBase64[bytes[i] % 64]);
  return true;
}

std::string CreateRandomString(size_t len, const std::string& table) {
  RTC_CHECK(!table.empty() && table.size() <= 256);
  // Bytes at or above the largest multiple of the table size are drawn
  // again, so that no character is likelier than another.
  const unsigned size = static_cast<unsigned>(table.size());
  const unsigned limit = 256 - 256 % size;
  std::string str;
  str.reserve(len);
  uint8_t bytes[64];
  while (str.size() < len) {
    RTC_CHECK(Rng().Generate(bytes, sizeof(bytes)));
    for (size_t i = 0; i < sizeof(bytes) && str.size() < len; ++i) {
      if (bytes[i] < limit) str.push_back(table[bytes[i] % size]);
    }
  }
  return str;
}

bool CreateRandomData(size_t len, std::string* data) {
  data->resize(len);
  return len == 0 || Rng().Generate(&data->at(0), len);
}

std::string CreateRandomUuid() {
  std::string str;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[31]);
  RTC_CHECK(Rng().Generate(bytes.get(), 31));
  str.reserve(36);
  for (size_t i = 0; i < 8; ++i)
    str.push_back(kHex[bytes[i] % 16]);
  str.push_back('-');
  for (size_t i = 8; i < 12; ++i)
    str.push_back(kHex[bytes[i] % 16]);
  str.push_back('-');
  str.push_back('4');
  for (size_t i = 12; i < 15; ++i)
    str.push_back(kHex[bytes[i] % 16]);
  str.push_back('-');
  str.push_back(kUuidDigit17[bytes[15] % 4]);
  for (size_t i = 16; i < 19; ++i)
    str.push_back(kHex[bytes[i] % 16]);
  str.push_back('-');
  for (size_t i = 19; i < 31; ++i)
    str.push_back(kHex[bytes[i] % 16]);
  return str;
}

uint32_t CreateRandomId() {
  uint32_t id;
  RTC_CHECK(Rng().Generate(&id, sizeof(id)));
  return id;
}

uint64_t CreateRandomId64() {
  return static_cast<uint64_t>(CreateRandomId()) << 32 | CreateRandomId();
}

uint32_t CreateRandomNonZeroId() {
  uint32_t id;
  do {
    id = CreateRandomId();
  } while (id == 0);
  return id;
}

}  // namespace rtc
