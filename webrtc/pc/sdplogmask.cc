/*
 * Copies SDP text for the log with the values of secret lines cut off. MaskSdpForLog walks the
 * text and lets MaskSdpLineForLog decide on each line, while line ends and the number of lines
 * stay as they were.
 */
#include "webrtc/pc/sdplogmask.h"

namespace webrtc {

namespace {

// Prefixes whose values are secrets: passwords, keys, and candidates, which
// carry the host's addresses.
const char* const kSecretPrefixes[] = {"a=ice-pwd", "a=crypto", "a=candidate",
                                       "candidate"};

// The name must be followed by ':' or the line's end, so "a=candidates:1" does not match
// "a=candidate".
bool StartsWithAttribute(const std::string& line, const std::string& name) {
  if (line.compare(0, name.size(), name) != 0) return false;
  return line.size() == name.size() || line[name.size()] == ':';
}

}  // namespace

std::string MaskSdpLineForLog(const std::string& line) {
  for (const char* prefix : kSecretPrefixes) {
    if (StartsWithAttribute(line, prefix)) return prefix;
  }
  if (line.compare(0, 2, "k=") == 0) return "k=";
  return line;
}

std::string MaskSdpForLog(const std::string& sdp) {
  std::string masked;
  masked.reserve(sdp.size());
  size_t start = 0;
  while (start < sdp.size()) {
    size_t end = sdp.find('\n', start);
    if (end == std::string::npos) end = sdp.size();
    size_t content_end = end;
    if (content_end > start && sdp[content_end - 1] == '\r') --content_end;
    masked += MaskSdpLineForLog(sdp.substr(start, content_end - start));
    // Puts back the '\r' that was held out of the comparison, if there was one.
    masked.append(sdp, content_end, end - content_end);
    if (end < sdp.size()) masked += '\n';
    start = end + 1;
  }
  return masked;
}

}  // namespace webrtc
