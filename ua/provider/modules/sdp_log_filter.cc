/*
 * Copies the text line by line and masks the value of each listed attribute, so a log still shows
 * that the attribute was present.
 */
#include "ua/provider/modules/sdp_log_filter.h"

namespace {

const char* const kSecretAttributes[] = {"a=ice-ufrag:", "a=ice-pwd:",
                                         "a=fingerprint:"};

}  // namespace

std::string SdpForLog(const std::string& sdp) {
  std::string out;
  size_t start = 0;
  while (start < sdp.size()) {
    size_t end = sdp.find('\n', start);
    // One past the newline, so the line keeps its ending; a last line without one runs to the end.
    end = end == std::string::npos ? sdp.size() : end + 1;
    std::string line = sdp.substr(start, end - start);
    for (const char* attribute : kSecretAttributes) {
      const std::string prefix(attribute);
      if (line.compare(0, prefix.size(), prefix) == 0) {
        const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
        const bool lf = !crlf && !line.empty() && line.back() == '\n';
        // The ending is put back as found, CRLF, LF or none.
        line = prefix + "***" + (crlf ? "\r\n" : lf ? "\n" : "");
        break;
      }
    }
    out += line;
    start = end;
  }
  return out;
}
