/*
 * Runs the openssl command line tool to create a throwaway certificate for a DTLS peer and to read
 * its fingerprint back, and helps a test follow a running tool's output. Make sets both paths
 * first, since the tool writes to them, and then takes the fingerprint from the finished
 * certificate file.
 */
#include "test/support/openssl_dtls_peer.h"

#include <ctype.h>

#include <vector>

#include "webrtc/rtc_base/stringencode.h"

namespace kiv_test {

const char kDtlsSrtpExporterLabel[] = "EXTRACTOR-dtls_srtp";

bool OpensslPeerFiles::Make(const ScopedTempDir& dir) {
  cert = dir.File("peer.pem");
  key = dir.File("peer.key");
  std::string output;
  if (RunCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                  "-subj", "/CN=kiv-peer", "-keyout", key, "-out", cert},
                 &output) != 0) {
    return false;
  }
  fingerprint = Fingerprint(cert);
  return fingerprint != nullptr;
}

std::unique_ptr<rtc::SSLFingerprint> OpensslPeerFiles::Fingerprint(
    const std::string& pem_file) {
  std::string output;
  if (RunCommand({"openssl", "x509", "-in", pem_file, "-noout", "-fingerprint",
                  "-sha256"},
                 &output) != 0) {
    return nullptr;
  }
  // Without an '=' find returns npos, and npos + 1 wraps to 0, so the whole output goes to the
  // parser.
  std::string text = output.substr(output.find('=') + 1);
  // The line feed that ends the tool's line is not part of the fingerprint.
  while (!text.empty() && isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  return rtc::SSLFingerprint::CreateFromRfc4572("sha-256", text);
}

bool ReadToolUntil(ChildProcess* tool, const std::string& prefix,
                   std::string* rest, std::string* transcript) {
  std::string line;
  // The limit holds for each line, not for the whole wait. On false, rest is untouched but
  // transcript holds what was read.
  while (tool->ReadLine(&line, 10000)) {
    *transcript += line + "\n";
    if (line.compare(0, prefix.size(), prefix) == 0) {
      *rest = line.substr(prefix.size());
      return true;
    }
  }
  return false;
}

std::string UpperHex(const unsigned char* bytes, size_t size) {
  std::string hex = rtc::hex_encode(reinterpret_cast<const char*>(bytes), size);
  for (char& c : hex)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace kiv_test
