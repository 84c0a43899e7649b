#include "ua/base/sts_utils.h"

#include <time.h>

#include <cstdio>

#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/messagedigest.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr char kNonceAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

int Digits(const std::string& text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return value;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string GenerateNonce(size_t length) { return rtc::CreateRandomString(length, kNonceAlphabet); }

std::string GenerateClientId() {
  char address[32];
  std::string out;
  snprintf(address, sizeof(address), "%p", static_cast<void*>(&out));
  out = rtc::ComputeDigest("md5", std::to_string(time(nullptr)) + ":" + address + ":" +
                                      GenerateNonce(8));
  return out;
}

std::string FormatUtcTimestampAt(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm utc;
  gmtime_r(&when, &utc);
  char text[64];
  snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
           utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string FormatUtcTimestamp(int64_t offset_seconds) {
  return FormatUtcTimestampAt(rtc::TimeUTCMicros() / 1000000 + offset_seconds);
}

int64_t ParseExpirationTime(const std::string& text) {
  if (text.size() < 19) return 0;
  struct tm utc = {};
  utc.tm_year = Digits(text, 0, 4) - 1900;
  utc.tm_mon = Digits(text, 5, 2) - 1;
  utc.tm_mday = Digits(text, 8, 2);
  utc.tm_hour = Digits(text, 11, 2);
  utc.tm_min = Digits(text, 14, 2);
  utc.tm_sec = Digits(text, 17, 2);
  return static_cast<int64_t>(timegm(&utc));
}

std::vector<std::string> SplitByAnyOf(const std::string& text, const std::string& delimiters,
                                      bool keep_delimiters) {
  if (text.empty() || delimiters.empty()) return {text};
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (delimiters.find(text[i]) == std::string::npos) continue;
    if (i > start) pieces.push_back(text.substr(start, i - start));
    if (keep_delimiters) pieces.emplace_back(1, text[i]);
    start = i + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::string> SplitByChar(const std::string& text, char delimiter) {
  return SplitByAnyOf(text, std::string(1, delimiter), false);
}

std::map<std::string, std::string> ParseQueryString(const std::string& url) {
  static const std::string kSeparators = "?=&";
  std::map<std::string, std::string> query;
  char separator = 0;  // the one before the present piece; none yet
  const std::string* key = nullptr;
  const std::vector<std::string> pieces = SplitByAnyOf(url, kSeparators, true);
  for (const std::string& piece : pieces) {
    // Pieces between separators never hold one, so a separator stands
    // alone.
    if (piece.size() == 1 && kSeparators.find(piece[0]) != std::string::npos) {
      separator = piece[0];
      continue;
    }
    if (separator == '?' || separator == '&') {
      key = &piece;
    } else if (separator == '=' && key) {
      query.emplace(*key, piece);
    }
  }
  return query;
}
