#include "ua/base/http_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include "ua/base/curl_transfer.h"
#include "webrtc/rtc_base/helpers.h"

namespace {

const char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char kAlnumAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789zyxwvutsrqponmlkjihgfedcba";
constexpr uint32_t kAlphabetSize = 62;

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

}  // namespace

// The characters after the seed text's digits come from the operating
// system's random source. The C library generator seeded with the time in
// seconds gave services started in the same second the same ids: their
// requests carried equal transaction ids, which a server takes for re-sends.
std::string CreateRandomIdString(intptr_t /*address*/, int length, const std::string& seed) {
  if (length <= 0) return std::string();
  uint32_t h = HashSeed(seed);
  std::string id;
  id.reserve(length);
  while (h != 0 && static_cast<int>(id.size()) < length) {
    id.push_back(kIdAlphabet[h % kAlphabetSize]);
    h /= kAlphabetSize;
  }
  return id + rtc::CreateRandomString(length - id.size(), kIdAlphabet);
}

// From the operating system's random source, as CreateRandomIdString.
std::string CreateRandomAlnumString(int length) {
  if (length <= 0) return std::string();
  return rtc::CreateRandomString(length, kAlnumAlphabet);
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
