/*
 * Turns one block of exported keying material into a send key and a receive key, each a key with
 * its salt appended.
 */
#include "webrtc/pc/dtlssrtpkeys.h"

namespace cricket {

const char kDtlsSrtpExporterLabel[] = "EXTRACTOR-dtls_srtp";

bool SplitDtlsSrtpKeyingMaterial(const std::vector<uint8_t>& material,
                                 int key_length, int salt_length,
                                 rtc::SSLRole role, DtlsSrtpKeys* keys) {
  const size_t k = key_length;
  const size_t s = salt_length;
  // A negative length has already wrapped to a huge size_t, so the signed values are tested too.
  if (key_length <= 0 || salt_length <= 0 || material.size() != 2 * (k + s))
    return false;
  const auto begin = material.begin();
  // With k 16 and s 14, the client gets bytes 0-15 and 32-45.
  std::vector<uint8_t> client_key(begin, begin + k);
  client_key.insert(client_key.end(), begin + 2 * k, begin + 2 * k + s);
  std::vector<uint8_t> server_key(begin + k, begin + 2 * k);
  server_key.insert(server_key.end(), begin + 2 * k + s, material.end());
  if (role == rtc::SSL_SERVER) {
    keys->send_key = std::move(server_key);
    keys->recv_key = std::move(client_key);
  } else {
    keys->send_key = std::move(client_key);
    keys->recv_key = std::move(server_key);
  }
  return true;
}

}  // namespace cricket
