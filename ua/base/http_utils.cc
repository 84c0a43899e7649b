#include "ua/base/http_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "ua/base/curl_transfer.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

const char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char kAlnumAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789zyxwvutsrqponmlkjihgfedcba";
constexpr int kAlphabetSize = 62;

uint32_t HashSeed(const std::string& seed) {
  uint32_t h = 0;
  for (size_t i = 0; i < seed.size(); ++i) {
    const uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(seed[i])));
    if (i % 2 == 0) {
      h ^= byte ^ ((h << 7) ^ (h >> 3));
    } else {
      h ^= byte ^ ~((h << 11) ^ (h >> 5));
    }
  }
  return h & 0x7FFFFFFF;
}

// The counters of CreateRandomIdString, shared by every thread making ids;
// one id is drawn at a time, from the seeding made for it.
struct RandomIdDraws {
  rtc::Mutex mutex;
  bool counter_set RTC_GUARDED_BY(mutex) = false;
  long seed_counter RTC_GUARDED_BY(mutex) = 0;
  unsigned draw_counter RTC_GUARDED_BY(mutex) = 0;
};

RandomIdDraws& Draws() {
  static RandomIdDraws* const draws = new RandomIdDraws();
  return *draws;
}

}  // namespace

std::string CreateRandomIdString(intptr_t address, int length, const std::string& seed) {
  if (length <= 0) return std::string();
  uint32_t h = HashSeed(seed);
  RandomIdDraws& draws = Draws();
  rtc::MutexLock lock(&draws.mutex);
  if (!draws.counter_set) {
    draws.seed_counter = static_cast<long>(address % 1024);
    draws.counter_set = true;
  }
  srand(static_cast<unsigned>(draws.seed_counter + time(nullptr)));
  ++draws.seed_counter;
  std::string id;
  id.reserve(length);
  for (int i = 0; i < length; ++i) {
    if (h != 0) {
      id.push_back(kIdAlphabet[h % kAlphabetSize]);
      h /= kAlphabetSize;
    } else {
      ++draws.draw_counter;
      id.push_back(
          kIdAlphabet[(static_cast<unsigned>(rand()) + draws.draw_counter) % kAlphabetSize]);
    }
  }
  return id;
}

std::string CreateRandomAlnumString(int length) {
  std::string text;
  if (length <= 0) return text;
  srand(static_cast<unsigned>(time(nullptr)));
  text.reserve(length);
  for (int i = 0; i < length; ++i) text.push_back(kAlnumAlphabet[rand() % kAlphabetSize]);
  return text;
}

std::string BuildQueryString(const std::string& base,
                             const std::map<std::string, std::string>& parameters) {
  std::string query = base;
  char separator = '?';
  for (const auto& [key, value] : parameters) {
    query += separator;
    query += curl_transfer::EscapeForUrl(key) + "=" + curl_transfer::EscapeForUrl(value);
    separator = '&';
  }
  return query;
}

bool EnsureDirectory(const std::string& path) {
  if (access(path.c_str(), W_OK) == 0) return true;
  return mkdir(path.c_str(), 0755) == 0;
}

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
