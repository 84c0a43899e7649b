#include "ua/signal/quorix/quorix_log_mask.h"

#include <cstring>

#include "webrtc/rtc_base/sdplogmask.h"

namespace {

const char* const kQueryKeys[] = {"token=", "nonce="};
const char* const kJsonKeys[] = {"\"token\"", "\"nonce\"", "\"password\"", "\"credential\"",
                                 "\"access_key_secret\"", "\"security_token\"", "\"enckey\""};

// Replaces every value of a query key: the key must follow '?' or '&'; the
// value ends at '&', a blank, a quote or the end of the text.
void MaskQueryValues(std::string* text) {
  for (const char* key : kQueryKeys) {
    const size_t key_length = strlen(key);
    for (size_t at = text->find(key); at != std::string::npos; at = text->find(key, at + 1)) {
      if (at == 0 || ((*text)[at - 1] != '?' && (*text)[at - 1] != '&')) continue;
      const size_t start = at + key_length;
      size_t end = text->find_first_of("& \"\r\n", start);
      if (end == std::string::npos) end = text->size();
      text->replace(start, end - start, rtc::kLogMask);
    }
  }
}

// Replaces the string value of every JSON member with one of the keys,
// escaped characters inside the value included.
void MaskJsonValues(std::string* text) {
  for (const char* key : kJsonKeys) {
    const size_t key_length = strlen(key);
    for (size_t at = text->find(key); at != std::string::npos; at = text->find(key, at + 1)) {
      size_t pos = at + key_length;
      while (pos < text->size() && ((*text)[pos] == ' ' || (*text)[pos] == ':')) ++pos;
      if (pos >= text->size() || (*text)[pos] != '"') continue;
      const size_t start = pos + 1;
      size_t end = start;
      while (end < text->size() && (*text)[end] != '"') end += (*text)[end] == '\\' ? 2 : 1;
      if (end > text->size()) end = text->size();
      text->replace(start, end - start, rtc::kLogMask);
    }
  }
}

}  // namespace

std::string MaskQuorixSecrets(const std::string& text) {
  std::string masked = text;
  MaskQueryValues(&masked);
  MaskJsonValues(&masked);
  return rtc::MaskSdpForLog(masked);
}
