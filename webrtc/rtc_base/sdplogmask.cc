#include "webrtc/rtc_base/sdplogmask.h"

#include <algorithm>
#include <cstring>

namespace rtc {

namespace {

// Lines whose values are secrets: credentials, fingerprints, keys, and
// candidates, which carry the host's addresses.
struct SecretLine {
  const char* name;
  char separator;
};
const SecretLine kSecretLines[] = {{"a=ice-ufrag", ':'},   {"a=ice-pwd", ':'}, {"a=fingerprint", ':'},
                                   {"a=crypto", ':'},      {"a=candidate", ':'}, {"candidate", ':'},
                                   {"k", '='}};

// Whether a line begins at |at|: at the start, after a raw line end, after
// an escaped "\n", or after the opening quote of a JSON string.
bool LineStartsAt(const std::string& text, size_t at) {
  if (at == 0)
    return true;
  const char before = text[at - 1];
  const bool escaped = at >= 2 && text[at - 2] == '\\';
  return before == '\n' || (before == '"' && !escaped) || (before == 'n' && escaped);
}

// Where the secret value of a line starting at |at| begins (just after its
// separator); 0 when the line is not secret.
size_t SecretValueAt(const std::string& text, size_t at) {
  for (const SecretLine& line : kSecretLines) {
    const size_t length = strlen(line.name);
    if (text.compare(at, length, line.name) == 0 && at + length < text.size() &&
        text[at + length] == line.separator) {
      return at + length + 1;
    }
  }
  return 0;
}

// The end of a value starting at |start|: the line's end, raw or escaped
// inside a JSON string ("\r", "\n"), or the string's closing quote. Other
// escapes belong to the value: a JSON writer writes its '/' as "\/".
size_t ValueEnd(const std::string& text, size_t start) {
  size_t end = start;
  while (end < text.size()) {
    const char c = text[end];
    if (c == '\r' || c == '\n' || c == '"')
      break;
    if (c == '\\') {
      const char next = end + 1 < text.size() ? text[end + 1] : '\0';
      if (next == 'r' || next == 'n' || next == '"')
        break;
      end += 2;
      continue;
    }
    ++end;
  }
  return std::min(end, text.size());
}

}  // namespace

std::string MaskSdpForLog(const std::string& text) {
  std::string masked;
  masked.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t value = LineStartsAt(text, at) ? SecretValueAt(text, at) : 0;
    if (value == 0) {
      masked += text[at++];
      continue;
    }
    masked.append(text, at, value - at);
    masked += kLogMask;
    at = ValueEnd(text, value);
  }
  return masked;
}

}  // namespace rtc
